// figtool's command line: a small table of commands, each with its own
// options and --help, parsed with CLI11.
#include "command_line.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <string>

#include "commands.h"
#include "report.h"

namespace {

struct CommandEntry {
    const char* name;
    const char* summary;
    figtool::Define define;
};

constexpr std::array<CommandEntry, 7> commands{{
    {"list", "List the live figures of a figures file", figtool::define_list},
    {"show", "Show one figure's records as text", figtool::define_show},
    {"export", "Export figures as SVG, PDF, EPS or PNG", figtool::define_export},
    {"check", "Check a figures file and report every problem", figtool::define_check},
    {"compact", "Rewrite a figures file with only its live figures", figtool::define_compact},
    {"remove", "Remove a figure (its record becomes free)", figtool::define_remove},
    {"rename", "Rename a figure in place", figtool::define_rename},
}};

// The command being parsed when the command line went wrong, for the hint.
std::string failing_command(const CLI::App& app) {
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
    if (command.empty() && app.get_subcommands().empty() && e.get_name() == "RequiredError") {
        return "a command is required: " + command_names() + " (try 'figtool --help')";
    }
    std::string what = e.what();
    if (what.empty()) what = "bad usage";
    if (command.empty()) return what + " (try 'figtool --help')";
    return command + ": " + what + " (try 'figtool " + command + " --help')";
}

}  // namespace

namespace figtool {

int run_command_line(int argc, char** argv) {
    CLI::App app{
        "figtool: list, show, export, check, compact, remove and rename the figures of a "
        "figures file (.fig) of the figures editor.",
        "figtool"};
    app.set_version_flag("--version", std::string("figtool ") + FIGED_VERSION,
                         "Print the version and exit");
    app.require_subcommand(1, 1);
    app.fallthrough(false);
    figtool::Action action;
    for (const CommandEntry& c : commands) {
        CLI::App* command = app.add_subcommand(c.name, c.summary);
        c.define(*command, action);
        command->footer(command->get_footer() + "\n");
    }
    if (argc > 1 && argv[1][0] != '-' && !is_command(argv[1])) {
        figtool::report_usage(std::string("'") + argv[1] +
                              "' is not a command: " + command_names() + " (try 'figtool --help')");
        return figtool::EXIT_TROUBLE;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << '\n';
        return figtool::EXIT_OK;
    } catch (const CLI::ParseError& e) {
        figtool::report_usage(usage_message(app, e));
        return figtool::EXIT_TROUBLE;
    }
    return action ? action() : figtool::EXIT_TROUBLE;
}

}  // namespace figtool
