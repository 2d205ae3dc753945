// The editor's command line: --help and --version answered on standard
// output, usage errors in one line on standard error, nothing created.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor.h"
#include "editor_support.h"

namespace {

// The text written to a stream opened on a temporary file.
std::string written(FILE* stream) {
    // The stream has just been written through the same FILE, and C allows reading it only after a
    // flush or a reposition; the rewind also starts the reading at the first byte.
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    // The character stays an int until it is stored, so a byte of 0xFF is not mistaken for EOF.
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream))
        text.push_back(static_cast<char>(c));
    return text;
}

// The tests below expect status 0 for an answered option, 2 for an error and -1 when the editor
// should start.
struct Outcome {
    int status;
    std::string out, err;
};

Outcome run(std::vector<std::string> arguments) {
    // The program name goes in before any pointer is taken, as an insertion can move the strings.
    arguments.insert(arguments.begin(), "figed");
    std::vector<char*> argv;
    // These pointers lead into the strings of the by-value parameter, which must stay unchanged
    // until the call returns.
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    // The count is taken from arguments, not argv, so it leaves out the closing null pointer. The
    // two texts stay empty until the streams are read back.
    Outcome r{command_line_status(static_cast<int>(arguments.size()), argv.data(), out, err), "", ""};
    r.out = written(out);
    r.err = written(err);
    std::fclose(out);
    std::fclose(err);
    return r;
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: figed [FILE]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const Outcome version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("figed ") + FIGED_VERSION + "\n");
    EXPECT_EQ(version.err, "");

    EXPECT_EQ(run({"plan", "--help"}).status, 0) << "help wins wherever it stands";
}

TEST(CommandLine, BadArgumentsAreAOneLineUsageError) {
    const test_support::TempDir dir("command_line");
    struct Case {
        std::vector<std::string> arguments;
        const char* err;
    };
    // An option is refused even after a good name, as in the last row. A name such as 'sub/' is an
    // error only in first place; as a later argument it just earns a warning.
    const Case cases[] = {
        {{"--helq"}, "figed: unknown option '--helq'"},
        {{"-x"}, "figed: unknown option '-x'"},
        {{"-"}, "figed: unknown option '-'"},
        {{""}, "figed: no file name in ''"},
        {{"sub/"}, "figed: no file name in 'sub/'"},
        {{"/"}, "figed: no file name in '/'"},
        {{".."}, "figed: no file name in '..'"},
        {{"plan", "-x"}, "figed: unknown option '-x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string(c.err) + "; usage: figed [--help | --version | FILE]\n");
    }
    EXPECT_TRUE(std::filesystem::is_empty(".")) << "nothing created";
}

TEST(CommandLine, OneNameOrNoneStartsTheEditor) {
    // './-name' reaches a file whose name starts with a dash, since the argument itself does not,
    // and '.plan' is a name although '..' is not.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {}, {"plan"}, {"./-name"}, {"sub/plan.fig"}, {".plan"}}) {
        SCOPED_TRACE(arguments.empty() ? "none" : arguments[0]);
        const Outcome r = run(arguments);
        EXPECT_EQ(r.status, -1);
        // The joined text is empty only if both streams are.
        EXPECT_EQ(r.out + r.err, "");
    }
}

// The first name is the file; the others are ignored, each with a warning.
TEST(CommandLine, LaterNamesAreIgnoredWithAWarning) {
    const Outcome r = run({"plan", "other", "sub/"});
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "figed: only the first file name is taken; 'other' is ignored\n"
              "figed: only the first file name is taken; 'sub/' is ignored\n");
}

// An answer that cannot be written is a failure: status 2 and the reason.
TEST(CommandLine, AnAnswerThatCannotBeWrittenFails) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        // On Linux this device opens normally and fails each write for lack of space. Output is
        // buffered, so the failure may surface only when the stream is flushed.
        FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        FILE* err = std::tmpfile();
        std::string argument = option;
        std::string program = "figed";
        char* argv[] = {program.data(), argument.data(), nullptr};
        EXPECT_EQ(command_line_status(2, argv, full, err), 2);
        EXPECT_EQ(written(err), "figed: write error: No space left on device\n");
        std::fclose(full);
        std::fclose(err);
    }
}

}  // namespace
