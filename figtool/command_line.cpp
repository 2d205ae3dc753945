// figtool's command line: a small table of commands, each with its own
// options and --help, parsed with CLI11; and the figures file that a FILE
// operand names.
#include "command_line.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "commands.h"
#include "file_lookup.h"
#include "report.h"
#include "winlib.h"

namespace {

// One row serves the subcommand's registration, the test for an unknown command and the list of
// names in messages, so these cannot disagree.
struct CommandEntry {
    const char* name;
    const char* summary;
    figtool::Define define;
    bool names_figures;  // takes figure names, which may begin with '-'
};

// The size is written out and must match the rows: a larger number would leave a last entry with
// null pointers, which the loops below would use.
constexpr std::array<CommandEntry, 7> commands{{
    {"list", "List the live figures of a figures file", figtool::define_list, false},
    {"show", "Show one figure's records as text", figtool::define_show, true},
    {"export", "Export figures as SVG, PDF, EPS or PNG", figtool::define_export, true},
    {"check", "Check a figures file and report every problem", figtool::define_check, false},
    {"compact", "Rewrite a figures file with only its live figures", figtool::define_compact,
     false},
    {"remove", "Remove a figure (its record becomes free)", figtool::define_remove, true},
    {"rename", "Rename a figure in place", figtool::define_rename, true},
}};

// A name that begins with '-' would be read as an option.
constexpr const char* DASHED_NAMES =
    "A figure name that begins with '-' is given after '--', every option before it: "
    "figtool show plan.fig -- -x, figtool export plan.fig -o x.svg -- -x.";

// The command being parsed when the command line went wrong, for the hint.
std::string failing_command(const CLI::App& app) {
    // Without arguments, get_subcommands gives the subcommands met in parsing, so the result is
    // empty when parsing failed before a command was reached.
    const auto chosen = app.get_subcommands();
    return chosen.empty() ? "" : chosen.back()->get_name();
}

bool is_command(std::string_view word) {
    for (const CommandEntry& c : commands)
        if (word == c.name) return true;
    return false;
}

std::string command_names() {
    std::string names;
    for (const CommandEntry& c : commands)
        names += names.empty() ? c.name : std::string(", ") + c.name;
    return names;
}

// One line: what went wrong, and where to read more.
std::string usage_message(const CLI::App& app, const CLI::ParseError& e) {
    const std::string command = failing_command(app);
    // A missing operand is a RequiredError too, but by then a command has been chosen, and the
    // message below names it instead.
    if (command.empty() && app.get_subcommands().empty() && e.get_name() == "RequiredError") {
        return "a command is required: " + command_names() + " (try 'figtool --help')";
    }
    std::string what = e.what();
    if (what.empty()) what = "bad usage";
    if (command.empty()) return what + " (try 'figtool --help')";
    return command + ": " + what + " (try 'figtool " + command + " --help')";
}

// The name with ".fig" added when it has no extension, by the editor's rule.
std::string with_default_extension(const std::string& given) {
    // sizeof counts the terminating NUL: "plan" gets 4 + 5 = 9 bytes, just enough for "plan.fig"
    // and its NUL.
    std::string composed(given.size() + sizeof ".fig", '\0');
    std::string base(given.size() + sizeof ".", '\0');  // not used
    c_make_file_name(given.c_str(), ".fig", ".", composed.data(), base.data(), composed.size(),
                     base.size());
    // The buffer is cut at the NUL; otherwise the padding would stay part of the string and make
    // it differ from the name given.
    composed.resize(std::strlen(composed.c_str()));
    return composed;
}

// The error_code overload reports a failed lookup without throwing, so a missing path simply gives
// false. Anything that exists and is not a directory counts as a file.
bool is_file(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// The help text, written to standard output as every other output is (and
// so checked with it).
int help(const CLI::App& app, const CLI::Error& e) {
    // CLI11 writes the help into a string stream, and the text then goes out through stdio, in
    // order with the printf output.
    std::ostringstream text;
    const int status = app.exit(e, text);
    const std::string out = text.str();
    std::fwrite(out.data(), 1, out.size(), stdout);
    return status;
}

}  // namespace

namespace figtool {

// CLI11 keeps a reference to file and fills it during parsing, so the string must outlive the
// parse; the commands hold it in shared options.
void add_file_operand(CLI::App& command, std::string& file) {
    command
        .add_option("FILE", file,
                    "The figures file (\".fig\" is added as the editor does; letters in any "
                    "case)")
        ->required();
}

std::string figures_file_path(const std::string& given) {
    const std::string composed = with_default_extension(given);
    const figfile::FoundFile found = figfile::find_file_ignoring_case(composed);
    if (found.result == figfile::FoundFile::Ambiguous) {
        std::string names;
        for (const std::string& name : found.candidates)
            names += (names.empty() ? "" : ", ") + name;
        report(found.path, "several files match it but for the case of letters (" + names +
                               "); name one of them");
        // The exception leaves the running action and is turned into the exit status by
        // run_command_line.
        throw Stopped{EXIT_TROUBLE};
    }
    // For "plan", "plan.fig" is looked up first, and a file called just "plan" is used only when
    // that is missing. If nothing was added to the name, a second look is pointless.
    if (found.result == figfile::FoundFile::Missing && composed != given && is_file(given))
        return given;
    return found.path;
}

// Works in two stages: parsing fills the chosen command's options and stores its action, then the
// action runs after the parser's exception handlers are left.
int run_command_line(int argc, char** argv) {
    CLI::App app{
        "figtool: list, show, export, check, compact, remove and rename the figures of a "
        "figures file (.fig) of the figures editor.",
        "figtool"};
    app.footer(DASHED_NAMES);
    app.set_version_flag("--version", std::string("figtool ") + FIGED_VERSION,
                         "Print the version and exit");
    app.require_subcommand(1, 1);
    // An option unknown to a command is not passed up to the main parser, so --version after a
    // command is a usage error.
    app.fallthrough(false);
    figtool::Action action;
    for (const CommandEntry& c : commands) {
        CLI::App* command = app.add_subcommand(c.name, c.summary);
        c.define(*command, action);
        // The footer is read back after define has set it, so the hint about dashed names is added
        // to the command's own text instead of being overwritten.
        std::string footer = command->get_footer();
        if (c.names_figures) footer += (footer.empty() ? "" : " ") + std::string(DASHED_NAMES);
        command->footer(footer + "\n");
    }
    // Checked before parsing, so that the message can quote the mistyped word and list the
    // commands. Words beginning with '-' are left to CLI11 as options.
    if (argc > 1 && argv[1][0] != '-' && !is_command(argv[1])) {
        figtool::report_usage(std::string("'") + argv[1] +
                              "' is not a command: " + command_names() + " (try 'figtool --help')");
        return figtool::EXIT_TROUBLE;
    }
    try {
        // The help and version exceptions derive from ParseError, so their handlers must stand
        // before its own, or a request for help would be reported as bad usage.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return help(app, e);
    } catch (const CLI::CallForAllHelp& e) {
        return help(app, e);
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return figtool::EXIT_OK;
    } catch (const CLI::ParseError& e) {
        figtool::report_usage(usage_message(app, e));
        return figtool::EXIT_TROUBLE;
    }
    // Calling an empty std::function would throw.
    if (!action) return figtool::EXIT_TROUBLE;
    try {
        return action();
    } catch (const figtool::Stopped& stopped) {
        return stopped.status;
    }
}

}  // namespace figtool
