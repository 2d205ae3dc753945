// Pointer picking: results and outputs of the three pickers, the marks they
// draw while the user drags, and the screen left exactly as it was.

#include <array>
#include <set>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

using dev::Step;
using test_support::ScreenTest;
using test_support::snapshot;

struct Point {
    int16_t x, y;
};

// Every pixel row has its own colour and every third column another, so a
// strip put back one pixel off shows.
void paint_pattern() {
    dev::Raster& s = dev::machine().screen;
    // The full-screen viewport makes the coordinates below screen coordinates, whatever window was
    // drawn in before.
    s.set_viewport(0, 0, 639, 479);
    for (int16_t y = 0; y < 480; ++y) {
        s.set_color(static_cast<int16_t>(y % 16));
        s.move_to(0, y);
        s.line_to(639, y);
    }
    // The columns go over the finished rows, so a sideways shift shows too; rows alone would look
    // the same after it.
    for (int16_t x = 0; x < 640; x += 3) {
        s.set_color(static_cast<int16_t>((x / 3 + 5) % 16));
        s.move_to(x, 0);
        s.line_to(x, 479);
    }
}

// Writes the geometry straight into gwindows without c_map_gwindow. The x_scale and y_scale fields
// are not set here, so a test that draws with the pen would need them set as well.
void define_window(int16_t w, int16_t left, int16_t top, int16_t right, int16_t bottom,
                   double min_x, double max_x, double min_y, double max_y) {
    GWINDOW& g = gwindows[w];
    g.dev_left = left;
    g.dev_top = top;
    g.dev_right = right;
    g.dev_bottom = bottom;
    g.min_x = min_x;
    g.max_x = max_x;
    g.min_y = min_y;
    g.max_y = max_y;
    g.state = GWINDOW_2D;
}

// Window 1: the whole screen, world = (x, 479 - y). Window 3: (100, 50) to
// (300, 250), world -1 to 1 both ways. Window 5: (250, 200) to (400, 400),
// world = (x - 250, 400 - y); it overlaps window 3 at (250..300, 200..250).
class PickTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        define_window(1, 0, 0, 639, 479, 0, 639, 0, 479);
        define_window(3, 100, 50, 300, 250, -1, 1, -1, 1);
        define_window(5, 250, 200, 400, 400, 0, 150, 0, 200);
        paint_pattern();
        // Comes last because paint_pattern has changed the device's colour and viewport behind the
        // graphics side's back.
        c_restore_gstate();
    }

    // forget_presses takes the first move; the press is then awaited.
    // The path is the press point, the moves, then the release point.
    void drag(const std::vector<Point>& path) {
        // The path needs at least one point. With a single point the release follows the press
        // without a move, which is how a click on one pixel is written.
        auto it = path.begin();
        scripted->add({Step::move(it->x, it->y), Step::press()});
        for (++it; it != path.end(); ++it) scripted->add(Step::move(it->x, it->y));
        scripted->add(Step::release());
    }

    // A picker's four outputs in argument order, the error it reported ("" for
    // none) and that it used all its input.
    void expect_pick(const std::array<double, 4>& outputs, const std::array<double, 4>& expected,
                     const char* error) const {
        // Outputs are checked on failed picks as well: there the callers expect zeros in place of
        // the 99 they put in beforehand.
        for (size_t i = 0; i < outputs.size(); ++i)
            EXPECT_DOUBLE_EQ(outputs[i], expected[i]) << "output " << i + 1;
        EXPECT_STREQ(error_text, error);
        EXPECT_EQ(scripted->steps_left(), 0u);
    }

    // c_wait_any_key's first looks find nothing; the key then ends it.
    void dismiss_error() { scripted->add({Step::idle(2), Step::key(' ')}); }
};

// ---- c_get_ends -------------------------------------------------------------------

struct EndsCase {
    const char* name;
    std::vector<Point> path;  // press point, moves, release point
    int16_t system;
    bool window_1_active;
    // The number of the window both ends share, 0 when the drag ends on the pixel where it began,
    // -1 when no active window holds both ends, or -2 for an unknown system. With 0 or less the
    // four outputs are zero.
    int16_t result;
    double x1, y1, x2, y2;
};

class PickEnds : public PickTest, public ::testing::WithParamInterface<EndsCase> {};

TEST_P(PickEnds, ResultAndOutputs) {
    const EndsCase& c = GetParam();
    // Window 1 covers the whole screen and so is common to any two points; hiding it is what makes
    // a pick without a window possible.
    if (!c.window_1_active) gwindows[1].state = GWINDOW_INVISIBLE;
    drag(c.path);
    // Queued after the drag because the error is reported once the release is in; without these
    // steps the error window would find no key.
    if (c.result == -2) dismiss_error();
    double x1 = 99, y1 = 99, x2 = 99, y2 = 99;
    error_text[0] = '\0';
    EXPECT_EQ(c_get_ends(MOUSE_LEFT, c.system, &x1, &y1, &x2, &y2), c.result);
    expect_pick({x1, y1, x2, y2}, {c.x1, c.y1, c.x2, c.y2},
                c.result == -2 ? "c_get_ends: illegal value for argument SYSTEM - 2." : "");
}

// Window 3 is 200 pixels wide for 2 world units, so (150, 100) gives x = -1 + 50 / 100 = -0.5 and
// y = 1 - 50 / 100 = 0.5. Normalized values run from the window's lower left corner: 50 / 200 =
// 0.25 and 150 / 200 = 0.75. The point (260, 210) lies in windows 1, 3 and 5, and 5 is taken as
// the highest. When no window is found, the result is -1 even with system 2: the window is looked
// for first, and the system is judged after that.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickEnds,
    ::testing::Values(
        EndsCase{"InOneWindow", {{150, 100}, {200, 150}}, WORLD, true, 3, -0.5, 0.5, 0, 0},
        EndsCase{"Normalized", {{150, 100}, {200, 150}}, NORMALIZED, true, 3, 0.25, 0.75, 0.5, 0.5},
        EndsCase{"OverlapHigherWins", {{260, 210}, {280, 240}}, WORLD, true, 5, 10, 190, 30, 160},
        EndsCase{"EndsInTwoWindowsFallToTheCommonOne",
                 {{150, 100}, {350, 300}},
                 WORLD,
                 true,
                 1,
                 150,
                 379,
                 350,
                 179},
        EndsCase{"NoCommonWindow", {{150, 100}, {350, 300}}, WORLD, false, -1, 0, 0, 0, 0},
        EndsCase{
            "OneEndOutsideEveryWindow", {{150, 100}, {500, 100}}, WORLD, false, -1, 0, 0, 0, 0},
        EndsCase{"SamePixel", {{150, 100}}, WORLD, true, 0, 0, 0, 0, 0},
        EndsCase{"BackToThePressedPixel",
                 {{150, 100}, {180, 120}, {150, 100}},
                 WORLD,
                 true,
                 0,
                 0,
                 0,
                 0,
                 0},
        EndsCase{
            "PressAtTheLeftEdgeKeepsXZero", {{0, 100}, {50, 100}}, WORLD, true, 1, 0, 379, 50, 379},
        EndsCase{"UnknownSystem", {{150, 100}, {200, 150}}, 2, true, -2, 0, 0, 0, 0},
        EndsCase{"UnknownSystemWithoutWindowIsNotLookedAt",
                 {{150, 100}, {350, 300}},
                 2,
                 false,
                 -1,
                 0,
                 0,
                 0,
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- c_get_rectangle -----------------------------------------------------------------

struct RectangleCase {
    const char* name;
    Point press, release;
    int16_t system;
    // As for c_get_ends, except that 0 also covers a drag whose ends share just a row or just a
    // column, since that encloses no area.
    int16_t result;
    // Ordered by value and not by drag direction: left is the smaller x and top the larger world
    // y, because y grows upward in these windows.
    double left, right, top, bottom;
};

class PickRectangle : public PickTest, public ::testing::WithParamInterface<RectangleCase> {};

TEST_P(PickRectangle, ResultAndOrderedCorners) {
    const RectangleCase& c = GetParam();
    // The extra move, 3 right and 2 down of the press, makes the picker draw and remove a corner
    // mark before the release. In the purely horizontal case it also leaves the row and comes
    // back, so the result must rest on the end points alone.
    drag({c.press,
          {static_cast<int16_t>(c.press.x + 3), static_cast<int16_t>(c.press.y + 2)},
          c.release});
    if (c.result == -2) dismiss_error();
    double left = 99, right = 99, top = 99, bottom = 99;
    error_text[0] = '\0';
    EXPECT_EQ(c_get_rectangle(MOUSE_LEFT, c.system, &left, &right, &top, &bottom), c.result);
    expect_pick({left, right, top, bottom}, {c.left, c.right, c.top, c.bottom},
                c.result == -2 ? "c_get_rectangle: illegal value for argument SYSTEM - 7." : "");
}

// The first three drags span the same pixels and must give the same answer. From (150, 150) to
// (200, 100) the ends are (-0.5, 0) and (0, 0.5) in world terms, so each axis has to be sorted by
// itself: swapping whole points would not give left -0.5, right 0, top 0.5, bottom 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickRectangle,
    ::testing::Values(
        RectangleCase{"TopLeftToBottomRight", {150, 100}, {200, 150}, WORLD, 3, -0.5, 0, 0.5, 0},
        RectangleCase{"BottomRightToTopLeft", {200, 150}, {150, 100}, WORLD, 3, -0.5, 0, 0.5, 0},
        RectangleCase{"BottomLeftToTopRight", {150, 150}, {200, 100}, WORLD, 3, -0.5, 0, 0.5, 0},
        RectangleCase{"Normalized", {150, 100}, {200, 150}, NORMALIZED, 3, 0.25, 0.5, 0.75, 0.5},
        RectangleCase{"Overlap", {260, 210}, {280, 240}, WORLD, 5, 10, 30, 190, 160},
        RectangleCase{"AcrossWindows", {150, 100}, {350, 300}, WORLD, 1, 150, 350, 379, 179},
        RectangleCase{"PurelyHorizontal", {150, 100}, {200, 100}, WORLD, 0, 0, 0, 0, 0},
        RectangleCase{"PurelyVertical", {150, 100}, {150, 200}, WORLD, 0, 0, 0, 0, 0},
        RectangleCase{"UnknownSystem", {150, 100}, {200, 150}, 7, -2, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickTest, RectangleOutsideEveryActiveWindow) {
    gwindows[1].state = GWINDOW_INVISIBLE;
    // All three points are right of window 3, which ends at column 300, and of window 5, which
    // ends at column 400.
    drag({{500, 100}, {520, 120}, {550, 150}});
    double l = 9, r = 9, t = 9, b = 9;
    EXPECT_EQ(c_get_rectangle(MOUSE_LEFT, WORLD, &l, &r, &t, &b), -1);
    EXPECT_EQ((std::vector<double>{l, r, t, b}), (std::vector<double>(4, 0.0)));
}

// ---- the marks while dragging ------------------------------------------------------

using PixelSet = std::set<std::pair<int, int>>;

// A full row and a full column through the point, with 0 moved to 1: a press at (0, 200) marks row
// 200 and column 1. The set keeps the crossing once, so it holds 640 + 480 - 1 = 1119 pixels.
PixelSet cross_hair_pixels(Point p) {
    const int cx = p.x == 0 ? 1 : p.x, cy = p.y == 0 ? 1 : p.y;
    PixelSet s;
    for (int x = 0; x < 640; ++x) s.insert({x, cy});
    for (int y = 0; y < 480; ++y) s.insert({cx, y});
    return s;
}

// Exactly the expected pixels changed, and to pick_color.
void expect_only_changed(const std::vector<uint8_t>& before, const PixelSet& marked) {
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // A snapshot holds the screen row by row, 640 bytes each, so pixel (x, y) is at y *
            // 640 + x.
            const int was = before[static_cast<size_t>(y) * 640 + x];
            const int now = test_support::pixel(x, y);
            const int want = marked.contains({x, y}) ? pick_color : was;
            // The count goes up only for a wrong pixel, and just the first five are printed; a
            // misplaced line would otherwise flood the log with hundreds of messages.
            if (now != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << now << ", want " << want;
        }
    EXPECT_EQ(wrong, 0);
}

// The script stops while the button is still held: the picker is caught
// with its marks on the screen.
TEST_F(PickTest, CrossHairRunsThroughThePressPoint) {
    const auto before = snapshot();
    scripted->add({Step::move(0, 200), Step::press()});
    double a, b, c, d;
    // The exception leaves the picker at its next poll, before it has put the screen back. The
    // four variables stay without a value and must not be read.
    EXPECT_THROW(c_get_ends(MOUSE_LEFT, WORLD, &a, &b, &c, &d), dev::ScriptExhausted);
    expect_only_changed(before, cross_hair_pixels({0, 200}));
    EXPECT_EQ(dev::machine().mouse.visibility(), 0) << "the pointer moves over the cross-hair";
}

struct MarkCase {
    Point press, pointer;
    // Both ends of an arm are included. The horizontal arm lies in the pointer's row and the
    // vertical one in its column, so they meet at the pointer.
    int16_t h_lo, h_hi, h_row;  // horizontal arm
    int16_t v_lo, v_hi, v_col;  // vertical arm
};

class PickCornerMark : public PickTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(PickCornerMark, ArmsPointBackTowardThePressPoint) {
    const MarkCase& c = GetParam();
    const auto before = snapshot();
    scripted->add(
        {Step::move(c.press.x, c.press.y), Step::press(), Step::move(c.pointer.x, c.pointer.y)});
    double a, b, e, d;
    EXPECT_THROW(c_get_rectangle(MOUSE_LEFT, WORLD, &a, &b, &e, &d), dev::ScriptExhausted);
    // The cross-hair stays at the press point while the corner mark follows the pointer, so both
    // are expected together.
    PixelSet marked = cross_hair_pixels(c.press);
    for (int x = c.h_lo; x <= c.h_hi; ++x) marked.insert({x, c.h_row});
    for (int y = c.v_lo; y <= c.v_hi; ++y) marked.insert({c.v_col, y});
    expect_only_changed(before, marked);
    EXPECT_EQ(dev::machine().mouse.visibility(), -1) << "the corner mark replaces the pointer";
}

// An arm reaches back at most 15 columns or 10 rows and stops early at the press point. With the
// pointer at (250, 260) the arms cover columns 235 to 250 and rows 250 to 260; at (205, 203),
// close to the press at (200, 200), they cover just columns 200 to 205 and rows 200 to 203. At
// (190, 230) the press is 10 columns away, so the horizontal arm ends at 200, while the vertical
// one has its full length from 220 to 230.
INSTANTIATE_TEST_SUITE_P(
    Quadrants, PickCornerMark,
    ::testing::Values(MarkCase{{200, 200}, {205, 203}, 200, 205, 203, 200, 203, 205},
                      MarkCase{{200, 200}, {250, 260}, 235, 250, 260, 250, 260, 250},
                      MarkCase{{200, 200}, {150, 140}, 150, 165, 140, 140, 150, 150},
                      MarkCase{{200, 200}, {190, 230}, 190, 200, 230, 220, 230, 190},
                      // at the left column and top row a coordinate of 0 is taken as 1
                      MarkCase{{30, 20}, {0, 0}, 1, 15, 1, 1, 10, 1},
                      MarkCase{{0, 5}, {0, 8}, 0, 1, 8, 5, 8, 0},
                      MarkCase{{5, 0}, {8, 0}, 5, 8, 0, 0, 1, 8}));

// ---- the screen afterwards -----------------------------------------------------------

struct RestoreCase {
    std::vector<Point> path;
};

class PickRestore : public PickTest, public ::testing::WithParamInterface<RestoreCase> {};

// Each picker leaves every pixel as it was, also with its marks at the
// screen's edges; the pointer is left after two hides.
TEST_P(PickRestore, ScreenIsPutBackPixelForPixel) {
    const auto& path = GetParam().path;
    const auto before = snapshot();
    // Queues the whole drag again for each picker, since the first one uses up its steps. The last
    // point of the path is where the button is released.
    auto script = [&] {
        scripted->add({Step::move(path.front().x, path.front().y), Step::press()});
        for (size_t i = 1; i < path.size(); ++i) scripted->add(Step::move(path[i].x, path[i].y));
        scripted->add(Step::release());
    };
    double a, b, c, d;
    script();
    c_get_rectangle(MOUSE_LEFT, WORLD, &a, &b, &c, &d);
    EXPECT_EQ(test_support::count_differences(snapshot(), before), 0) << "c_get_rectangle";
    EXPECT_EQ(dev::machine().mouse.visibility(), -2);
    script();
    c_get_ends(MOUSE_LEFT, WORLD, &a, &b, &c, &d);
    EXPECT_EQ(test_support::count_differences(snapshot(), before), 0) << "c_get_ends";
    // Still -2 and not -4: the hides of two pickers in a row do not add up.
    EXPECT_EQ(dev::machine().mouse.visibility(), -2);
    mouse_show();
    EXPECT_EQ(dev::machine().mouse.visibility(), 0) << "the next show undoes both hides";
}

// The first path takes the corner mark to three sides of the press point, at short and full arm
// length. The next five touch the screen's edges and corners, where a saved strip could reach past
// the screen. The last one first moves to the pixel it is already on and then by a single column.
INSTANTIATE_TEST_SUITE_P(
    Paths, PickRestore,
    ::testing::Values(RestoreCase{{{200, 200}, {205, 203}, {250, 260}, {150, 140}, {190, 230}}},
                      RestoreCase{{{0, 0}, {30, 20}, {10, 0}, {0, 10}}},
                      RestoreCase{{{30, 20}, {0, 0}, {0, 8}, {8, 0}}},
                      RestoreCase{{{0, 5}, {0, 8}, {1, 1}}},
                      RestoreCase{{{639, 479}, {639, 470}, {620, 479}, {600, 460}}},
                      RestoreCase{{{639, 0}, {630, 0}, {639, 12}, {0, 479}}},
                      RestoreCase{{{320, 240}, {320, 240}, {321, 240}}}));

// The graphics side's colour and viewport are back on the device.
TEST_F(PickTest, DeviceStateIsRestoredAfterEachPicker) {
    // Gives the graphics side a known state, window 3 and colour 7, which c_restore_gstate puts on
    // the device; the checks below look for these after the pickers have drawn.
    single_gwindow = 3;
    current_color = 7;
    c_restore_gstate();
    double a, b, c, d;
    int16_t state;
    drag({{150, 100}, {200, 150}});
    c_get_rectangle(MOUSE_LEFT, WORLD, &a, &b, &c, &d);
    EXPECT_EQ(dev::machine().screen.get_color(), 7);
    drag({{150, 100}, {200, 150}});
    c_get_ends(MOUSE_LEFT, WORLD, &a, &b, &c, &d);
    EXPECT_EQ(dev::machine().screen.get_color(), 7);
    scripted->add({Step::idle(), Step::idle()});
    c_get_location(2, MOUSE_LEFT, WORLD, &state, &a, &b);
    EXPECT_EQ(dev::machine().screen.get_color(), 7);
    // Window 3's rectangle, checked once after all three pickers, whereas the colour is checked
    // after each.
    EXPECT_EQ(test_support::current_viewport(), (test_support::Rect{100, 50, 300, 250}));
}

// ---- input that arrives all at once ------------------------------------------------

// A desktop host may deliver a whole click or drag in one poll; each picker
// still gets the press and the release where they happened.
std::vector<Step> in_one_poll(const std::vector<Step>& steps) {
    // The leading batch step carries the number of steps that one poll delivers, so it must match
    // what follows: 5 for drag_in_one_poll.
    std::vector<Step> batch{Step::batch(static_cast<int16_t>(steps.size()))};
    batch.insert(batch.end(), steps.begin(), steps.end());
    return batch;
}

const std::vector<Step> drag_in_one_poll =
    in_one_poll({Step::move(150, 100), Step::press(), Step::move(170, 120), Step::move(200, 150),
                 Step::release()});

// After the poll the pointer is already at (200, 150). Taking both ends from there would give the
// same pixel twice and the result 0, so the press must keep its own place (150, 100).
TEST_F(PickTest, EndsFromOnePoll) {
    for (const Step& s : drag_in_one_poll) scripted->add(s);
    double x1 = 99, y1 = 99, x2 = 99, y2 = 99;
    EXPECT_EQ(c_get_ends(MOUSE_LEFT, WORLD, &x1, &y1, &x2, &y2), 3);
    expect_pick({x1, y1, x2, y2}, {-0.5, 0.5, 0, 0}, "");
}

TEST_F(PickTest, RectangleFromOnePoll) {
    for (const Step& s : drag_in_one_poll) scripted->add(s);
    double left = 99, right = 99, top = 99, bottom = 99;
    EXPECT_EQ(c_get_rectangle(MOUSE_LEFT, WORLD, &left, &right, &top, &bottom), 3);
    expect_pick({left, right, top, bottom}, {-0.5, 0, 0.5, 0}, "");
}

// Mode 0 ends at the press, with its position, though the release and a
// move after it came in the same poll; mode 1 then takes that release.
TEST_F(PickTest, LocationPressAndReleaseFromOnePoll) {
    for (const Step& s : in_one_poll({Step::move(150, 100), Step::press(), Step::move(200, 150),
                                      Step::release(), Step::move(10, 10)}))
        scripted->add(s);
    int16_t state = 0;
    double x = 99, y = 99;
    EXPECT_EQ(c_get_location(0, MOUSE_LEFT, WORLD, &state, &x, &y), 3);
    EXPECT_EQ(state, MOUSE_LEFT);
    EXPECT_DOUBLE_EQ(x, -0.5);
    EXPECT_DOUBLE_EQ(y, 0.5);
    // The release counts where it happened, at (200, 150), which is world (0, 0) in window 3. The
    // move to (10, 10) after it would give window 1 instead.
    EXPECT_EQ(c_get_location(1, MOUSE_LEFT, WORLD, &state, &x, &y), 3);
    EXPECT_EQ(state, 0);
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_DOUBLE_EQ(y, 0);
}

// Two clicks in one poll are two clicks: two line picks in a row each get
// their own press and release.
TEST_F(PickTest, TwoClicksInOnePollAreTwoPicks) {
    // The first pick must stop at its own release and leave the other four steps for the second.
    // The different windows, 3 and then 5, show which click each call took.
    for (const Step& s :
         in_one_poll({Step::move(150, 100), Step::press(), Step::move(200, 150), Step::release(),
                      Step::move(260, 210), Step::press(), Step::move(280, 240), Step::release()}))
        scripted->add(s);
    double x1 = 99, y1 = 99, x2 = 99, y2 = 99;
    EXPECT_EQ(c_get_ends(MOUSE_LEFT, WORLD, &x1, &y1, &x2, &y2), 3);
    expect_pick({x1, y1, x2, y2}, {-0.5, 0.5, 0, 0}, "");
    EXPECT_EQ(c_get_ends(MOUSE_LEFT, WORLD, &x1, &y1, &x2, &y2), 5);
    expect_pick({x1, y1, x2, y2}, {10, 190, 30, 160}, "");
}

// ---- c_get_location -----------------------------------------------------------------

struct LocationCase {
    const char* name;
    // Mode 0 waits for a press, 1 for a release, 2 answers at once, and 3 waits for a move or a
    // button change. The mask names the buttons that count for the waiting.
    int16_t mode, buttons;
    std::vector<Step> script;
    // The state lists all buttons held at the end, also those outside the mask.
    int16_t state, window;
    double x, y;
    bool held_at_start = false;  // the left button is down before the call
};

class PickLocation : public PickTest, public ::testing::WithParamInterface<LocationCase> {};

// The driver starts centred at (320, 240), inside window 5.
TEST_P(PickLocation, EndsOnTheModesEvent) {
    const LocationCase& c = GetParam();
    if (c.held_at_start) {
        scripted->add(Step::press());
        // Takes the press in before the call, so that the picker starts with the button already
        // down.
        dev::pump();
    }
    for (const Step& s : c.script) scripted->add(s);
    int16_t state = -1;
    double x = 99, y = 99;
    EXPECT_EQ(c_get_location(c.mode, c.buttons, WORLD, &state, &x, &y), c.window);
    EXPECT_EQ(state, c.state);
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(y, c.y);
    EXPECT_EQ(scripted->steps_left(), 0u) << "ended on the last step, not before";
    // One hide is left over, against two after the dragging pickers.
    EXPECT_EQ(dev::machine().mouse.visibility(), -1);
}

// Pixel (500, 100) lies in window 1 alone and gives (500, 379). A button held from the start does
// not satisfy mode 0: it has to be released and pressed again, here at (150, 100) in window 3. In
// mode 3 one pixel is enough: (321, 240) gives 321 - 250 = 71 and 400 - 240 = 160 in window 5. In
// the last case the left press is outside the mask and is passed over; the right press ends the
// wait at the starting point, so x is 70.
INSTANTIATE_TEST_SUITE_P(
    Modes, PickLocation,
    ::testing::Values(
        LocationCase{"AtOnce", 2, MOUSE_LEFT, {Step::move(500, 100)}, 0, 1, 500, 379},
        LocationCase{"Press",
                     0,
                     MOUSE_LEFT,
                     {Step::idle(), Step::move(500, 100), Step::press()},
                     MOUSE_LEFT,
                     1,
                     500,
                     379},
        LocationCase{"PressHeldAtTheStartMustBeRepeated",
                     0,
                     MOUSE_LEFT,
                     {Step::move(500, 100), Step::release(), Step::move(150, 100), Step::press()},
                     MOUSE_LEFT,
                     3,
                     -0.5,
                     0.5,
                     true},
        LocationCase{"PressOfAnotherButtonIsIgnored",
                     0,
                     MOUSE_RIGHT,
                     {Step::idle(), Step::press(), Step::move(500, 100), Step::press(MOUSE_RIGHT)},
                     MOUSE_LEFT | MOUSE_RIGHT,
                     1,
                     500,
                     379},
        LocationCase{"Release",
                     1,
                     MOUSE_LEFT,
                     {Step::press(), Step::move(500, 100), Step::release()},
                     0,
                     1,
                     500,
                     379},
        LocationCase{"MoveAwayFromTheStart",
                     3,
                     MOUSE_LEFT,
                     {Step::idle(), Step::idle(), Step::move(321, 240)},
                     0,
                     5,
                     71,
                     160},
        LocationCase{"ButtonChangeInTheMask",
                     3,
                     MOUSE_RIGHT,
                     {Step::idle(), Step::press(MOUSE_LEFT), Step::press(MOUSE_RIGHT)},
                     MOUSE_LEFT | MOUSE_RIGHT,
                     5,
                     70,
                     160}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickTest, LocationInTheHigherOfTwoWindowsAndOutsideAll) {
    int16_t state;
    double x, y;
    scripted->add(Step::move(260, 210));
    EXPECT_EQ(c_get_location(2, MOUSE_LEFT, NORMALIZED, &state, &x, &y), 5);
    EXPECT_DOUBLE_EQ(x, 10.0 / 150);
    EXPECT_DOUBLE_EQ(y, 190.0 / 200);

    // With window 1 hidden, column 500 is outside both remaining windows. The outputs are set to
    // 99 again so that the zeros must come from the second call.
    gwindows[1].state = GWINDOW_INVISIBLE;
    scripted->add(Step::move(500, 400));
    x = y = 99;
    EXPECT_EQ(c_get_location(2, MOUSE_LEFT, WORLD, &state, &x, &y), -1);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

TEST_F(PickTest, LocationWithAnUnknownSystem) {
    int16_t state;
    double x = 99, y = 99;
    // The point (150, 100) is inside window 3, so a window is found and the system gets looked at;
    // outside all windows the answer would be -1.
    scripted->add({Step::idle(), Step::move(150, 100)});
    dismiss_error();
    EXPECT_EQ(c_get_location(2, MOUSE_LEFT, 5, &state, &x, &y), -2);
    EXPECT_STREQ(error_text, "c_get_location: illegal value for argument SYSTEM - 5.");
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

// A mode outside 0 to 3 would wait for ever: it is reported and nothing is
// polled (only the error window's wait takes steps).
class PickBadMode : public PickTest, public ::testing::WithParamInterface<int16_t> {};

TEST_P(PickBadMode, IsReportedInsteadOfWaiting) {
    const int16_t mode = GetParam();
    dismiss_error();
    int16_t state = -1;
    double x = 99, y = 99;
    // The same -1 as for a point outside all windows; the error text is what tells a bad mode
    // apart.
    EXPECT_EQ(c_get_location(mode, MOUSE_LEFT, WORLD, &state, &x, &y), -1);
    EXPECT_EQ(std::string(error_text),
              "c_get_location: illegal value for argument mode - " + std::to_string(mode) + ".");
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    // The script holds just the steps that close the error window. If the picker polled for itself
    // it would take some of them, and the wait for the key would run out of script.
    EXPECT_EQ(scripted->steps_left(), 0u);
    EXPECT_EQ(dev::machine().mouse.visibility(), -1);
}

// 4 and -1 are the nearest values on either side of the valid range.
INSTANTIATE_TEST_SUITE_P(Modes, PickBadMode, ::testing::Values(4, -1, 100));

}  // namespace
