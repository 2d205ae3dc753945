// The pen: c_move and c_draw into every active graphics window.
#include <initializer_list>
#include <vector>

#include "test_support.h"

using namespace test_support;

namespace {

// Window 1 on device (0, 20) to (639, 403), world x -0.5 to 0.5 and
// y -0.25 to 0.25: x_scale 639, y_scale 766.
class Pen : public ScreenTest {
protected:
    // Fractions of the screen count upward from the bottom: the top edge 459/479 becomes row 479 -
    // 459 = 20 and the bottom edge 76/479 becomes row 403.
    void SetUp() override {
        ScreenTest::SetUp();
        c_position_gwindow(1, 0, 1, 459.0 / 479, 76.0 / 479);
        c_map_gwindow(1, 4, "left", -0.5, "right", 0.5, "top", 0.25, "bottom", -0.25);
    }

    // Window 8 on the lower right quarter, world 0 to 1 both ways, drawing in
    // colour 10.
    void add_window_8(const char* state) {
        // The window starts at column 320 and row 240, so it is 319 columns and 239 rows from edge
        // to edge; it overlaps the lower right of window 1.
        c_position_gwindow(8, 0.5, 1, 0.5, 0);
        c_setgwin(8, state);
        c_map_gwindow(8, 4, "left", 0.0, "right", 1.0, "top", 1.0, "bottom", 0.0);
        gwindows[8].line_color = 10;
    }
};

// Points count from the window's top left corner, not the screen's. World (0, 0) in window 1 lies
// 0.5 * 639 = 319.5 across and 0.25 * 766 = 191.5 down, which rounds to (320, 192).
struct Segment {
    int16_t window;  // its device rectangle is the viewport
    int16_t x1, y1, x2, y2;
    int16_t colour;
};

// Compares the screen with the segments drawn straight through the device
// on a cleared screen. Redraws the screen, so it comes last in a test.
void expect_picture(std::initializer_list<Segment> segments) {
    // Must be taken before the clear below, which wipes what the pen drew.
    const auto actual = snapshot();
    dev::Raster& screen = dev::machine().screen;
    screen.set_bk_color(0);
    screen.clear_screen(dev::CLEAR_SCREEN);
    for (const Segment& s : segments) {
        const GWINDOW& w = gwindows[s.window];
        screen.set_viewport(w.dev_left, w.dev_top, w.dev_right, w.dev_bottom);
        screen.set_color(s.colour);
        screen.move_to(s.x1, s.y1);
        screen.line_to(s.x2, s.y2);
    }
    const auto expected = snapshot();
    // Guards against two blank screens comparing equal: the expected picture must hold at least
    // one coloured pixel.
    ASSERT_GT(count_differences(expected, std::vector<uint8_t>(expected.size(), 0)), 0);
    EXPECT_EQ(count_differences(actual, expected), 0);
}

TEST_F(Pen, DrawsFromThePenToTheNewPoint) {
    EXPECT_DOUBLE_EQ(gwindows[1].x_scale, 639);
    EXPECT_DOUBLE_EQ(gwindows[1].y_scale, 766);
    c_move(0, 0, 0);
    c_draw(0.5, 0.25, 0);
    EXPECT_EQ(gwindows[1].last_x, 639);
    EXPECT_EQ(gwindows[1].last_y, 0);
    EXPECT_EQ(pen_x, 0.5);
    EXPECT_EQ(pen_y, 0.25);
    EXPECT_EQ(pen_z, 0);
    EXPECT_EQ(current_color, 7);
    expect_picture({{1, 320, 192, 639, 0, 7}});
}

// The shared point (0.25, 0.25) lies 0.75 * 639 = 479.25 across, so both segments meet at pixel
// (479, 0).
TEST_F(Pen, ConsecutiveDrawsJoin) {
    c_move(0, 0, 0);
    c_draw(0.25, 0.25, 0);
    c_draw(0.5, 0, 0);
    expect_picture({{1, 320, 192, 479, 0, 7}, {1, 479, 0, 639, 192, 7}});
}

TEST_F(Pen, MoveLeavesAGap) {
    c_move(0, 0, 0);
    c_draw(0.25, 0.25, 0);
    c_move(0.5, 0, 0);
    c_draw(0.5, -0.25, 0);
    expect_picture({{1, 320, 192, 479, 0, 7}, {1, 639, 192, 639, 383, 7}});
}

TEST_F(Pen, MoveForgetsThePenPointInEveryWindow) {
    // The planted 5 makes sure that the -1 is written by c_move and was not there before.
    for (GWINDOW& w : gwindows) w.last_x = w.last_y = 5;
    c_move(1, 2, 3);
    for (const GWINDOW& w : gwindows) {
        EXPECT_EQ(w.last_x, -1);
        EXPECT_EQ(w.last_y, -1);
    }
    EXPECT_EQ(pen_z, 3);
}

// Colour 10 at the end shows that window 8 is drawn after window 1. Its segment ends 0.25 * 239 =
// 59.75 rows above row 239, at 179.
TEST_F(Pen, OneDrawReachesEveryActiveWindow) {
    add_window_8("2d");
    ASSERT_EQ(single_gwindow, 0);
    c_move(0, 0, 0);
    c_draw(0.5, 0.25, 0);
    EXPECT_EQ(current_color, 10);
    EXPECT_EQ(dev::machine().screen.get_color(), 10);
    expect_picture({{1, 320, 192, 639, 0, 7}, {8, 0, 239, 160, 179, 10}});
}

TEST_F(Pen, SeveralWindowsLeaveTheViewportOnTheLastOneDrawn) {
    add_window_8("2d");
    c_move(0, 0, 0);
    c_draw(0.5, 0.25, 0);
    const GWINDOW& w = gwindows[8];
    EXPECT_EQ(current_viewport(), (Rect{w.dev_left, w.dev_top, w.dev_right, w.dev_bottom}));
}

TEST_F(Pen, AnInvisibleWindowReceivesNothing) {
    add_window_8("invisible");
    c_move(0, 0, 0);
    c_draw(0.5, 0.25, 0);
    // The -1 left by c_move stays, since the draw passes this window by.
    EXPECT_EQ(gwindows[8].last_x, -1);
    expect_picture({{1, 320, 192, 639, 0, 7}});
}

TEST_F(Pen, NothingIsDrawnWhenNoWindowIsActive) {
    c_setgwin(1, "invisible");
    c_move(0, 0, 0);
    c_draw(0.5, 0.25, 0);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 0), 640 * 480);
    // The pen itself still moves, although no window shows it.
    EXPECT_EQ(pen_x, 0.5);
}

// The old pixel (479, 0) no longer fits the new mapping, so the start is worked out again from
// pen_x and pen_y: (0.25 + 1) / 2 * 639 = 399.4 and (0.5 - 0.25) * 383 = 95.75, giving (399, 96).
TEST_F(Pen, AfterRemappingTheNextSegmentStartsAtThePensNewPixel) {
    c_move(0, 0, 0);
    c_draw(0.25, 0.25, 0);
    c_map_gwindow(1, 4, "left", -1.0, "right", 1.0, "top", 0.5, "bottom", -0.5);
    c_draw(0.5, 0, 0);
    expect_picture({{1, 320, 192, 479, 0, 7}, {1, 399, 96, 479, 192, 7}});
}

// World x 1000 would be pixel 639319, beyond int16_t, hence the limit. The visible part runs along
// screen row 20 + 192 = 212 from column 320 to 639, which is 320 pixels; the way back to -32000
// fills all 640.
TEST_F(Pen, FarPointsAreHeldAt32000AndClippedToTheWindow) {
    c_move(0, 0, 0);
    c_draw(1000, 0, 0);
    EXPECT_EQ(gwindows[1].last_x, 32000);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 7), 320);
    EXPECT_EQ(count_colour(320, 212, 639, 212, 7), 320);
    c_draw(-1000, 0, 0);
    EXPECT_EQ(gwindows[1].last_x, -32000);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 7), 640);
    c_draw(1e300, -1e300, 0);
    EXPECT_EQ(gwindows[1].last_x, 32000);
    EXPECT_EQ(gwindows[1].last_y, 32000);
}

TEST_F(Pen, ZIsStoredAndDrawsNothingDifferent) {
    c_move(0, 0, 5);
    c_draw(0.5, 0.25, 99);
    EXPECT_EQ(pen_z, 99);
    expect_picture({{1, 320, 192, 639, 0, 7}});
}

// A colour set on the device behind the pen's back is used while the pen
// believes its line colour is already set.
TEST_F(Pen, ColourIsSetOnlyWhenItDiffersFromCurrentColor) {
    c_move(0, 0, 0);
    // A draw without length still sets the colour and leaves one pixel in 7; the longer line then
    // covers it in 1, so the order of the expected segments matters.
    c_draw(0, 0, 0);
    ASSERT_EQ(current_color, 7);
    dev::machine().screen.set_color(1);
    c_draw(0.5, 0.25, 0);
    EXPECT_EQ(current_color, 7);
    expect_picture({{1, 320, 192, 320, 192, 7}, {1, 320, 192, 639, 0, 1}});
}

TEST_F(Pen, AThreeDimensionalWindowIsDrawnLikeAFlatOne) {
    c_setgwin(1, "3d");
    c_move(0, 0, 0);
    c_draw(0.5, 0.25, 1);
    expect_picture({{1, 320, 192, 639, 0, 7}});
}

}  // namespace
