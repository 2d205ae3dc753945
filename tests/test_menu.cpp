// The menu driver over scripted pointer input: a two-item menu bar whose
// handlers run drop-downs in text window 8, like the editor's; and the
// text-window lookup under the pointer.

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using dev::Step;
using test_support::screen_text;
using test_support::ScreenTest;
using test_support::snapshot;

// ---- the menus -------------------------------------------------------------------

std::vector<int16_t> inner_results;  // what each drop-down returned, in order
int16_t wipe_result = 0;             // what the wiping handler returns

int16_t alpha_handler();
int16_t beta_handler();
int16_t wiping_handler();

constexpr MENU_ITEM menu_end{MENU_END, 0, nullptr, 0, 0, 0, 0, 0, 0, nullptr};

const MENU_ITEM alpha_menu[] = {
    {8, 1, "one", NO_CHILD, 1, 1, 1, 1, 1, alpha_handler},
    {8, 2, "two", NO_CHILD, 1, 1, 1, 1, 1, alpha_handler},
    {8, 3, "three", NO_CHILD, 1, 1, 1, 1, 1, alpha_handler},
    menu_end,
};

const MENU_ITEM beta_menu[] = {
    {8, 1, "first", NO_CHILD, 1, 1, 1, 1, 1, beta_handler},
    {8, 2, "second", NO_CHILD, 1, 1, 1, 1, 1, beta_handler},
    menu_end,
};

// Window 2 holds ALPHA (its drop-down keeps the screen only after a choice),
// window 3 holds BETA (its drop-down always keeps the screen).
const MENU_ITEM bar_menu[] = {
    {2, 1, "ALPHA", 8, 3, 2, 3, 13, 6, alpha_handler},
    {3, 1, "BETA", 8, 1, 12, 3, 21, 5, beta_handler},
    menu_end,
};

const MENU_ITEM leaf_menu[] = {
    {2, 1, "ALPHA", NO_CHILD, 1, 1, 1, 1, 1, nullptr},
    menu_end,
};

int16_t alpha_handler() {
    inner_results.push_back(c_menu(alpha_menu));
    return inner_results.back();
}

int16_t beta_handler() {
    inner_results.push_back(c_menu(beta_menu));
    return inner_results.back();
}

// Reopens the menu-bar windows, which wipes their labels, and returns at once.
int16_t wiping_handler() {
    c_set_twindow(2, 1, 0);
    c_set_twindow(3, 1, 0);
    return wipe_result;
}

// Pointer places (window frames: 2 x 0..95, 3 x 80..175, both y 0..20;
// ALPHA's drop-down x 0..111, y 27..100 with rows 1 to 3 at y 33..80).
const Step on_alpha = Step::move(40, 8);
const Step on_beta = Step::move(140, 8);
const Step alpha_one = Step::move(40, 40);
const Step alpha_two = Step::move(40, 56);
const Step beta_first = Step::move(140, 40);
const Step drawing_area = Step::move(300, 300);

class MenuTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        inner_results.clear();
        paint_background();
        c_position_twindow(2, 2, 1, 11, 1);
        c_set_twindow(2, 1, 0);
        c_position_twindow(3, 12, 1, 21, 1);
        c_set_twindow(3, 1, 0);
    }

    // A chequer of colours 5 and 6 where the drop-downs open.
    static void paint_background() {
        dev::Raster& s = dev::machine().screen;
        for (int16_t y = 22; y < 200; ++y) {
            s.set_color(static_cast<int16_t>(5 + y % 2));
            s.move_to(0, y);
            s.line_to(300, y);
        }
    }

    // One menu poll per event: c_get_tlocation takes a first reading (the
    // idle step) and returns at the first change (the event).
    void polls(std::initializer_list<Step> events) {
        for (const Step& e : events) scripted->add({Step::idle(), e});
    }

    // Leaves the outer menu after a drop-down has closed under the pointer:
    // into the drawing area (button just released there: no code acts),
    // a move that unhighlights (320), then a click there returns 0 (288).
    void leave_outer_menu() {
        polls({drawing_area, Step::move(310, 300), Step::press(), Step::release()});
    }

    static bool label_shows(int column, const char* label, int colour) {
        return screen_text(1, column, static_cast<int>(std::strlen(label)), colour) == label;
    }
};

// Pressing on a menu-bar item opens its drop-down at once (51); releasing
// there without moving keeps it open (140); a press and release on an
// entry chooses it (51, then 99 returns 801).
TEST_F(MenuTest, PressOpensReleaseKeepsOpenThenClickChooses) {
    polls({on_alpha, Step::press(), Step::release(), alpha_one, Step::press(), Step::release()});
    leave_outer_menu();
    EXPECT_EQ(c_menu(bar_menu), 0);
    EXPECT_EQ(inner_results, (std::vector<int16_t>{801}));
    EXPECT_EQ(scripted->steps_left(), 0u);
}

// Dragging down onto an entry selects it as the pointer enters its row
// (147); the release there returns its value (99).
TEST_F(MenuTest, DragDownOntoAnEntryAndRelease) {
    const auto before = snapshot();
    polls({on_alpha, Step::press(), Step::move(40, 12), Step::move(40, 24), alpha_two,
           Step::release()});
    leave_outer_menu();
    EXPECT_EQ(c_menu(bar_menu), 0);
    EXPECT_EQ(inner_results, (std::vector<int16_t>{802}));
    EXPECT_EQ(menu_parent_window, -2);
    EXPECT_EQ(menu_parent_row, -2);
    // The drop-down (mode 3, a choice made) put the screen back; the labels
    // are in their own colour again.
    for (int y = 22; y < 200; ++y)
        for (int x = 0; x <= 300; ++x)
            ASSERT_EQ(test_support::pixel(x, y), before[static_cast<size_t>(y) * 640 + x])
                << x << "," << y;
    EXPECT_TRUE(label_shows(2, "ALPHA", 15));
}

// Dragging across the menu bar to the other item: the drop-down returns 0
// at the first further move within that item (80 with an entry
// highlighted, 16 without), and the outer menu moves the highlight to the
// other item and opens its drop-down (211).
class MenuDragAcross : public MenuTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MenuDragAcross, ClosesOneDropDownAndOpensTheOther) {
    const bool entry_highlighted = GetParam();
    polls({on_alpha, Step::press(), Step::move(40, 12)});
    if (entry_highlighted) polls({alpha_two});
    polls({on_beta, Step::move(145, 8)});  // ALPHA's drop-down returns 0
    polls({Step::move(150, 8)});           // 211: BETA selected, its drop-down runs
    polls({Step::release(), beta_first, Step::press(), Step::release()});
    leave_outer_menu();
    EXPECT_EQ(c_menu(bar_menu), 0);
    EXPECT_EQ(inner_results, (std::vector<int16_t>{0, 801}));
    EXPECT_TRUE(label_shows(2, "ALPHA", 15));
    EXPECT_TRUE(label_shows(12, "BETA", 15));
    EXPECT_EQ(scripted->steps_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Highlight, MenuDragAcross, ::testing::Bool());

// ---- input that arrives all at once --------------------------------------------

// The steps as one poll, as a desktop host delivers events that came
// between two polls.
void add_in_one_poll(dev::ScriptedHost& host, std::initializer_list<Step> steps) {
    host.add(Step::batch(static_cast<int16_t>(steps.size())));
    host.add(steps);
}

// A click that reaches the menu in one poll still chooses: the press opens
// the drop-down, the release waits for the drop-down's first look, and a
// click on an entry in one poll returns it.
TEST_F(MenuTest, ClicksInOnePollChoose) {
    add_in_one_poll(*scripted, {on_alpha, Step::press(), Step::release()});
    add_in_one_poll(*scripted, {alpha_two, Step::press(), Step::release()});
    leave_outer_menu();
    EXPECT_EQ(c_menu(bar_menu), 0);
    EXPECT_EQ(inner_results, (std::vector<int16_t>{802}));
    EXPECT_EQ(scripted->steps_left(), 0u);
}

TEST_F(MenuTest, LeafClickedInOnePollIsReturned) {
    add_in_one_poll(*scripted, {on_alpha, Step::press(), Step::release()});
    EXPECT_EQ(c_menu(leaf_menu), 201);
    EXPECT_EQ(scripted->steps_left(), 0u);
}

// A quick glide: the moves down the drop-down and the release in one poll.
// The moves are seen with the button held (the entry is selected), then the
// release on it, which the drawing of the highlight must not swallow.
TEST_F(MenuTest, GlideAndReleaseInOnePollChoose) {
    polls({on_alpha, Step::press()});
    add_in_one_poll(*scripted, {Step::move(40, 12), Step::move(40, 24), Step::move(40, 40),
                                alpha_two, Step::release()});
    leave_outer_menu();
    EXPECT_EQ(c_menu(bar_menu), 0);
    EXPECT_EQ(inner_results, (std::vector<int16_t>{802}));
    EXPECT_EQ(scripted->steps_left(), 0u);
}

// A press and release in the drawing area leaves a menu with nothing
// highlighted at the release (288); no handler runs.
TEST_F(MenuTest, ClickInTheDrawingAreaReturnsZero) {
    polls({drawing_area, Step::press(), Step::release()});
    EXPECT_EQ(c_menu(bar_menu), 0);
    EXPECT_TRUE(inner_results.empty());
    EXPECT_EQ(scripted->steps_left(), 0u);
}

// With the button up, moving onto items (131) and a right-button press
// highlight nothing; the menu keeps waiting (the script runs out).
TEST_F(MenuTest, MovingWithTheButtonUpHighlightsNothing) {
    polls({on_alpha, on_beta, Step::move(40, 10), Step::press(MOUSE_RIGHT)});
    EXPECT_THROW(c_menu(bar_menu), dev::ScriptExhausted);
    EXPECT_TRUE(inner_results.empty());
    EXPECT_TRUE(label_shows(2, "ALPHA", 15));
    EXPECT_TRUE(label_shows(12, "BETA", 15));
    EXPECT_EQ(test_support::count_colour(0, 0, 175, 20, 12), 0);
}

// A handler that reopened the menu-bar windows wiped the labels; the
// highlighted item's label comes back when it is unhighlighted, and the
// handler's value is returned by the release on the same item (99).
TEST_F(MenuTest, LabelComesBackAfterAHandlerWipedIt) {
    const MENU_ITEM wiping_bar[] = {
        {2, 1, "ALPHA", 8, 3, 2, 3, 13, 6, wiping_handler},
        {3, 1, "BETA", 8, 3, 12, 3, 21, 5, wiping_handler},
        menu_end,
    };
    wipe_result = 7;
    polls({on_alpha, Step::press(), Step::release()});
    EXPECT_EQ(c_menu(wiping_bar), 7);
    EXPECT_TRUE(label_shows(2, "ALPHA", 15));
    EXPECT_FALSE(label_shows(12, "BETA", 15)) << "rewritten only when the menu starts again";
}

struct ChildCase {
    int16_t mode, handler_result;
    bool screen_put_back;
};

class MenuChildModes : public MenuTest, public ::testing::WithParamInterface<ChildCase> {};

// Mode 1 always puts the screen behind the child back, mode 3 only after a
// handler result above 0; any other mode never keeps it.
TEST_P(MenuChildModes, ChildWindowIsClosedByMode) {
    const ChildCase& c = GetParam();
    const MENU_ITEM table[] = {
        {2, 1, "ALPHA", 8, c.mode, 2, 3, 13, 6, wiping_handler},
        menu_end,
    };
    wipe_result = c.handler_result;
    polls({on_alpha, Step::press(), Step::release()});
    EXPECT_EQ(c_menu(table), c.handler_result);
    const int under_child = test_support::count_colour(0, 27, 111, 100, 5) +
                            test_support::count_colour(0, 27, 111, 100, 6);
    EXPECT_EQ(under_child == 112 * 74, c.screen_put_back) << under_child;
    EXPECT_EQ(twindows[8].hidden, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, MenuChildModes,
                         ::testing::Values(ChildCase{1, 0, true}, ChildCase{1, 4, true},
                                           ChildCase{3, 4, true}, ChildCase{3, 0, false},
                                           ChildCase{3, -1, false}, ChildCase{0, 4, false}));

struct HighlightCase {
    int16_t text, fill, highlight;
};

class MenuHighlight : public MenuTest, public ::testing::WithParamInterface<HighlightCase> {};

// 12, unless the window uses 4 or 12; then 9, unless it uses 1 or 9; then 14.
TEST_P(MenuHighlight, ColourAvoidsTheWindowsOwnColours) {
    const HighlightCase& c = GetParam();
    twindows[2].text_color = c.text;
    twindows[2].fill_color = c.fill;
    polls({on_alpha, Step::press()});
    EXPECT_THROW(c_menu(leaf_menu), dev::ScriptExhausted);
    EXPECT_TRUE(label_shows(2, "ALPHA", c.highlight));
    EXPECT_EQ(twindows[2].text_color, c.text) << "the window keeps its own colour";
    EXPECT_EQ(current_twindow, NO_TWINDOW);
}

INSTANTIATE_TEST_SUITE_P(Colours, MenuHighlight,
                         ::testing::Values(HighlightCase{15, 9, 12}, HighlightCase{15, 1, 12},
                                           HighlightCase{14, 0, 12}, HighlightCase{12, 0, 9},
                                           HighlightCase{15, 4, 9}, HighlightCase{12, 9, 14},
                                           HighlightCase{1, 12, 14}, HighlightCase{9, 4, 14}));

// A leaf stays highlighted after the press and is chosen by the release on
// it: window x 100 + row.
TEST_F(MenuTest, LeafReturnsWindowTimesHundredPlusRow) {
    polls({on_alpha, Step::press(), Step::release()});
    EXPECT_EQ(c_menu(leaf_menu), 201);
    EXPECT_TRUE(label_shows(2, "ALPHA", 15));
}

// Dragging over the drop-down moves the highlight from entry to entry
// (211), off the entries it goes (209), and back on an entry it returns
// (147); the release chooses the entry under the pointer.
TEST_F(MenuTest, DraggingOverTheDropDownMovesTheHighlight) {
    polls({on_alpha, Step::press(), Step::move(40, 12), alpha_one, alpha_two, Step::move(40, 88),
           alpha_two, Step::release()});
    leave_outer_menu();
    EXPECT_EQ(c_menu(bar_menu), 0);
    EXPECT_EQ(inner_results, (std::vector<int16_t>{802}));
}

// ---- fingers beside the entries ------------------------------------------------

// A touch screen's button change (the web page's fingers) carries BUTTON_TOUCH.
const Step touch_press{Step::PRESS, MOUSE_LEFT, dev::BUTTON_TOUCH};
const Step touch_release{Step::RELEASE, MOUSE_LEFT, dev::BUTTON_TOUCH};

// A bar of three leaves on the first text row, with a bare gap between the
// first two and a window that is no entry (a title) between the last two,
// and a drop-down of three leaves in window 8 below. Frames: ONE (window 2)
// x 24..119, TWO (3) x 144..239, the title (12) x 240..335, THREE (4)
// x 344..439, all y 0..20; the drop-down x 24..119, y 43..100, its rows at
// y 49..64, 65..80 and 81..96.
const MENU_ITEM touch_menu[] = {
    {2, 1, "ONE", NO_CHILD, 1, 1, 1, 1, 1, nullptr},
    {3, 1, "TWO", NO_CHILD, 1, 1, 1, 1, 1, nullptr},
    {4, 1, "THREE", NO_CHILD, 1, 1, 1, 1, 1, nullptr},
    {8, 1, "up", NO_CHILD, 1, 1, 1, 1, 1, nullptr},
    {8, 2, "middle", NO_CHILD, 1, 1, 1, 1, 1, nullptr},
    {8, 3, "down", NO_CHILD, 1, 1, 1, 1, 1, nullptr},
    menu_end,
};

class TouchMenuTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        for (auto [w, left, right] :
             {std::array<int16_t, 3>{2, 5, 14}, {3, 20, 29}, {12, 32, 41}, {4, 45, 54}}) {
            c_position_twindow(w, left, 1, right, 1);
            c_set_twindow(w, 1, 0);
        }
        c_position_twindow(8, 5, 4, 14, 6);
        c_set_twindow(8, 1, 0);
    }

    // A click where the pointer went, by a finger or by the mouse; the menu
    // returns at the release with the chosen entry or 0.
    int16_t click(int16_t x, int16_t y, bool finger) {
        polls({Step::move(x, y), finger ? touch_press : Step::press(),
               finger ? touch_release : Step::release()});
        return c_menu(touch_menu);
    }
};

struct LandingCase {
    const char* where;
    int16_t x, y;
    int16_t by_finger, by_mouse;  // what the menu returns
};

// The mouse chooses only what it is on; a finger beside the entries of a
// row, up to a cell past the outermost, chooses the nearest of that row.
const LandingCase landing_cases[] = {
    {"OnTheFirstEntry", 60, 8, 201, 201},           {"LeftOfTheFirstWithinACell", 17, 8, 201, 0},
    {"LeftOfTheFirstPastACell", 15, 8, 0, 0},       {"BareGapNearerTheFirst", 125, 8, 201, 0},
    {"BareGapNearerTheSecond", 140, 8, 301, 0},     {"TitleNearerTheSecond", 270, 8, 301, 0},
    {"TitleNearerTheThird", 320, 8, 401, 0},        {"RightOfTheLastWithinACell", 447, 8, 401, 0},
    {"RightOfTheLastPastACell", 448, 8, 0, 0},      {"BelowTheBar", 60, 30, 0, 0},
    {"DropDownRowPastItsLabel", 110, 72, 802, 802}, {"JustBesideTheDropDownRow", 126, 88, 803, 0},
    {"FarBesideTheDropDown", 200, 72, 0, 0},        {"DropDownBorderAboveItsRows", 60, 45, 0, 0},
};

class TouchLanding : public TouchMenuTest, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(TouchLanding, FingerTakesTheNearestEntryOfItsRowMouseOnlyItsOwn) {
    const LandingCase& c = GetParam();
    EXPECT_EQ(click(c.x, c.y, true), c.by_finger) << "by finger";
    EXPECT_EQ(scripted->steps_left(), 0u);
    EXPECT_EQ(click(c.x, c.y, false), c.by_mouse) << "by mouse, after the finger";
    EXPECT_EQ(scripted->steps_left(), 0u);
    EXPECT_TRUE(label_shows(5, "ONE", 15));
    EXPECT_TRUE(label_shows(20, "TWO", 15));
}

INSTANTIATE_TEST_SUITE_P(Places, TouchLanding, ::testing::ValuesIn(landing_cases),
                         [](const auto& info) { return std::string(info.param.where); });

// A mouse click on a gap straight after a finger's choice is the mouse's:
// the mark goes with the next button change.
TEST_F(TouchMenuTest, MouseAfterAFingerHitsExactly) {
    EXPECT_EQ(click(140, 8, true), 301);
    EXPECT_EQ(click(125, 8, false), 0);
    EXPECT_EQ(click(125, 8, true), 201);
}

// A finger pressed on an entry and dragged along the bar moves the
// highlight to the nearest entry of the gap it is in (211) and chooses it
// at the lift (99); the mouse dragged there leaves the bar with nothing (352).
TEST_F(TouchMenuTest, FingerDraggedIntoAGapChoosesTheNearestThere) {
    polls({Step::move(60, 8), touch_press, Step::move(100, 8), Step::move(140, 8)});
    polls({touch_release});
    EXPECT_EQ(c_menu(touch_menu), 301);
    EXPECT_TRUE(label_shows(5, "ONE", 15)) << "the first entry unhighlighted";
    polls({Step::move(60, 8), Step::press(), Step::move(100, 8), Step::move(140, 8),
           Step::release()});
    EXPECT_EQ(c_menu(touch_menu), 0);
    EXPECT_EQ(scripted->steps_left(), 0u);
}

// A finger's tap just past the end of the bar opens the last item's
// drop-down, which stays open after the lift; a tap just beside one of its
// rows chooses that entry (BETA's drop-down: x 80..175, "second" at y
// 49..64). The mouse's click at the same place leaves the menu (288).
TEST_F(MenuTest, FingerTapBesideAnItemOpensItsDropDown) {
    polls({Step::move(180, 8), touch_press, touch_release});
    polls({Step::move(180, 56), touch_press, touch_release});
    leave_outer_menu();
    EXPECT_EQ(c_menu(bar_menu), 0);
    EXPECT_EQ(inner_results, (std::vector<int16_t>{802}));
    EXPECT_EQ(scripted->steps_left(), 0u);

    polls({Step::move(180, 8), Step::press(), Step::release()});
    EXPECT_EQ(c_menu(bar_menu), 0);
    EXPECT_EQ(inner_results, (std::vector<int16_t>{802}));
}

// Where two entries' frames overlap (x 80..95), a finger takes the entry
// the mouse takes there, the higher window's, not the first of the row.
TEST_F(MenuTest, FingerOnOverlappingFramesTakesTheMousesEntry) {
    const MENU_ITEM leaves[] = {
        {2, 1, "ALPHA", NO_CHILD, 1, 1, 1, 1, 1, nullptr},
        {3, 1, "BETA", NO_CHILD, 1, 1, 1, 1, 1, nullptr},
        menu_end,
    };
    polls({Step::move(88, 8), Step::press(), Step::release()});
    EXPECT_EQ(c_menu(leaves), 301);
    polls({Step::move(88, 8), touch_press, touch_release});
    EXPECT_EQ(c_menu(leaves), 301);
    EXPECT_EQ(scripted->steps_left(), 0u);
}

// Hovering is never a finger's: after a finger's choice in BETA's
// drop-down, BETA stays highlighted in the bar while the pointer moves
// with no button onto a window beside it that holds no item (192 polls on;
// taken as on BETA, the move would unhighlight it, 195).
TEST_F(MenuTest, HoveringBesideAnItemAfterAFingerHitsExactly) {
    c_position_twindow(12, 23, 1, 30, 1);  // a title, x 176..247
    c_set_twindow(12, 1, 0);
    polls({Step::move(180, 8), touch_press, touch_release});
    polls({Step::move(180, 56), touch_press, touch_release});
    polls({drawing_area, Step::move(178, 8), Step::move(182, 8)});
    EXPECT_THROW(c_menu(bar_menu), dev::ScriptExhausted);
    EXPECT_EQ(inner_results, (std::vector<int16_t>{802}));
    EXPECT_TRUE(label_shows(12, "BETA", 12));
}

// ---- c_get_tlocation ---------------------------------------------------------------

// Window 4 on row 2 (frame y 11..36) and window 5 on row 3 (frame y
// 27..52), both columns 10 to 20 (frame x 64..167); the error window shown.
class TlocationTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        for (auto [w, row] : {std::pair<int16_t, int16_t>{4, 2}, {5, 3}}) {
            c_position_twindow(w, 10, row, 20, row);
            c_set_twindow(w, 1, 0);
        }
        c_set_twindow(0, 1, 0);
    }
};

struct SpotCase {
    int16_t x, y, window, column, row;
};

class TlocationSpots : public TlocationTest, public ::testing::WithParamInterface<SpotCase> {};

TEST_P(TlocationSpots, ReportsTheWindowCellUnderThePointer) {
    const SpotCase& c = GetParam();
    scripted->add({Step::idle(), Step::move(c.x, c.y)});
    int16_t buttons = -1, column = -1, row = -1;
    const int visibility = dev::machine().mouse.visibility();
    EXPECT_EQ(c_get_tlocation(2, MOUSE_LEFT, &buttons, &column, &row), c.window);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(dev::machine().mouse.visibility(), visibility);
}

INSTANTIATE_TEST_SUITE_P(
    Spots, TlocationSpots,
    ::testing::Values(SpotCase{100, 20, 4, 4, 1},   // only window 4
                      SpotCase{100, 40, 5, 4, 1},   // inside both frames: 5 is higher
                      SpotCase{100, 30, 4, 4, 1},   // 5's frame above its first row: row 0
                      SpotCase{64, 20, 4, -1, 1},   // the frame's left edge: column not limited
                      SpotCase{100, 60, -1, 0, 0},  // no window
                      SpotCase{100, 460, -1, 0, 0}  // the error window is never reported
                      ));

TEST_F(TlocationTest, ARightButtonChangeAloneEndsTheWait) {
    scripted->add({Step::move(100, 20), Step::press(MOUSE_RIGHT)});
    dev::pump();  // the pointer is there before the wait begins
    int16_t buttons = 0, column = 0, row = 0;
    EXPECT_EQ(c_get_tlocation(2, MOUSE_LEFT, &buttons, &column, &row), 4);
    EXPECT_EQ(buttons, MOUSE_RIGHT);
    EXPECT_EQ(scripted->steps_left(), 0u);
}

// Mode 0 waits for a press of the button and reports where it was; mode 1
// the same for a release.
TEST_F(TlocationTest, PressAndReleaseModesReportTheirPosition) {
    scripted->add({Step::move(100, 40), Step::press(), Step::move(100, 20), Step::release(),
                   Step::move(300, 300)});
    int16_t buttons = 0, column = 0, row = 0;
    EXPECT_EQ(c_get_tlocation(0, MOUSE_LEFT, &buttons, &column, &row), 5);
    EXPECT_EQ(buttons, MOUSE_LEFT);
    EXPECT_EQ(scripted->steps_left(), 3u);
    EXPECT_EQ(c_get_tlocation(1, MOUSE_LEFT, &buttons, &column, &row), 4);
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(scripted->steps_left(), 1u);
}

}  // namespace
