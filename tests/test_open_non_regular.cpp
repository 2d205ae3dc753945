// The editor opens a figures file without waiting on what is not one: a
// named pipe, a device, a symbolic link to either, or a folder is refused at
// once with a message, whichever way it is opened, and nothing is created.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "editor_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::Messages;

class OpenSpecialTest : public test_support::EditorTest<test_support::RecordingHost> {
protected:
    const test_support::TempDir dir{"open_non_regular"};
};

TEST_F(OpenSpecialTest, WhatIsNotARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo("pipe.fig", 0644), 0);
    fs::create_symlink("pipe.fig", "pipe-link.fig");
    fs::create_symlink("/dev/zero", "zero.fig");
    fs::create_directory("folder.fig");
    test_support::make_socket("socket.fig");
    fs::create_symlink("socket.fig", "socket-link.fig");
    fs::create_symlink("/dev/tty", "tty.fig");
    struct Case {
        const char* name;
        const char* is;
    };
    // A socket cannot be opened at all, nor /dev/tty without a controlling
    // terminal: what they are is told all the same. /dev/ptmx opens as a
    // terminal.
    const Case cases[] = {
        {"pipe.fig", "a named pipe"}, {"pipe-link.fig", "a named pipe"}, {"/dev/zero", "a device"},
        {"zero.fig", "a device"},     {"/dev/null", "a device"},         {"folder.fig", "a folder"},
        {"socket.fig", "a socket"},   {"socket-link.fig", "a socket"},   {"/dev/tty", "a terminal"},
        {"tty.fig", "a terminal"},    {"/dev/ptmx", "a terminal"},
    };
    for (const Case& c : cases) {
        for (int16_t create : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " create " + std::to_string(create));
            host->messages.clear();
            test_support::answer_error(*host);
            std::snprintf(figures_file_name, sizeof figures_file_name, "%s", c.name);
            EXPECT_EQ(open_figures_file(create), 2);
            EXPECT_EQ(host->messages,
                      Messages{"File " + std::string(c.name) + " is " + c.is +
                               ", not a figures file."});
            EXPECT_EQ(figures_file, nullptr);
            EXPECT_STREQ(figures_file_name, "");
        }
    }
    EXPECT_TRUE(fs::is_fifo("pipe.fig"));
    EXPECT_TRUE(fs::is_symlink("zero.fig"));
    EXPECT_TRUE(fs::is_socket("socket.fig"));
}

// A new figures file is never made through a symbolic link that leads
// nowhere, and the refusal says what the name is.
TEST_F(OpenSpecialTest, ALinkToNothingIsNamedNotCreatedThrough) {
    fs::create_symlink("missing/plan.fig", "plan.fig");
    test_support::answer_error(*host);
    std::snprintf(figures_file_name, sizeof figures_file_name, "%s", "plan.fig");
    EXPECT_EQ(open_figures_file(1), 2);
    EXPECT_EQ(host->messages,
              Messages{"File plan.fig is a symbolic link to a missing file, not a figures file."});
    EXPECT_EQ(figures_file, nullptr);
    EXPECT_TRUE(fs::is_symlink("plan.fig"));
    EXPECT_FALSE(fs::exists("missing"));
}

// The command line takes the same way in.
TEST_F(OpenSpecialTest, AStartWithANamedPipeIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo("plan.fig", 0644), 0);
    host = &test_support::install_editor_host<test_support::RecordingHost>();
    test_support::answer_error(*host);
    test_support::start_editor_with("plan");
    EXPECT_EQ(host->messages, Messages{"File plan.fig is a named pipe, not a figures file."});
    EXPECT_EQ(figures_file, nullptr);
    EXPECT_TRUE(fs::is_fifo("plan.fig"));
}

}  // namespace
