// VERSION shows the banner until a key; EXIT ends the program only after
// "Confirm", with the screen closed first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor_support.h"

namespace {

using dev::Step;
using test_support::cell;
using test_support::Pixel;
using test_support::screen_text;

std::vector<std::string> banner_lines() {
    std::vector<std::string> lines;
    std::istringstream in(version_banner);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

using VersionExitTest = test_support::EditorTest<test_support::WatchingHost>;

TEST(VersionBanner, HasSixLinesInTheirPlaces) {
    const std::string banner = version_banner;
    ASSERT_FALSE(banner.empty());
    EXPECT_EQ(banner.front(), '\n');
    EXPECT_NE(banner.back(), '\n');
    const std::vector<std::string> lines = banner_lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "       ZORVIK (ver 0)");
    EXPECT_EQ(lines[2], "");
    const std::vector<size_t> indents{5, 6, 5};
    for (size_t i = 0; i < indents.size(); ++i) {
        const std::string& line = lines[3 + i];
        EXPECT_EQ(line.find_first_not_of(' '), indents[i]) << line;
        EXPECT_LE(line.size(), 45u) << "wider than the banner window";
    }
}

TEST_F(VersionExitTest, VersionShowsTheBannerAndPutsTheScreenBack) {
    constexpr int BANNER_COLOUR = 4;
    std::vector<uint8_t> before;
    std::vector<std::string> shown;
    host->on_poll = [&] {
        if (before.empty()) before = test_support::snapshot();  // menu labels written
        if (shown.empty() && twindows[9].hidden == 0)
            for (int row = 2; row <= 7; ++row)
                shown.push_back(screen_text(row, 3, 45, BANNER_COLOUR));
    };
    const Pixel version = cell(61, 1);
    host->add({Step::idle(), Step::move(version.x, version.y), Step::idle(), Step::press(),
               Step::idle(), Step::release(), Step::idle(2), Step::key(' '), Step::idle(),
               Step::move(static_cast<int16_t>(version.x + 1), version.y)});

    EXPECT_EQ(c_menu(main_menu), 1);  // the handler's value, on the same item

    std::vector<std::string> expected;
    for (std::string line : banner_lines()) expected.push_back(line.append(45 - line.size(), ' '));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(test_support::count_differences(before, test_support::snapshot()), 0);
    EXPECT_EQ(twindows[9].fill_color, 9);
    EXPECT_EQ(twindows[9].text_color, 15);
    EXPECT_EQ(host->steps_left(), 0u);
}

TEST_F(VersionExitTest, LeavingTheExitDropDownChangesNothing) {
    const auto before = test_support::snapshot();
    c_position_twindow(8, 70, 2, 77, 2);
    c_set_twindow(8, 1, 1);
    host->add({Step::idle(), Step::move(320, 300), Step::idle(), Step::press(), Step::idle(),
               Step::release()});
    EXPECT_EQ(exit_command(), 1);
    c_set_twindow(8, 0, 1);
    EXPECT_FALSE(host->mode_restored());
    EXPECT_EQ(test_support::count_differences(before, test_support::snapshot()), 0);
}

TEST_F(VersionExitTest, ConfirmClosesTheScreenThenEndsWithStatusOne) {
    const test_support::TempDir dir("figed_exit");
    const std::filesystem::path file = dir.file("exit.fig");
    figures_file = std::fopen(file.c_str(), "w+b");
    ASSERT_NE(figures_file, nullptr);
    std::fwrite("unflushed", 1, 9, figures_file);
    // The program's own ways out, watched: the screen is given back before
    // its end hook runs.
    install_ways_out();
    const std::function<void()> program_end = dev::machine().on_end;
    ASSERT_TRUE(program_end);
    bool closed_first = false;
    dev::machine().on_end = [&] {
        closed_first = host->mode_restored();
        program_end();
    };
    const Pixel exit = cell(71, 1), confirm = cell(71, 2);
    host->add({Step::idle(), Step::move(exit.x, exit.y), Step::idle(), Step::press(), Step::idle(),
               Step::move(confirm.x, confirm.y), Step::idle(), Step::release()});

    int status = -1;
    try {
        c_menu(main_menu);
    } catch (const dev::ProcessEnded& ended) {
        status = ended.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(closed_first);
    EXPECT_EQ(figures_file, nullptr);
    EXPECT_EQ(std::filesystem::file_size(file), 9u);
}

TEST_F(VersionExitTest, ClosingTheWindowEndsLikeAConfirmedExit) {
    const test_support::TempDir dir("figed_quit");
    const std::filesystem::path file = dir.file("quit.fig");
    figures_file = std::fopen(file.c_str(), "w+b");
    ASSERT_NE(figures_file, nullptr);
    std::fwrite("unflushed", 1, 9, figures_file);
    install_ways_out();
    ASSERT_TRUE(dev::machine().on_quit);
    int status = -1;
    try {
        dev::machine().on_quit();
    } catch (const dev::ProcessEnded& ended) {
        status = ended.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(host->mode_restored());
    EXPECT_EQ(figures_file, nullptr);
    EXPECT_EQ(std::filesystem::file_size(file), 9u);
}

}  // namespace
