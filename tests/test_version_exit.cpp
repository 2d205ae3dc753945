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

// The banner as the user sees it in window 9 (columns 3 to 47, from row 2),
// read off the screen while VERSION waits: six rows from the window's first,
// the first and third empty, the title seven cells in, the maker's three
// lines five, six and five cells in, each within the window's 45 columns
// (a longer one would wrap onto the row below); the row under the last is
// empty, and the text position stays on the last row, as no newline
// follows it.
TEST_F(VersionExitTest, BannerShowsSixLinesInTheirPlaces) {
    constexpr int BANNER_COLOUR = 4, COLUMNS = 45;
    std::vector<std::string> rows;
    int16_t text_row = 0, text_column = 0;
    host->on_poll = [&] {
        if (!rows.empty() || twindows[9].hidden != 0) return;
        for (int row = 2; row <= 8; ++row)
            rows.push_back(screen_text(row, 3, COLUMNS, BANNER_COLOUR));
        dev::machine().screen.get_text_position(text_row, text_column);
    };
    const Pixel version = cell(61, 1);
    host->add({Step::idle(), Step::move(version.x, version.y), Step::idle(), Step::press(),
               Step::idle(), Step::release(), Step::idle(2), Step::key(' '), Step::idle(),
               Step::move(static_cast<int16_t>(version.x + 1), version.y)});

    c_menu(main_menu);

    ASSERT_EQ(rows.size(), 7u);
    const std::string empty(COLUMNS, ' ');
    EXPECT_EQ(rows[0], empty);
    EXPECT_EQ(rows[1], "       ZORVIK (ver 0)" + std::string(COLUMNS - 21, ' '));
    EXPECT_EQ(rows[2], empty);
    const std::vector<size_t> indents{5, 6, 5};
    for (size_t i = 0; i < indents.size(); ++i) {
        const std::string& row = rows[3 + i];
        EXPECT_EQ(row.find_first_not_of(' '), indents[i]) << row;
        EXPECT_EQ(row.find('?'), std::string::npos) << row;
    }
    EXPECT_EQ(rows[6], empty);
    EXPECT_EQ(text_row, 6);
    EXPECT_GT(text_column, 1);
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

// The ways out of the program: each closes the screen, then ends with
// status 1, with what was written to the figures file flushed.
struct WayOut {
    const char* name;
    void (*take)(test_support::WatchingHost& host);
};

const WayOut ways_out[] = {
    {"ConfirmedExit",
     [](test_support::WatchingHost& host) {
         const Pixel exit = cell(71, 1), confirm = cell(71, 2);
         host.add({Step::idle(), Step::move(exit.x, exit.y), Step::idle(), Step::press(),
                   Step::idle(), Step::move(confirm.x, confirm.y), Step::idle(), Step::release()});
         c_menu(main_menu);
     }},
    {"WindowClosed",
     [](test_support::WatchingHost&) {
         ASSERT_TRUE(dev::machine().on_quit);
         dev::machine().on_quit();
     }},
};

class LeavingTheProgram : public VersionExitTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(LeavingTheProgram, ClosesTheScreenThenEndsWithStatusOne) {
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

    int status = -1;
    try {
        GetParam().take(*host);
    } catch (const dev::ProcessEnded& ended) {
        status = ended.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(closed_first);
    EXPECT_TRUE(host->mode_restored());
    EXPECT_EQ(figures_file, nullptr);
    EXPECT_EQ(std::filesystem::file_size(file), 9u);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingTheProgram, ::testing::ValuesIn(ways_out),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
