// Placement, state keywords, borders and clearing of graphics windows, and
// the pixel edges of graphics and text windows.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

using namespace test_support;

namespace {

// Drives the graphics window functions on a 640 by 480 test screen and checks what they leave
// behind in the window tables, the pixels, the viewport and error_text. The functions share global
// state: gwindows and twindows hold the windows, single_gwindow names the one active window or is
// 0 for several, and current_color follows the drawing colour. A test therefore sets up windows
// first, acts, and then compares the tables or the screen with copies taken before. Where a
// message is expected, answer_errors comes before the call, since a message needs input to end.
class GraphicsWindow : public ScreenTest {};

// Rect is ordered left, top, right, bottom, while c_position_gwindow and c_get_border take left,
// right, top, bottom; building the Rect here keeps the comparisons in one order.
Rect rect_of(const GWINDOW& w) { return {w.dev_left, w.dev_top, w.dev_right, w.dev_bottom}; }

// ---- c_position_gwindow ----------------------------------------------------

struct PlacementError {
    int16_t window;
    // Fractions of the screen in the argument order of c_position_gwindow. The vertical ones count
    // upwards, so a legal window has its top greater than its bottom.
    double left, right, top, bottom;
    const char* message;
};

// A NaN compares false with everything, so a check that looks for values below 0 or above 1 would
// let it through. The borders have to be refused unless they are proved to be in order.
const double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Legal borders lie within 0 to 1 and must still differ as pixels. 0.5 and 0.5005 become 319.5 and
// 319.8 of 639, both column 320, so that window would have no width. The numbers are printed at
// least 12 characters wide, hence the blanks before nan.
const PlacementError placement_errors[] = {
    {0, 0, 1, 1, 0, "c_position_gwindow: window 0 out of range\n"},
    {16, 0, 1, 1, 0, "c_position_gwindow: window 16 out of range\n"},
    {-3, 0, 1, 1, 0, "c_position_gwindow: window -3 out of range\n"},
    {2, -0.1, 1, 1, 0,
     "c_position_gwindow: illegal borders -1.000000e-01 1.000000e+00 1.000000e+00 0.000000e+00\n"},
    {2, 0.5, 0.5, 1, 0,
     "c_position_gwindow: illegal borders 5.000000e-01 5.000000e-01 1.000000e+00 0.000000e+00\n"},
    {2, 0.6, 0.5, 1, 0,
     "c_position_gwindow: illegal borders 6.000000e-01 5.000000e-01 1.000000e+00 0.000000e+00\n"},
    {2, 0, 1.5, 1, 0,
     "c_position_gwindow: illegal borders 0.000000e+00 1.500000e+00 1.000000e+00 0.000000e+00\n"},
    {2, 0, 1, 1, -0.5,
     "c_position_gwindow: illegal borders 0.000000e+00 1.000000e+00 1.000000e+00 -5.000000e-01\n"},
    {2, 0, 1, 0.25, 0.25,
     "c_position_gwindow: illegal borders 0.000000e+00 1.000000e+00 2.500000e-01 2.500000e-01\n"},
    {2, 0, 1, 1.01, 0,
     "c_position_gwindow: illegal borders 0.000000e+00 1.000000e+00 1.010000e+00 0.000000e+00\n"},
    // Borders that round to the same pixel column or row.
    {2, 0.5, 0.5005, 1, 0,
     "c_position_gwindow: illegal borders 5.000000e-01 5.005000e-01 1.000000e+00 0.000000e+00\n"},
    {2, 0, 1, 0.5, 0.4995,
     "c_position_gwindow: illegal borders 0.000000e+00 1.000000e+00 5.000000e-01 4.995000e-01\n"},
    {2, not_a_number, 1, 1, 0,
     "c_position_gwindow: illegal borders          nan 1.000000e+00 1.000000e+00 0.000000e+00\n"},
};

TEST_F(GraphicsWindow, PlacementErrorsAreReportedAndChangeNothing) {
    // Window 2 is made active because placing an active bordered window draws its border: a
    // refused call that went on to draw would show up in the snapshot.
    c_setgwin(2, "2d");
    for (const PlacementError& c : placement_errors) {
        SCOPED_TRACE(c.message);
        const GWINDOW before = gwindows[2];
        const auto screen_before = snapshot();
        answer_errors();
        c_position_gwindow(c.window, c.left, c.right, c.top, c.bottom);
        EXPECT_STREQ(error_text, c.message);
        EXPECT_TRUE(same_gwindow(gwindows[2], before));
        EXPECT_EQ(count_differences(screen_before, snapshot()), 0);
    }
}

struct PlacementCase {
    double left, right, top, bottom;
    Rect device;
};

// A column is the fraction times 639, rounded; a row is one minus the fraction, times 479. In the
// last case 0.1 gives 63.9, column 64, and a top of 0.3 gives 0.7 * 479 = 335.3, row 335.
const PlacementCase placements[] = {
    {0, 1, 1, 0, {0, 0, 639, 479}},
    {0.5, 1, 0.5, 0, {320, 240, 639, 479}},
    {0, 0.25, 1, 0.75, {0, 0, 160, 120}},
    {0.1, 0.2, 0.3, 0.2, {64, 335, 128, 383}},
};

TEST_F(GraphicsWindow, PlacementRoundsScreenFractionsToPixels) {
    for (const PlacementCase& c : placements) {
        c_position_gwindow(3, c.left, c.right, c.top, c.bottom);
        EXPECT_EQ(rect_of(gwindows[3]), c.device);
        // The scale is pixels per world unit, taken from the distance between the edge pixels: a
        // window over the full width counts 639, not 640.
        EXPECT_DOUBLE_EQ(gwindows[3].x_scale, (c.device.right - c.device.left) /
                                                  (gwindows[3].max_x - gwindows[3].min_x));
        EXPECT_EQ(gwindows[3].last_x, -1);
    }
}

TEST_F(GraphicsWindow, PlacementKeepsWorldUnitsPerPixelAlongYRelativeToX) {
    GWINDOW& w = gwindows[1];
    c_map_gwindow(1, 4, "left", -2.0, "right", 6.0, "top", 3.0, "bottom", 1.0);
    // Taken after the mapping and before the first placement. A placement keeps the x range and
    // the middle of the y range, and adapts the world height so that this ratio survives.
    const double ratio = w.y_scale / w.x_scale;
    c_position_gwindow(1, 0, 1, 1, 0.5);  // half the height
    EXPECT_EQ(w.min_x, -2.0);
    EXPECT_EQ(w.max_x, 6.0);
    EXPECT_DOUBLE_EQ((w.max_y + w.min_y) / 2, 2.0);
    // The height goes from 479 to 240 pixel steps at the same width, so the world height becomes 2
    // * 240 / 479, about 1.002; the tolerance covers that rounding.
    EXPECT_NEAR(w.max_y - w.min_y, 1.0, 0.01);
    EXPECT_DOUBLE_EQ(w.y_scale / w.x_scale, ratio);
    // Now 319 pixel steps cover the 8 units along x and 383 cover y, so the world height has to
    // grow to about 3.2 around the same middle, 2.0.
    c_position_gwindow(1, 0.25, 0.75, 0.9, 0.1);  // narrower and higher
    EXPECT_EQ(w.min_x, -2.0);
    EXPECT_EQ(w.max_x, 6.0);
    EXPECT_DOUBLE_EQ((w.max_y + w.min_y) / 2, 2.0);
    EXPECT_DOUBLE_EQ(w.y_scale / w.x_scale, ratio);
}

TEST_F(GraphicsWindow, PlacementAfterADegenerateRectangleKeepsTheWorldHeight) {
    GWINDOW& w = gwindows[2];
    // With no width there is no usable x scale from which to keep a ratio, so the placement must
    // manage without the old one. The y range is then expected to run from 0 to 1 / pixel_aspect.
    w.dev_right = w.dev_left;
    c_position_gwindow(2, 0, 0.5, 0.5, 0);
    EXPECT_EQ(w.min_y, 0.0);
    EXPECT_DOUBLE_EQ(w.max_y, 1.0 / pixel_aspect);
    EXPECT_EQ(rect_of(w), (Rect{0, 240, 320, 479}));
}

TEST_F(GraphicsWindow, PlacementDrawsTheBorderOfAnActiveBorderedWindowOnly) {
    c_position_gwindow(4, 0.5, 1, 1, 0.5);  // invisible: nothing drawn
    EXPECT_EQ(count_colour(0, 0, 639, 479, 8), 0);
    c_setgwin(4, "2d");
    c_position_gwindow(4, 0, 0.5, 0.5, 0);
    const Rect r = rect_of(gwindows[4]);
    // Two full rows plus two columns without the corners they share: for columns 0 to 320 and rows
    // 240 to 479 that is 2 * 321 + 2 * 238 = 1118. As the whole screen holds just this many border
    // pixels, making the window active drew nothing at its former place.
    const int outline = 2 * (r.right - r.left + 1) + 2 * (r.bottom - r.top - 1);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 8), outline);
    EXPECT_EQ(count_colour(r.left, r.top, r.right, r.top, 8), r.right - r.left + 1);
    EXPECT_EQ(current_color, 8);
}

// Placement does not depend on the state and does not change it: the edges are stored, and the
// window can still be handed out as free.
TEST_F(GraphicsWindow, PlacementOfAFreeWindowIsAllowed) {
    c_position_gwindow(12, 0, 0.5, 1, 0.5);
    EXPECT_EQ(rect_of(gwindows[12]), (Rect{0, 0, 320, 240}));
    EXPECT_EQ(gwindows[12].state, GWINDOW_FREE);
}

// ---- c_setgwin -----------------------------------------------------------------

struct KeywordCase {
    const char* keyword;
    char state;
    char border;
};

// The expected values show two independent groups of keywords: those for the state leave the
// border flag at 1, and those for the border leave the window invisible, as it was after opening.
const KeywordCase keyword_cases[] = {
    {"free", GWINDOW_FREE, 1},
    {"INVISIBLE", GWINDOW_INVISIBLE, 1},
    {"2d", GWINDOW_2D, 1},
    {"3D", GWINDOW_3D, 1},
    {"noborder", GWINDOW_INVISIBLE, 0},
    {"BORDER", GWINDOW_INVISIBLE, 1},
    {"NoBorder", GWINDOW_INVISIBLE, 0},
};

TEST_F(GraphicsWindow, SetgwinAppliesEachKeywordWhateverItsCase) {
    for (const KeywordCase& c : keyword_cases) {
        SCOPED_TRACE(c.keyword);
        // A fresh screen for each keyword. Otherwise the border keywords would find the state set
        // by the row before, 3D instead of invisible.
        install_scripted_host();
        c_open_screen();
        // A value other than -1, so that the reset is visible; the border keywords have to reset
        // it too.
        gwindows[2].last_x = 17;
        EXPECT_EQ(c_setgwin(2, c.keyword), 2);
        EXPECT_EQ(gwindows[2].state, c.state);
        EXPECT_EQ(gwindows[2].border, c.border);
        EXPECT_EQ(gwindows[2].last_x, -1);
    }
}

TEST_F(GraphicsWindow, SetgwinWithWindowZeroTakesTheLowestFreeWindow) {
    // Windows 0 to 7 are not free after opening, so 8 is the first one given out. Window 1 is
    // active as well, which makes two active windows and sets single_gwindow to 0.
    EXPECT_EQ(c_setgwin(0, "2d"), 8);
    EXPECT_EQ(gwindows[8].state, GWINDOW_2D);
    EXPECT_EQ(single_gwindow, 0);
    // An invisible window counts as taken: 8 is in use and this call claims 9.
    EXPECT_EQ(c_setgwin(0, "invisible"), 9);
    c_setgwin(8, "free");
    EXPECT_EQ(c_setgwin(0, "free"), 8);  // taken, and left free
    for (int16_t i = 8; i < NUM_WINDOWS; ++i) gwindows[i].state = GWINDOW_INVISIBLE;
    // No free window: 0 without a message (no input steps are there to end one).
    EXPECT_EQ(c_setgwin(0, "2d"), 0);
}

struct SingleCase {
    const char* name;
    std::vector<std::pair<int16_t, const char*>> calls;
    uint8_t single;
};

// The value 0 stands for several active windows, while none active gives 1. Window 0 is left out
// of the count, so window 5 next to it is still single.
const SingleCase single_cases[] = {
    {"window 1 alone", {}, 1},
    {"window 1 and 8", {{8, "2d"}}, 0},
    {"window 8 alone", {{8, "3d"}, {1, "invisible"}}, 8},
    {"none active", {{1, "free"}}, 1},
    {"window 0 does not count", {{1, "free"}, {5, "2d"}}, 5},
    {"back to one", {{8, "2d"}, {9, "2d"}, {8, "free"}, {9, "invisible"}}, 1},
};

TEST_F(GraphicsWindow, SetgwinRecomputesSingleGwindow) {
    for (const SingleCase& c : single_cases) {
        SCOPED_TRACE(c.name);
        install_scripted_host();
        c_open_screen();
        for (auto [window, keyword] : c.calls) c_setgwin(window, keyword);
        EXPECT_EQ(single_gwindow, c.single);
    }
}

TEST_F(GraphicsWindow, SetgwinErrorsChangeNothing) {
    struct Case {
        int16_t window;
        const char* keyword;
        const char* message;
    };
    // A keyword must match as a whole: "Borders" is refused although it begins with "Border". In
    // that row the window is 0, and the bad keyword must not use up a free window.
    const Case cases[] = {
        {16, "2d", "c_set_gwindow: window 16 out of range\n"},
        {-1, "2d", "c_set_gwindow: window -1 out of range\n"},
        {3, "2-d", "c_setgwin:  unrecorgnized keyword '2-d'an"},
        {3, "", "c_setgwin:  unrecorgnized keyword ''an"},
        {0, "Borders", "c_setgwin:  unrecorgnized keyword 'Borders'an"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // All windows are copied, since a call with window 0 could have changed whichever one was
        // free.
        const auto before = gwindows;
        answer_errors();
        EXPECT_EQ(c_setgwin(c.window, c.keyword), 0);
        EXPECT_STREQ(error_text, c.message);
        for (int i = 0; i < NUM_WINDOWS; ++i)
            EXPECT_TRUE(same_gwindow(gwindows[i], before[i])) << i;
        EXPECT_EQ(single_gwindow, 1);
    }
}

TEST_F(GraphicsWindow, SetgwinCutsAnOverlongKeywordInItsMessage) {
    const std::string keyword(1000, 'Q');
    answer_errors();
    EXPECT_EQ(c_setgwin(2, keyword.c_str()), 0);
    EXPECT_EQ(std::strlen(error_text), static_cast<size_t>(ERROR_TEXT_SIZE - 1));
    // The fixed text before the keyword is 35 characters long, so position 35 is the first Q. The
    // length checked above is the full buffer less its NUL.
    EXPECT_EQ(std::string(error_text).substr(35, 5), "QQQQQ");
}

TEST_F(GraphicsWindow, BorderOnAnInvisibleWindowIsDrawnOnceItIsActive) {
    c_position_gwindow(3, 0.5, 1, 1, 0.5);
    const auto before = snapshot();
    // On an invisible window the keyword just sets the flag. Making the window active does not
    // draw the border either, which is why it is placed a second time below.
    c_setgwin(3, "BORDER");
    EXPECT_EQ(gwindows[3].border, 1);
    EXPECT_EQ(count_differences(before, snapshot()), 0);
    c_setgwin(3, "2d");
    c_position_gwindow(3, 0.5, 1, 1, 0.5);
    EXPECT_EQ(pixel(320, 0), 8);
    EXPECT_EQ(pixel(639, 240), 8);
}

TEST_F(GraphicsWindow, BorderKeywordDrawsAtOnceAndNoborderLeavesIt) {
    c_setgwin(1, "border");
    EXPECT_EQ(pixel(0, 0), 8);
    EXPECT_EQ(pixel(639, 479), 8);
    // Switching the border off clears the flag for later drawing but erases nothing, so the pixels
    // already on the screen stay.
    c_setgwin(1, "noborder");
    EXPECT_EQ(pixel(0, 0), 8);
}

// The viewport follows a change of the only active window at once, so that
// the pen never draws one window through another's viewport; while the
// single window stays the same, the viewport is left where it is.
struct SingleWindowChange {
    const char* name;
    void (*place)();  // windows placed and set before the viewport is moved
    std::vector<std::pair<int16_t, const char*>> keywords;  // c_setgwin after it
    bool on_window_one;  // the viewport ends on window 1, not on the screen
};

// Covers columns 0 to 320 and rows 0 to 240, clearly smaller than the screen, so the two possible
// viewports cannot be confused.
void window_one_at_the_left_top() { c_position_gwindow(1, 0, 0.5, 1, 0.5); }

// In the second case no window is active before the keyword, and single_gwindow is then already 1.
// Its number does not change, yet the viewport must move because window 1 becomes active. In the
// last case window 1 is active throughout, so the viewport must stay.
const SingleWindowChange single_window_changes[] = {
    {"AnotherWindowHiddenLeavesWindowOneSingle",
     [] {
         window_one_at_the_left_top();
         c_setgwin(8, "2d");
         c_position_gwindow(8, 0.5, 1, 0.5, 0);
     },
     {{8, "invisible"}},
     true},
    {"WindowOneBecomingActiveIsSingle",
     [] {
         c_setgwin(1, "free");
         window_one_at_the_left_top();
     },
     {{1, "2d"}},
     true},
    {"WindowOneStaysSingle", window_one_at_the_left_top, {{5, "noborder"}, {1, "2d"}}, false},
};

class SetgwinViewport : public GraphicsWindow,
                        public ::testing::WithParamInterface<SingleWindowChange> {};

TEST_P(SetgwinViewport, FollowsTheSingleWindowAtOnce) {
    const SingleWindowChange& change = GetParam();
    change.place();
    // Moved on the device itself, after the windows are set up, so that the viewport differs from
    // window 1 and a later move can be told from no move.
    dev::machine().screen.set_viewport(0, 0, 639, 479);
    for (const auto& [window, keyword] : change.keywords) c_setgwin(window, keyword);
    EXPECT_EQ(current_viewport(),
              change.on_window_one ? rect_of(gwindows[1]) : (Rect{0, 0, 639, 479}));
}

// The test names come from the cases, and GoogleTest accepts only letters, digits and underscores
// there, hence names without spaces.
INSTANTIATE_TEST_SUITE_P(Changes, SetgwinViewport, ::testing::ValuesIn(single_window_changes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- c_get_border ------------------------------------------------------------

TEST_F(GraphicsWindow, GetBorderGivesDeviceEdgesOfGraphicsAndFramesOfTextWindows) {
    c_position_gwindow(6, 0.5, 1, 1, 0.5);
    int16_t left = 0, right = 0, top = 0, bottom = 0;
    c_get_border(6, GRAPHICS, &left, &right, &top, &bottom);
    EXPECT_EQ((Rect{left, top, right, bottom}), (Rect{320, 0, 639, 240}));
    c_get_border(0, TEXT, &left, &right, &top, &bottom);
    EXPECT_EQ((Rect{left, top, right, bottom}), (Rect{0, 427, 639, 479}));
    // Arguments are left, top, right and bottom in character cells. In row 1 there is no room
    // above the text, so the frame starts at pixel row 0.
    c_position_twindow(4, 2, 1, 11, 1);
    c_get_border(4, TEXT, &left, &right, &top, &bottom);
    EXPECT_EQ((Rect{left, top, right, bottom}), (Rect{0, 0, 95, 20}));
}

// A window number and mode that a function refuses, with its message.
struct WindowModeError {
    int16_t window, mode;
    const char* message;
};

TEST_F(GraphicsWindow, GetBorderErrorsLeaveTheResults) {
    const WindowModeError cases[] = {
        {16, GRAPHICS, "c_get_border:  graphics window 16 out of range 0 - 16.\n"},
        {-1, TEXT, "c_get_border:  text window -1 out of range 0 - 16.\n"},
        {2, 3,
         "c_get_border:  mode 3 should be either Manifest Constant GRAPHICS (0) or TEXT (4).\n"},
    };
    for (const WindowModeError& c : cases) {
        // Four different values, so that a result written before the check, or one written to the
        // wrong place, would be noticed.
        int16_t left = 11, right = 12, top = 13, bottom = 14;
        answer_errors();
        c_get_border(c.window, c.mode, &left, &right, &top, &bottom);
        EXPECT_STREQ(error_text, c.message);
        EXPECT_EQ((Rect{left, top, right, bottom}), (Rect{11, 13, 12, 14}));
    }
}

// ---- c_clear_window ----------------------------------------------------------

TEST_F(GraphicsWindow, ClearingTheSingleWindowFillsItsRectangleEdgesIncluded) {
    c_setgwin(1, "border");
    c_position_gwindow(1, 0.25, 0.75, 0.75, 0.25);
    gwindows[1].fill_color = 3;
    const Rect r = rect_of(gwindows[1]);
    // Columns 160 to 479 and rows 120 to 359, both ends included, give 320 * 240 pixels. The same
    // count over the whole screen proves that nothing outside was filled, and that the border was
    // not drawn again on top.
    const int area = (r.right - r.left + 1) * (r.bottom - r.top + 1);
    const int32_t background = dev::machine().screen.get_bk_color();
    c_clear_window(1, GRAPHICS);
    EXPECT_EQ(count_colour(r.left, r.top, r.right, r.bottom, 3), area);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 3), area);
    EXPECT_EQ(dev::machine().screen.get_bk_color(), background);
    EXPECT_EQ(current_viewport(), r);
}

TEST_F(GraphicsWindow, ClearingWithoutFillColourUsesColourZero) {
    c_setgwin(1, "border");  // a border over the whole screen
    c_clear_window(1, GRAPHICS);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 0), 640 * 480);
}

TEST_F(GraphicsWindow, ClearingAnotherWindowEndsOnTheSingleWindow) {
    c_position_gwindow(1, 0, 0.5, 1, 0.5);
    // Window 3 is invisible and is cleared all the same. Its rectangle starts at (320, 240), the
    // corner pixel it shares with window 1.
    c_position_gwindow(3, 0.5, 1, 0.5, 0);
    gwindows[3].fill_color = 6;
    current_color = 2;
    c_clear_window(3, GRAPHICS);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 6), 320 * 240);
    EXPECT_EQ(pixel(320, 240), 6);
    // The drawing colour on the device has to agree with current_color again after the fill in
    // colour 6.
    EXPECT_EQ(dev::machine().screen.get_color(), 2);
    EXPECT_EQ(current_viewport(), rect_of(gwindows[1]));
}

// Window 0 is never "the single window", also while single_gwindow is 0.
TEST_F(GraphicsWindow, ClearingWindowZeroWithSeveralActiveClearsTheScreen) {
    c_position_gwindow(1, 0, 0.5, 1, 0.5);
    c_setgwin(8, "2d");
    c_position_gwindow(8, 0.5, 1, 0.5, 0);
    // Left on a quarter of the screen on purpose: a clear that took the current viewport for
    // window 0's would fill just 320 * 240 pixels.
    dev::machine().screen.set_viewport(320, 240, 639, 479);
    gwindows[0].fill_color = 5;
    c_clear_window(0, GRAPHICS);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 5), 640 * 480);
}

TEST_F(GraphicsWindow, ClearingTheSingleWindowAfterAHiddenTextWindowClearsTheScreen) {
    c_position_gwindow(1, 0.25, 0.75, 0.75, 0.25);
    c_position_twindow(3, 10, 5, 20, 8);
    c_set_twindow(3, 1, 0);
    c_set_twindow(3, 0, 0);  // leaves the viewport on the whole screen
    gwindows[1].fill_color = 2;
    // The single window is cleared through the viewport as it stands. Hiding the text window has
    // left that on the whole screen, so all 640 * 480 pixels are filled and the viewport remains
    // there.
    c_clear_window(1, GRAPHICS);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 2), 640 * 480);
    EXPECT_EQ(current_viewport(), (Rect{0, 0, 639, 479}));
}

TEST_F(GraphicsWindow, ClearingATextWindowFillsItsFrameAndDrawsItsBorder) {
    c_position_gwindow(1, 0.25, 0.75, 0.75, 0.25);
    c_position_twindow(3, 10, 5, 20, 8);
    // Moves the cursor away from row 1, column 1, so that its return by the clear can be seen.
    c_set_tposition(3, 5, 3);
    const TWINDOW& t = twindows[3];
    const int width = t.frame_right - t.frame_left + 1, height = t.frame_bottom - t.frame_top + 1;
    current_color = 7;
    c_clear_window(3, TEXT);
    // The fill is what remains inside the border: three columns less on the left and right and two
    // rows less at the top and bottom, so width - 6 by height - 4. The rest of the frame is border
    // colour.
    EXPECT_EQ(count_colour(t.frame_left, t.frame_top, t.frame_right, t.frame_bottom, 9),
              (width - 6) * (height - 4));
    EXPECT_EQ(count_colour(t.frame_left, t.frame_top, t.frame_right, t.frame_bottom, 1),
              width * height - (width - 6) * (height - 4));
    // Left and right edges three pixels wide, top and bottom two high.
    const int mid_y = (t.frame_top + t.frame_bottom) / 2,
              mid_x = (t.frame_left + t.frame_right) / 2;
    EXPECT_EQ(pixel(t.frame_left + 2, mid_y), 1);
    EXPECT_EQ(pixel(t.frame_left + 3, mid_y), 9);
    EXPECT_EQ(pixel(t.frame_right - 2, mid_y), 1);
    EXPECT_EQ(pixel(mid_x, t.frame_top + 1), 1);
    EXPECT_EQ(pixel(mid_x, t.frame_top + 2), 9);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 9), (width - 6) * (height - 4));
    EXPECT_EQ(current_twindow, 3);
    EXPECT_EQ(t.cursor_row, 1);
    EXPECT_EQ(t.cursor_column, 1);
    EXPECT_EQ(dev::machine().screen.get_color(), 7);
    // Clearing the text window works outside window 1, so the viewport has to be put back on the
    // single graphics window for later drawing.
    EXPECT_EQ(current_viewport(), rect_of(gwindows[1]));
}

TEST_F(GraphicsWindow, ClearingATextWindowWithoutBorderOrFillColour) {
    c_position_twindow(3, 10, 5, 20, 8);
    const TWINDOW& t = twindows[3];
    // Either setting alone suppresses the border: first a colour of -1, further down a border flag
    // of 0 with a valid colour. The fill then reaches the outer edge of the frame.
    twindows[3].border_color = -1;
    twindows[3].fill_color = 11;
    c_clear_window(3, TEXT);
    const int area = (t.frame_right - t.frame_left + 1) * (t.frame_bottom - t.frame_top + 1);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 11), area);
    twindows[3].border = 0;
    twindows[3].border_color = 1;
    twindows[3].fill_color = -1;
    c_clear_window(3, TEXT);
    // A fill colour of -1 means colour 0. The whole screen is counted, so every pixel of colour 11
    // from the first clear must be gone too.
    EXPECT_EQ(count_colour(0, 0, 639, 479, 0), 640 * 480);
}

TEST_F(GraphicsWindow, ClearWindowErrorsChangeNothing) {
    const WindowModeError cases[] = {
        {16, GRAPHICS, "c_clear_window:  graphics window 16 out of range 0 - 16.\n"},
        {-2, TEXT, "c_clear_window:  text window -2 out of range 0 - 16.\n"},
        {1, 2,
         "c_clear_window:  mode 2 should be either Manifest Constant GRAPHICS (0) or TEXT (4).\n"},
    };
    // A visible fill colour for window 1, which the last case names with a bad mode: if it were
    // cleared after all, the snapshots would differ.
    gwindows[1].fill_color = 4;
    for (const WindowModeError& c : cases) {
        const auto before = snapshot();
        answer_errors();
        c_clear_window(c.window, c.mode);
        EXPECT_STREQ(error_text, c.message);
        EXPECT_EQ(count_differences(before, snapshot()), 0);
    }
}

// ---- c_draw_borders ----------------------------------------------------------

TEST_F(GraphicsWindow, DrawBordersVisitsEveryActiveBorderedWindow) {
    c_position_gwindow(1, 0.25, 0.75, 0.75, 0.25);
    c_setgwin(1, "noborder");
    c_position_gwindow(2, 0, 0.25, 0.25, 0);  // invisible
    gwindows[0].border_color = 4;
    // The argument -1 stands for all windows. Window 1 is skipped for its border flag and window 2
    // for being invisible, which leaves the outline of window 0 around the screen.
    c_draw_borders(-1);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 4), 2 * 640 + 2 * 478);  // window 0 only
    EXPECT_EQ(current_color, 4);
    EXPECT_EQ(dev::machine().screen.get_color(), 4);
    EXPECT_EQ(current_viewport(), rect_of(gwindows[1]));
}

// The colour is set only when current_color differs from the border's: a
// colour set on the device directly, behind current_color's back, is used.
TEST_F(GraphicsWindow, DrawBordersSetsTheColourOnlyWhenItDiffers) {
    gwindows[0].border_color = 4;
    current_color = 4;
    dev::machine().screen.set_color(9);
    c_draw_borders(0);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 4), 0);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 9), 2 * 640 + 2 * 478);
    EXPECT_EQ(dev::machine().screen.get_color(), 9);
    // Now current_color differs from the border's 4, so the colour is set on the device and the
    // same outline is drawn over in 4.
    current_color = 2;
    c_draw_borders(0);
    EXPECT_EQ(count_colour(0, 0, 639, 479, 4), 2 * 640 + 2 * 478);
    EXPECT_EQ(current_color, 4);
}

TEST_F(GraphicsWindow, DrawBordersOfOneWindowAndOfNoWindow) {
    c_setgwin(8, "2d");
    c_position_gwindow(8, 0.5, 1, 0.5, 0);
    // Changed after the placement has drawn the border in its former colour, so that colour 13 can
    // come only from c_draw_borders.
    gwindows[8].border_color = 13;
    const auto before = snapshot();
    // A number outside the table is passed over without a message; no input was queued to answer
    // one.
    c_draw_borders(99);  // no such window: nothing drawn
    EXPECT_EQ(count_differences(before, snapshot()), 0);
    c_draw_borders(8);
    // The upper left corner of window 8: half of 639 and of 479, rounded, is column 320 and row
    // 240.
    EXPECT_EQ(pixel(320, 240), 13);
    EXPECT_EQ(pixel(0, 0), 0);  // window 0's border is not drawn
    // Several active windows: the viewport stays on the whole screen.
    EXPECT_EQ(current_viewport(), (Rect{0, 0, 639, 479}));
}

}  // namespace
