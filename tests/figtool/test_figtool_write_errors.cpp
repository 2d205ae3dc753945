// A write that fails says why: the reason of the call that failed, not a
// stand-in for it, wherever figtool writes (standard output, a picture, a
// compacted file). The kernel's own faults are used: a file size limit that
// lets the first write through in part and fails the next with EFBIG, and a
// pipe whose reader has gone, SIGPIPE ignored. The descriptor's calls are
// replaced to interrupt writes by a signal, cut them short, and fail the
// close.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figtool_support.h"
#include "standard_output.h"

namespace {

using namespace figtool_test;

// figtool with its standard output the writing end of a pipe whose reading
// end is closed before it starts, and SIGPIPE ignored: every write there
// fails with EPIPE.
Outcome run_into_closed_pipe(const std::vector<std::string>& args) {
    std::vector<std::string> words = {FIGTOOL_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return {};
    close(fds[0]);
    const std::string err = "pipe.err";
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGPIPE, SIG_IGN);
        dup2(fds[1], STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    close(err_fd);
    int raw = 0;
    waitpid(child, &raw, 0);
    Outcome run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    const std::vector<uint8_t> bytes = file_bytes(err);
    run.err.assign(bytes.begin(), bytes.end());
    return run;
}

// A figure of many lines: pictures of some kilobytes.
std::vector<FIG_DETAIL> zigzag() {
    std::vector<FIG_DETAIL> elements{{DETAIL_MOVE, 0.0f, 0.0f}};
    for (int i = 1; i < MAX_DETAILS; ++i)
        elements.push_back({DETAIL_DRAW, 0.003f * static_cast<float>(i), i % 2 ? 0.1f : -0.1f});
    return elements;
}

// Lines between points spread over the editor's window (scale 1): its
// pixels make a PNG of some kilobytes.
std::vector<FIG_DETAIL> scatter() {
    std::vector<FIG_DETAIL> elements;
    for (int i = 0; i < MAX_DETAILS; ++i)
        elements.push_back({i % 2 ? DETAIL_DRAW : DETAIL_MOVE,
                            static_cast<float>((i * 37) % 89) / 89.0f - 0.45f,
                            static_cast<float>((i * 53) % 97) / 97.0f - 0.45f});
    return elements;
}

// 512 bytes may be written to a file; SIGXFSZ ignored, the write that
// crosses that puts what fits and the next fails with EFBIG.
constexpr const char* LIMIT_512 = "trap '' XFSZ; ulimit -f 1;";

class WriteErrorsTest : public ::testing::Test {
protected:
    test_support::TempDir dir{"figtool_write_errors"};

    WriteErrorsTest() {
        std::vector<StoredFigure> many;
        for (int i = 0; i < 3000; ++i) many.push_back({"F" + std::to_string(i), line_figure()});
        write_figures_file("many.fig", many);
        // Two names, each live many times, in turn: problem lines that no
        // run joins.
        std::vector<StoredFigure> twice;
        for (int i = 0; i < 200; ++i) twice.push_back({i % 2 ? "B" : "A", line_figure()});
        write_figures_file("twice.fig", twice);
        write_figures_file("zigzag.fig", {{"Z", zigzag()}, {"S", scatter(), 0, -1, 1.0f}});
    }
};

// Each of these writes more than 512 bytes to standard output.
const std::vector<std::vector<std::string>> LONG_OUTPUTS = {
    {"list", "many.fig"},
    {"list", "many.fig", "--json"},
    {"check", "twice.fig"},
    {"show", "zigzag.fig", "z"},
    {"export", "zigzag.fig", "z", "-o", "-"},
    {"export", "zigzag.fig", "z", "-o", "-", "--format", "eps"},
    {"export", "zigzag.fig", "z", "-o", "-", "--format", "png", "--width", "2000"},
    {"export", "zigzag.fig", "s", "-o", "-", "--pixel"},
};

TEST_F(WriteErrorsTest, AStandardOutputCutShortGivesTheReasonOfTheCallThatFailed) {
    for (const std::vector<std::string>& args : LONG_OUTPUTS) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Outcome whole = run_figtool(args);
        ASSERT_LT(whole.status, 2) << whole.err;
        ASSERT_GT(whole.out.size(), 512u);
        // The first write puts 512 of its bytes; the next one fails.
        const Outcome cut = run_figtool(args, LIMIT_512);
        EXPECT_EQ(cut.status, 2);
        EXPECT_EQ(cut.err, "figtool: write error: File too large\n");
        EXPECT_EQ(cut.out, whole.out.substr(0, 512)) << "what could be written was";
        const Outcome piped = run_into_closed_pipe(args);
        EXPECT_EQ(piped.status, 2);
        EXPECT_EQ(piped.err, "figtool: write error: Broken pipe\n");
    }
}

// A picture file, or the compacted file, that cannot be written whole: the
// old one stays, and the message gives the reason.
TEST_F(WriteErrorsTest, AFileThatCannotBeWrittenGivesTheReason) {
    struct Case {
        std::vector<std::string> args;
        std::string out, message;
    };
    const Case cases[] = {
        {{"export", "zigzag.fig", "z", "-o", "keep.svg"}, "keep.svg",
         "figtool: keep.svg: write error: File too large\n"},
        {{"export", "zigzag.fig", "z", "-o", "keep.eps"}, "keep.eps",
         "figtool: keep.eps: write error: File too large\n"},
        {{"export", "zigzag.fig", "z", "-o", "keep.pdf"}, "keep.pdf",
         "figtool: keep.pdf: write error: File too large\n"},
        {{"export", "zigzag.fig", "z", "-o", "keep.png", "--width", "2000"}, "keep.png",
         "figtool: keep.png: write error: File too large\n"},
        {{"export", "zigzag.fig", "s", "-o", "keep.png", "--pixel"}, "keep.png",
         "figtool: keep.png: write error: File too large\n"},
        {{"compact", "many.fig"}, "many.fig",
         "figtool: many.fig: not compacted: write error: File too large\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        if (c.out != "many.fig") put_bytes(c.out, {'o', 'l', 'd'});
        const std::vector<uint8_t> before = file_bytes(c.out);
        const Outcome run = run_figtool(c.args, LIMIT_512);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(file_bytes(c.out), before);
    }
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos)
            << entry.path() << ": no temporary file left";
}

// ---- the descriptor's calls, replaced -------------------------------------------------------

// What the replaced calls do: interruptions before each write goes through,
// at most `most` bytes a write, and the close's error (0: none).
struct Faults {
    int interruptions = 0;
    size_t most = static_cast<size_t>(-1);
    int close_error = 0;
    int interrupted = 0;  // interruptions given
};
Faults faults;

ssize_t faulty_write(int fd, const void* data, size_t size) {
    if (faults.interrupted < faults.interruptions) {
        ++faults.interrupted;
        errno = EINTR;
        return -1;
    }
    faults.interrupted = 0;
    return ::write(fd, data, std::min(size, faults.most));
}

int faulty_close(int fd) {
    ::close(fd);
    if (faults.close_error == 0) return 0;
    errno = faults.close_error;
    return -1;
}

TEST(CheckedOutputTest, InterruptedAndShortWritesGoOnAndAFailedCloseIsReported) {
    test_support::TempDir dir{"figtool_checked_output"};
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
    struct Case {
        const char* label;
        Faults faults;
        bool writes;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"each write interrupted twice", {2, static_cast<size_t>(-1), 0}, true, 0, ""},
        {"writes of 7 bytes", {0, 7, 0}, true, 0, ""},
        {"interrupted, then short", {1, 1000, 0}, true, 0, ""},
        {"a failure told only by the close", {0, static_cast<size_t>(-1), EIO}, true, 2,
         "figtool: write error: Input/output error\n"},
        {"a close that fails once nothing was written", {0, static_cast<size_t>(-1), EIO}, false,
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        faults = c.faults;
        const int fd = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        testing::internal::CaptureStderr();
        int status = -1;
        {
            figtool::CheckedOutput output(fd, {&faulty_write, &faulty_close});
            if (c.writes) std::fputs(text.c_str(), stdout);
            status = output.close(0);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(err, c.err);
        const std::vector<uint8_t> written = file_bytes("out.txt");
        EXPECT_EQ(std::string(written.begin(), written.end()), c.writes ? text : "");
    }
}

}  // namespace
