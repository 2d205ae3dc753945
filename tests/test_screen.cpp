// Opening and closing the screen: the video mode choice, the failure path,
// the defaults of every window and the picker buffers.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

using namespace test_support;

namespace {

// One row of the mode choice table: which modes the host lets be set, which of them report a
// colour count of their own, and the code and mode that must come out. An empty `colours` leaves
// the host's own counts alone.
struct ModeCase {
    const char* name;
    std::set<int16_t> accepted;
    std::vector<std::pair<int16_t, int16_t>> colours;  // mode, colours reported
    int16_t code;
    int16_t mode_set;  // the mode in force afterwards
};

// The three colour rows pin the limit for 0x10. With 8 or 15 colours it is passed over, for 0x0E
// (code 4) or 6 (code 1); with 16 it is taken, code 5. Where 4 and 6 are both accepted, mode 6
// wins.
const ModeCase mode_cases[] = {
    {"every mode", {0x12, 0x10, 0x0E, 0x0D, 4, 6}, {}, 6, 0x12},
    {"640 x 350 offered", {0x10, 0x0E, 6}, {}, 5, 0x10},
    {"640 x 350 with 8 colours", {0x10, 0x0E}, {{0x10, 8}}, 4, 0x0E},
    {"640 x 350 with 15 colours", {0x10, 6}, {{0x10, 15}}, 1, 6},
    {"640 x 350 with 16 colours", {0x10}, {{0x10, 16}}, 5, 0x10},
    {"320 x 200 x 16", {0x0D, 4, 6}, {}, 3, 0x0D},
    {"mode 4 has 40 columns", {4, 6}, {}, 1, 6},
    {"mode 6 only", {6}, {}, 1, 6},
};

TEST(VideoModeChoice, TakesTheFirstModeThatIsSetAndMeetsItsCondition) {
    for (const ModeCase& c : mode_cases) {
        SCOPED_TRACE(c.name);
        // A fresh host for each row, so accepted modes and colour counts set for one row don't
        // reach the next.
        dev::ScriptedHost& host = install_scripted_host();
        host.accept_only(c.accepted);
        for (auto [mode, colours] : c.colours) host.report_colours(mode, colours);
        EXPECT_EQ(c_choose_video_mode(), c.code);
        // The code alone would not show a refused mode left in force: with 0x10 reporting 8
        // colours, 0x0E must be the mode actually set at the end.
        EXPECT_EQ(dev::get_video_config().mode, c.mode_set);
    }
}

TEST(VideoModeChoice, ReturnsZeroWhenNoModeQualifies) {
    // Two ways to get zero: nothing can be set at all, or mode 4 can be set but does not meet its
    // condition.
    for (const std::set<int16_t>& accepted : {std::set<int16_t>{}, std::set<int16_t>{4}}) {
        install_scripted_host().accept_only(accepted);
        EXPECT_EQ(c_choose_video_mode(), 0);
    }
}

// `screen_given_back` is true only where a mode was set before the search failed; with none set
// there is nothing to restore.
struct NoModeCase {
    const char* name;
    std::set<int16_t> accepted;
    bool screen_given_back;
};

TEST(OpenScreenFailure, WithoutAGraphicsModeWritesTheMessageAndEndsWithStatusTwo) {
    const NoModeCase cases[] = {
        {"nothing can be set", {}, false},
        {"mode 4 is set but refused", {4}, true},
    };
    for (const NoModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        dev::ScriptedHost& host = install_scripted_host();
        host.accept_only(c.accepted);
        // The end of the process arrives here as a ProcessEnded exception carrying the status. If
        // c_open_screen returned instead, -1 would remain and the check for 2 would fail.
        int status = -1;
        testing::internal::CaptureStdout();
        try {
            c_open_screen();
        } catch (const dev::ProcessEnded& ended) {
            status = ended.status;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to set graphics mode.");
        EXPECT_EQ(status, 2);
        EXPECT_EQ(host.mode_restored(), c.screen_given_back);
        EXPECT_EQ(dev::get_video_config().mode, 0);
    }
}

// Most tests of this fixture read the windows without calling c_open_screen themselves, so they
// rely on ScreenTest having opened the screen at 640 x 480.
class OpenScreen : public ScreenTest {};

TEST_F(OpenScreen, RecordsTheGeometryOf640x480) {
    EXPECT_EQ(c_open_screen(), 6);
    EXPECT_EQ(screen_width, 640);
    EXPECT_EQ(screen_height, 480);
    EXPECT_EQ(text_columns, 80);
    EXPECT_EQ(text_rows, 30);
    EXPECT_EQ(cell_width, 8);
    EXPECT_EQ(cell_height, 16);
    // About 1.01928. Window 5's max_y is its inverse, 0.98108, so a world width of 1.0 goes with a
    // height below 1.0.
    EXPECT_DOUBLE_EQ(pixel_aspect, 640.0 / 480.0 * 0.7644628099173554);
    EXPECT_NEAR(gwindows[5].max_y, 0.98108, 1e-5);
}

TEST(OpenScreenModes, RecordsTheGeometryOf640x350) {
    // The host must be limited to 0x10 before the screen is opened, since opening is what picks
    // the mode; hence a plain TEST with its own setup.
    install_scripted_host().accept_only({0x10});
    reset_library_state();
    EXPECT_EQ(c_open_screen(), 5);
    EXPECT_EQ(screen_height, 350);
    EXPECT_EQ(text_rows, 25);
    EXPECT_EQ(cell_height, 14);
    EXPECT_NEAR(pixel_aspect, 1.39787, 1e-5);
    EXPECT_NEAR(gwindows[1].max_y, 0.71537, 1e-5);
    // Error window on the last three of 25 rows: 4-pixel extension above.
    EXPECT_EQ(twindows[0].frame_top, 22 * 14 - 4);
    EXPECT_EQ(twindows[0].frame_bottom, 349);
}

// Indexed by view number, which for windows 0 to 7 is also the window number.
const char* const view_names[] = {"screen", "top",  "front",  "right",
                                  "left",   "back", "bottom", "isometric"};

TEST_F(OpenScreen, GivesEveryGraphicsWindowItsDefaults) {
    for (int i = 0; i < NUM_WINDOWS; ++i) {
        SCOPED_TRACE(i);
        const GWINDOW& w = gwindows[i];
        const char expected_state = i <= 1 ? GWINDOW_2D : i <= 7 ? GWINDOW_INVISIBLE : GWINDOW_FREE;
        EXPECT_EQ(w.state, expected_state);
        EXPECT_EQ(w.view, i <= 7 ? i : 0);
        EXPECT_STREQ(w.view_name, i <= 7 ? view_names[i] : "");
        EXPECT_EQ(w.border, i == 1 ? 0 : 1);
        EXPECT_EQ(w.min_x, 0.0);
        EXPECT_EQ(w.max_x, 1.0);
        EXPECT_EQ(w.min_y, 0.0);
        EXPECT_DOUBLE_EQ(w.max_y, 1.0 / pixel_aspect);
        EXPECT_EQ(w.view_distance, 1.0);
        EXPECT_EQ(w.dev_left, 0);
        EXPECT_EQ(w.dev_top, 0);
        EXPECT_EQ(w.dev_right, 639);
        EXPECT_EQ(w.dev_bottom, 479);
        EXPECT_EQ(w.border_color, 8);
        EXPECT_EQ(w.fill_color, -1);
        EXPECT_EQ(w.line_color, 7);
        EXPECT_EQ(w.last_x, -1);
        EXPECT_EQ(w.last_y, -1);
        // Window 1 alone has its scales worked out on opening: 639 pixel steps over a width of
        // 1.0, and 479 steps over a height of 1 / pixel_aspect, which gives 479 * pixel_aspect.
        // The others stay at zero.
        if (i == 1) {
            EXPECT_DOUBLE_EQ(w.x_scale, 639.0);
            EXPECT_DOUBLE_EQ(w.y_scale, 479.0 * pixel_aspect);
        } else {
            EXPECT_EQ(w.x_scale, 0.0);
            EXPECT_EQ(w.y_scale, 0.0);
        }
    }
    EXPECT_EQ(single_gwindow, 1);
    EXPECT_EQ(current_color, -1);
    EXPECT_EQ(pick_color, 14);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 0), 640 * 480);  // no border drawn yet
}

TEST_F(OpenScreen, GivesEveryTextWindowItsDefaults) {
    // Starts at 1 because window 0, the error window, has its own colours and place, checked after
    // the loop.
    for (int i = 1; i < NUM_WINDOWS; ++i) {
        SCOPED_TRACE(i);
        const TWINDOW& t = twindows[i];
        EXPECT_EQ(t.hidden, 1);
        EXPECT_EQ(t.saved, 0);
        EXPECT_EQ(t.background, nullptr);
        EXPECT_EQ(t.wrap, 1);
        EXPECT_EQ(t.border, 1);
        EXPECT_EQ(t.border_color, 1);
        EXPECT_EQ(t.fill_color, 9);
        EXPECT_EQ(t.text_color, 15);
        EXPECT_EQ(t.frame_left, 0);
        EXPECT_EQ(t.frame_top, 0);
        EXPECT_EQ(t.frame_right, 639);
        EXPECT_EQ(t.frame_bottom, 479);
        // Text positions count from 1 and include the last cell, while frames are in pixels from
        // 0: columns 1 to 80 match pixels 0 to 639.
        EXPECT_EQ(t.left, 1);
        EXPECT_EQ(t.top, 1);
        EXPECT_EQ(t.right, 80);
        EXPECT_EQ(t.bottom, 30);
        EXPECT_EQ(t.cursor_row, 1);
        EXPECT_EQ(t.cursor_column, 1);
    }
    const TWINDOW& error_window = twindows[0];
    EXPECT_EQ(error_window.hidden, 1);
    EXPECT_EQ(error_window.border_color, 4);
    EXPECT_EQ(error_window.fill_color, 7);
    EXPECT_EQ(error_window.text_color, 12);
    EXPECT_EQ(error_window.left, 2);
    EXPECT_EQ(error_window.top, 28);
    EXPECT_EQ(error_window.right, 79);
    EXPECT_EQ(error_window.bottom, 30);
    EXPECT_EQ(error_window.frame_left, 0);
    EXPECT_EQ(error_window.frame_right, 639);
    // Row 28 starts at pixel 27 * 16 = 432, and the frame reaches 5 pixels above it. With the
    // 14-pixel cells of 640 x 350 the extension is 4.
    EXPECT_EQ(error_window.frame_top, 427);
    EXPECT_EQ(error_window.frame_bottom, 479);
    EXPECT_EQ(current_twindow, 1);
}

// The pickers save a whole pixel row and a whole pixel column into these
// buffers; the sanitizer build catches a buffer that is too small.
TEST_F(OpenScreen, PickerBuffersHoldAFullRowAndAFullColumn) {
    dev::Raster& screen = dev::machine().screen;
    // The viewport covers the whole screen, so the coordinates below are screen pixels: a row of
    // 640 and a column of 480.
    screen.set_viewport(0, 0, 639, 479);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(row_save[i], nullptr);
        ASSERT_NE(column_save[i], nullptr);
        screen.get_image(0, 479, 639, 479, row_save[i]);
        screen.get_image(639, 0, 639, 479, column_save[i]);
    }
    // Buffers that shared memory would overwrite each other's saved pixels.
    EXPECT_NE(row_save[0], row_save[1]);
    EXPECT_NE(column_save[0], column_save[1]);
    EXPECT_NE(row_save[0], column_save[0]);
}

TEST_F(OpenScreen, OpeningAgainResetsWindowsAndReleasesSavedBackgrounds) {
    c_position_twindow(3, 10, 5, 20, 8);
    c_set_twindow(3, 1, 1);
    // Makes sure a background really is held; without one, the null check after reopening would
    // prove nothing.
    ASSERT_EQ(twindows[3].saved, 1);
    c_setgwin(9, "2d");
    gwindows[1].line_color = 12;
    current_color = 3;
    pick_color = 5;

    // Opened again with no close in between, so the reset has to come from opening itself.
    EXPECT_EQ(c_open_screen(), 6);
    EXPECT_EQ(pick_color, 14);
    EXPECT_EQ(twindows[3].background, nullptr);
    EXPECT_EQ(twindows[3].saved, 0);
    EXPECT_EQ(twindows[3].hidden, 1);
    EXPECT_EQ(gwindows[9].state, GWINDOW_FREE);
    EXPECT_EQ(gwindows[1].line_color, 7);
    EXPECT_EQ(single_gwindow, 1);
    EXPECT_EQ(current_color, -1);
}

TEST_F(OpenScreen, CloseScreenGivesTheScreenBack) {
    c_setgwin(0, "2d");
    c_draw_borders(-1);
    dev::machine().screen.set_bk_color(0);
    // Something other than colour 0 must be on the screen first, or the all-zero count below would
    // hold even if closing cleared nothing.
    ASSERT_GT(count_colour(0, 0, 639, 479, 8), 0);  // the border, in its colour
    c_close_screen();
    EXPECT_TRUE(scripted->mode_restored());
    // The screen was cleared before the mode was given back.
    const std::vector<uint8_t>& last = scripted->screen_at_restore();
    ASSERT_EQ(last.size(), 640u * 480u);
    EXPECT_EQ(std::count(last.begin(), last.end(), 0), 640 * 480);
    EXPECT_EQ(dev::get_video_config().mode, 0);
}

}  // namespace
