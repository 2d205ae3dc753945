// CHANGE: redraw at scale 1, a new origin, and a typed scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor_support.h"
#include "reference_ellipse.h"

namespace {

using dev::Step;
using test_support::device_of;
using test_support::ink_near;
using test_support::MARK_COLOUR;
using test_support::Pixel;
using test_support::screen_text;
using test_support::STATUS_ROW;
using test_support::TEXT_COLOUR;

// The values are places in the drop-down counted from 1, and choose() computes the pixel row from
// them, so their order must follow the menu.
enum Entry { DELETE = 1, REDRAW, ORIGIN, SCALE, DEF_COLOR, RE_COLOR };

// Each test queues its input with choose() and the host's own calls before run_change(), because
// the handler takes its steps from that queue while it runs.
class ChangeTest : public test_support::EditorTest<test_support::WatchingHost> {
protected:
    // Input for an entry of the CHANGE drop-down (window 8, columns 12 to 21
    // from row 3): press and release on it.
    void choose(Entry entry) {
        const int16_t x = static_cast<int16_t>(12 * cell_width + 4);
        // Entry 1 is in text row 3, which starts two cells down. With cells 16 pixels high, SCALE
        // (4) gives 5 * 16 + 8 = 88, the middle of row 6.
        const int16_t y = static_cast<int16_t>((entry + 1) * cell_height + cell_height / 2);
        host->add({Step::idle(), Step::move(x, y), Step::idle(), Step::press(), Step::idle(),
                   Step::release()});
    }
    // Runs the CHANGE handler with its drop-down open, as the menu bar does.
    int16_t run_change() {
        // Rows 3 to 8 hold the six entries.
        c_position_twindow(8, 12, 3, 21, 8);
        c_set_twindow(8, 1, 1);
        return change_command();
    }
    // A short horizontal segment from (0.05, 0.05) to (0.1, 0.05), drawn.
    void draw_segment() {
        detail_array[0] = {DETAIL_MOVE, 0.05f, 0.05f};
        detail_array[1] = {DETAIL_DRAW, 0.1f, 0.05f};
        detail_count = 2;
        // Scale 1 about (0, 0) puts the segment at its own coordinates, so its midpoint is at
        // (0.075, 0.05), where the tests look for ink. The figure's stored scale stays as it was.
        redraw_figure(1.0, 0.0, 0.0);
    }
};

TEST_F(ChangeTest, ScaleWindowShowsTheScaleAndAsksForANewOne) {
    const int top = text_rows - 4;  // window 9: columns 2 to 16
    std::vector<std::string> shown;
    // Window 9 is hidden again once the command ends, so its text has to be read during a poll.
    // Only the first poll that finds it open is kept.
    host->on_poll = [&] {
        if (shown.empty() && twindows[9].hidden == 0)
            for (int row = top; row < top + 3; ++row)
                shown.push_back(screen_text(row, 2, 15, TEXT_COLOUR));
    };
    choose(SCALE);
    host->type("\r");
    run_change();
    EXPECT_EQ(shown, (std::vector<std::string>{"Scale = 0.10   ", "Enter new scale",
                                               std::string(15, ' ')}));
}

// A circle of radius 0.2 whose rim passes the origin, at scales that put its
// box hundreds of thousands of pixels past the screen: near the origin the
// rim shows at the pixels of Zingl's walk over the whole box, cut to the
// figure window, and nothing else of the figure shows.
TEST_F(ChangeTest, HugeScaleDrawsTheRimWhereItCrossesTheWindow) {
    // The centre lies at distance 0.2 from the origin, at an angle of 0.7 radians, and the radius
    // is 0.2 too; that is what takes the rim through the origin.
    const float cx = static_cast<float>(0.2 * std::cos(0.7));
    const float cy = static_cast<float>(0.2 * std::sin(0.7));
    const float radius = 0.2f;
    const dev::Raster& screen = dev::machine().screen;
    const GWINDOW& w = gwindows[1];
    for (const char* typed : {"1500\r", "5000\r"}) {
        SCOPED_TRACE(typed);
        detail_array[0] = {DETAIL_MOVE, cx, cy};
        detail_array[1] = {DETAIL_CIRCLE, radius, 0.0f};
        detail_count = 2;
        choose(SCALE);
        host->type(typed);
        run_change();
        const double s = current_figure.scale;
        // A refused entry would leave the old small scale, and the rest would then test nothing
        // huge.
        ASSERT_GE(s, 1500.0);
        // A copy, because the redraw of the empty figure below paints over the same framebuffer.
        const std::vector<uint8_t> drawn(screen.pixels().begin(), screen.pixels().end());

        // The box the circle asks for, in view pixels of the figure window.
        const double mx = double{cx} * s, my = double{cy} * s, r = double{radius} * s;
        int x0, y0, x1, y1;
        screen.window_to_view(mx - r, my + r, x0, y0);
        screen.window_to_view(mx + r, my - r, x1, y1);
        // Makes sure that the box really is far larger than the screen.
        ASSERT_GT(x1 - x0, 100'000);
        // The window's device edges are inclusive, hence the 1 added.
        const int width = w.dev_right - w.dev_left + 1, height = w.dev_bottom - w.dev_top + 1;
        std::set<std::pair<int, int>> rim;  // device pixels
        // The walk covers the whole border and keeps only the points inside the window, shifted
        // from view to device pixels. It can plot a pixel twice, for instance at the start when
        // the height difference is even; the set drops the repeats.
        test_support::zingl_ellipse(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
            if (x >= 0 && x < width && y >= 0 && y < height)
                rim.insert({int(x) + w.dev_left, int(y) + w.dev_top});
        });
        const Pixel origin = device_of(0.0, 0.0);
        // Counts rim pixels in the 7 x 7 square about the origin. Without this check, an expected
        // rim that missed the window would let a blank drawing pass.
        int near_origin = 0;
        for (auto [x, y] : rim)
            near_origin += std::abs(x - origin.x) <= 3 && std::abs(y - origin.y) <= 3;
        ASSERT_GE(near_origin, 3);

        // The same window with the empty figure: the origin mark and nothing else.
        detail_count = 0;
        redraw_figure(s, 0.0, 0.0);
        const auto empty = screen.pixels();
        int compared = 0;
        for (int y = w.dev_top; y <= w.dev_bottom; ++y)
            for (int x = w.dev_left; x <= w.dev_right; ++x) {
                // Pixels are stored row by row over the full screen width, not the window's.
                const size_t at = size_t(y) * screen.config().width + x;
                if (empty[at] != 0) continue;  // under the mark
                ++compared;
                // Checks both ways: a rim pixel must have ink, and a pixel off the rim must have
                // none.
                ASSERT_EQ(drawn[at] != 0, rim.contains({x, y})) << x << "," << y;
            }
        // Guards against a comparison that skipped nearly everything: more than half of the window
        // must have been compared.
        EXPECT_GT(compared, width * height / 2);
    }
}

struct ScaleCase {
    const char* typed;
    float scale;
};

class AcceptedScaleTest : public ChangeTest, public ::testing::WithParamInterface<ScaleCase> {};

// An entry ends with Enter or at its fifth character, so "12345" and "  2.5" need no Enter. "1.5x"
// gives the number before the x.
TEST_P(AcceptedScaleTest, TypedScaleIsTakenAndShown) {
    const ScaleCase& c = GetParam();
    std::snprintf(current_figure.name, sizeof current_figure.name, "PLAN");
    choose(SCALE);
    host->type(c.typed);
    EXPECT_EQ(run_change(), 0);
    EXPECT_EQ(float{current_figure.scale}, c.scale);
    // No input may be left over: the handler has taken each typed character.
    EXPECT_EQ(host->steps_left(), 0u);
    char expected[32];
    // The width 5 pads short numbers and lets long ones grow: 2 gives "Scale: 2.00" and 12345
    // gives "Scale:12345.00". The expected text's length sets how many cells are read.
    std::snprintf(expected, sizeof expected, "Scale:%5.2f", static_cast<double>(c.scale));
    EXPECT_EQ(
        screen_text(STATUS_ROW, 2, static_cast<int>(std::string(expected).size()), TEXT_COLOUR),
        expected);
    EXPECT_EQ(twindows[9].hidden, 1);
    EXPECT_EQ(twindows[8].hidden, 1);
}

INSTANTIATE_TEST_SUITE_P(Typed, AcceptedScaleTest,
                         ::testing::Values(ScaleCase{"2\r", 2.0f},
                                           ScaleCase{"12345", 12345.0f},  // no Enter needed
                                           ScaleCase{"  2.5", 2.5f}, ScaleCase{"1.5x\r", 1.5f},
                                           ScaleCase{"0.25\r", 0.25f}));

class IgnoredScaleTest : public ChangeTest, public ::testing::WithParamInterface<const char*> {};

// "9e99" is too large for a 32-bit float, and "1e-50" is positive as a double but becomes 0 as a
// float. Both must be refused like "0" or "abc".
TEST_P(IgnoredScaleTest, NoPositiveNumberChangesNothing) {
    draw_segment();
    const auto before = test_support::snapshot();
    choose(SCALE);
    host->type(GetParam());
    EXPECT_EQ(run_change(), 0);
    EXPECT_EQ(float{current_figure.scale}, 0.1f);
    // The whole screen is compared, so the drop-down and the scale window must also put back what
    // they covered.
    EXPECT_EQ(test_support::count_differences(before, test_support::snapshot()), 0);
    EXPECT_EQ(host->steps_left(), 0u);
}

// Also the texts strtod takes that give no usable 32-bit scale.
INSTANTIATE_TEST_SUITE_P(Typed, IgnoredScaleTest,
                         ::testing::Values("0\r", "-1\r", "abc\r", "\r", "inf\r", "nan\r", "9e99\r",
                                           "1e-50"));

// At scale 2 the segment runs from (0.1, 0.1) to (0.2, 0.1). Ink is expected at its middle and
// near its right end, and none at the old midpoint.
TEST_F(ChangeTest, NewScaleRedrawsTheFigureAboutItsOrigin) {
    draw_segment();
    ASSERT_GE(ink_near(0.075, 0.05), 1);
    choose(SCALE);
    host->type("2\r");
    run_change();
    EXPECT_GE(ink_near(0.15, 0.1), 1);
    EXPECT_GE(ink_near(0.19, 0.1), 1);
    EXPECT_EQ(ink_near(0.075, 0.05), 0);
}

TEST_F(ChangeTest, RedrawUsesScaleOneAndKeepsTheShownScale) {
    std::snprintf(current_figure.name, sizeof current_figure.name, "PLAN");
    current_figure.scale = 2.0f;
    // The records are set without drawing them, so the ink found below comes from the REDRAW entry
    // itself.
    detail_array[0] = {DETAIL_MOVE, 0.05f, 0.05f};
    detail_array[1] = {DETAIL_DRAW, 0.1f, 0.05f};
    detail_count = 2;
    choose(REDRAW);
    EXPECT_EQ(run_change(), 0);
    EXPECT_GE(ink_near(0.075, 0.05), 1);
    EXPECT_EQ(ink_near(0.15, 0.1), 0);
    EXPECT_EQ(float{current_figure.scale}, 2.0f);
    EXPECT_EQ(screen_text(STATUS_ROW, 2, 11, TEXT_COLOUR), "Scale: 2.00");
}

TEST_F(ChangeTest, NewOriginMovesOnlyTheMark) {
    draw_segment();
    const Pixel pick = device_of(-0.2, -0.1);
    choose(ORIGIN);
    host->add({Step::idle(), Step::move(pick.x, pick.y), Step::press()});
    EXPECT_EQ(run_change(), 0);
    double wx = 0.0, wy = 0.0;
    // The pick falls on a whole pixel, so the expected origin is that pixel's world position and
    // not exactly (-0.2, -0.1).
    c_device_to_world(1, pick.x, pick.y, &wx, &wy);
    EXPECT_EQ(float{current_figure.origin_x}, static_cast<float>(wx));
    EXPECT_EQ(float{current_figure.origin_y}, static_cast<float>(wy));
    EXPECT_GE(ink_near(wx - 0.015, wy, MARK_COLOUR), 1);
    EXPECT_EQ(ink_near(-0.015, 0.0), 0);  // the old mark is erased
    EXPECT_GE(ink_near(0.075, 0.05), 1);  // the figure stays where it was
    // EXPECT_EQ takes references, and x starts at byte 2 of the record; float{} gives it an
    // aligned copy.
    EXPECT_EQ(float{detail_array[0].x}, 0.05f);
    EXPECT_EQ(screen_text(STATUS_ROW, 2, 16, TEXT_COLOUR), "Pick new origin.");
}

TEST_F(ChangeTest, OriginPressOutsideTheWindowChangesNothing) {
    draw_segment();
    c_clear_window(11, TEXT);  // the command ends with the status line cleared
    const auto before = test_support::snapshot();
    choose(ORIGIN);
    host->add({Step::idle(), Step::move(300, 5), Step::press()});
    run_change();
    EXPECT_EQ(float{current_figure.origin_x}, 0.0f);
    EXPECT_EQ(float{current_figure.origin_y}, 0.0f);
    EXPECT_GE(ink_near(-0.015, 0.0, MARK_COLOUR), 1);
    EXPECT_EQ(screen_text(STATUS_ROW, 2, 16, TEXT_COLOUR), std::string(16, ' '));
    EXPECT_EQ(test_support::count_differences(before, test_support::snapshot()), 0);
}

// These entries, DELETE included, must leave the records, the scale and the pixels as they are.
class PlaceholderTest : public ChangeTest, public ::testing::WithParamInterface<Entry> {};

TEST_P(PlaceholderTest, LeavesFigureScreenAndStatusAlone) {
    draw_segment();
    // Drawn before the snapshot, so that a status line shown again by the command makes no
    // difference.
    show_status();
    const auto before = test_support::snapshot();
    choose(GetParam());
    EXPECT_EQ(run_change(), 0);
    EXPECT_EQ(test_support::count_differences(before, test_support::snapshot()), 0);
    EXPECT_EQ(detail_count, 2);
    EXPECT_EQ(float{current_figure.scale}, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Entries, PlaceholderTest, ::testing::Values(DELETE, DEF_COLOR, RE_COLOR));

}  // namespace
