// Text windows: frames, showing and hiding with the screen kept, failures,
// colour slots with their modifiers, the cursor and writing.

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <tuple>

#include "test_support.h"

// Allocation failure injection for the saved backgrounds, which are taken
// with new (std::nothrow) uint8_t[]. Other allocations go on as usual.
namespace {
// Read by the replaced operator below and switched through FailingAllocations, so that a test
// cannot leave it on for the next one.
bool fail_nothrow_arrays = false;
}

// Replaces the nothrow array form for the whole test program. The memory comes from the ordinary
// new[], so the usual delete[] can release it.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (fail_nothrow_arrays) return nullptr;
    try {
        // The ordinary form throws when memory runs out, and this function is noexcept, so the
        // exception has to become a null pointer here.
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using dev::Step;
using test_support::count_colour;
using test_support::pixel;
using test_support::screen_text;
using test_support::ScreenTest;
using test_support::snapshot;

// Lasts as long as its scope, so the flag is cleared even when a failed ASSERT leaves the test
// early. A copy would clear it when the first of the two is destroyed, hence no copying.
struct FailingAllocations {
    FailingAllocations() { fail_nothrow_arrays = true; }
    ~FailingAllocations() { fail_nothrow_arrays = false; }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

// Every pixel row has its own colour and every third column another, so a
// block put back one pixel off shows.
void paint_pattern() {
    dev::Raster& s = dev::machine().screen;
    // A window selected earlier may have left a smaller viewport, and the pattern has to reach
    // every edge of the screen.
    s.set_viewport(0, 0, static_cast<int16_t>(screen_width - 1),
                   static_cast<int16_t>(screen_height - 1));
    for (int16_t y = 0; y < screen_height; ++y) {
        s.set_color(static_cast<int16_t>(y % 16));
        s.move_to(0, y);
        s.line_to(static_cast<int16_t>(screen_width - 1), y);
    }
    for (int16_t x = 0; x < screen_width; x += 3) {
        // The 5 shifts the columns' colours against the rows': column 0 gets colour 5, column 3
        // gets 6, and column 33 wraps round to 0.
        s.set_color(static_cast<int16_t>((x / 3 + 5) % 16));
        s.move_to(x, 0);
        s.line_to(x, static_cast<int16_t>(screen_height - 1));
    }
}

// The tuple holds copies, so a record taken before an operation can be compared with the window
// after it. The background is compared as a pointer, not by the pixels it points to.
auto fields(const TWINDOW& t) {
    return std::tuple(t.hidden, t.saved, t.background, t.wrap, t.border, t.border_color,
                      t.fill_color, t.text_color, t.frame_top, t.frame_bottom, t.frame_left,
                      t.frame_right, t.left, t.right, t.top, t.bottom, t.cursor_row,
                      t.cursor_column);
}

// The order is border, fill, line; tests that spell out an expected tuple depend on it.
auto colours(const GWINDOW& g) { return std::tuple(g.border_color, g.fill_color, g.line_color); }

class TwindowTest : public ScreenTest {
protected:
    // Runs an operation that must report one error through the error
    // window; returns the message. The steps let c_wait_any_key end on a key.
    std::string reported(const std::function<void()>& operation) {
        // An old message must not pass for a new one when the operation reports nothing.
        error_text[0] = '\0';
        // The key has to be queued before the operation runs, because the error window waits for
        // it inside the call. Steps still left afterwards mean that nothing waited.
        scripted->add({Step::idle(2), Step::key(' ')});
        operation();
        EXPECT_EQ(scripted->steps_left(), 0u) << "no error was reported";
        return error_text;
    }

    void place_and_show(int16_t window, int16_t left, int16_t top, int16_t right, int16_t bottom,
                        int16_t preserve) {
        c_position_twindow(window, left, top, right, bottom);
        c_set_twindow(window, 1, preserve);
    }
};

// ---- frames ------------------------------------------------------------------------

struct FrameCase {
    // Text corners are cells counted from 1 and include the last one; the frame is in pixels
    // counted from 0, its last pixel included too.
    int16_t left, top, right, bottom;
    int16_t frame_left, frame_top, frame_right, frame_bottom;
};

class TwindowFrames : public TwindowTest, public ::testing::WithParamInterface<FrameCase> {};

// 640 x 480, cells of 8 x 16, a third of a cell is 5 pixels.
TEST_P(TwindowFrames, PlacingComputesTheFrame) {
    // The corners may come reversed, so the stored ones are compared with the smaller and larger
    // of each pair.
    const FrameCase& c = GetParam();
    const auto screen_before = snapshot();
    c_position_twindow(5, c.left, c.top, c.right, c.bottom);
    const TWINDOW& t = twindows[5];
    EXPECT_EQ(t.left, std::min(c.left, c.right));
    EXPECT_EQ(t.right, std::max(c.left, c.right));
    EXPECT_EQ(t.top, std::min(c.top, c.bottom));
    EXPECT_EQ(t.bottom, std::max(c.top, c.bottom));
    EXPECT_EQ(t.frame_left, c.frame_left);
    EXPECT_EQ(t.frame_top, c.frame_top);
    EXPECT_EQ(t.frame_right, c.frame_right);
    EXPECT_EQ(t.frame_bottom, c.frame_bottom);
    EXPECT_EQ(snapshot(), screen_before) << "placing draws nothing";
}

// Rows 3 to 3 cover pixels 32 to 47, and 5 more on each side give 27 to 52. At the top and bottom
// the frame is cut to the screen: row 1 gives 0, not -5. Sideways it is not cut: columns 1 to 80
// give -8 to 647. Three or more columns gain 8 pixels on each side, so columns 5 to 7, pixels 32
// to 55, give 24 to 63.
INSTANTIATE_TEST_SUITE_P(
    Placements, TwindowFrames,
    ::testing::Values(FrameCase{2, 1, 11, 1, 0, 0, 95, 20},        // a menu button
                      FrameCase{2, 28, 79, 30, 0, 427, 639, 479},  // the error window
                      FrameCase{11, 1, 2, 1, 0, 0, 95, 20},        // corners reversed
                      FrameCase{5, 3, 5, 3, 32, 27, 39, 52},       // one column: one cell
                      FrameCase{5, 3, 6, 3, 24, 27, 47, 52},       // two: widened left only
                      FrameCase{5, 3, 7, 3, 24, 27, 63, 52},       // three: one more each side
                      FrameCase{1, 1, 80, 30, -8, 0, 647, 479}));  // past both screen edges

TEST_F(TwindowTest, BadPlacementIsReportedWithOrderedCornersAndChangesNothing) {
    // The three calls go past the last column (81), before the first (0) and past the last row
    // (31). The first also gives its corners reversed, and the message shows them put in order.
    const auto before = fields(twindows[5]);
    EXPECT_EQ(reported([] { c_position_twindow(5, 81, 5, 3, 2); }),
              "c_postwin: illegal text borders 3 2 81 5\n");
    EXPECT_EQ(reported([] { c_position_twindow(5, 0, 1, 5, 1); }),
              "c_postwin: illegal text borders 0 1 5 1\n");
    EXPECT_EQ(reported([] { c_position_twindow(5, 1, 1, 5, 31); }),
              "c_postwin: illegal text borders 1 1 5 31\n");
    EXPECT_EQ(fields(twindows[5]), before);
}

// ---- failures ------------------------------------------------------------------------

struct FailureCase {
    // Becomes the test's name, so it must differ from case to case once its spaces are
    // underscores.
    const char* what;
    std::function<void()> operation;
    const char* message;
};

class TwindowFailures : public TwindowTest, public ::testing::WithParamInterface<FailureCase> {};

// The error window keeps the screen under it, so the screen is unchanged
// too; so are every text window's record and every graphics window's colours.
TEST_P(TwindowFailures, ReportedWithoutEffect) {
    paint_pattern();
    const auto screen_before = snapshot();
    // Entry 0 stays unused: window 0 is the error window, and the report itself shows and hides
    // it, so its record may change.
    std::array<decltype(fields(twindows[0])), NUM_WINDOWS> records;
    for (int w = 1; w < NUM_WINDOWS; ++w) records[w] = fields(twindows[w]);
    // The case with the illegal colour aims at graphics window 3, so this is the one to watch.
    const auto g3 = colours(gwindows[3]);

    EXPECT_EQ(reported(GetParam().operation), GetParam().message);

    for (int w = 1; w < NUM_WINDOWS; ++w) EXPECT_EQ(fields(twindows[w]), records[w]) << w;
    EXPECT_EQ(colours(gwindows[3]), g3);
    EXPECT_EQ(test_support::count_differences(snapshot(), screen_before), 0);
}

// Messages are compared whole, so a newline at the end counts; the one for the third argument has
// none.
INSTANTIATE_TEST_SUITE_P(
    Messages, TwindowFailures,
    ::testing::Values(FailureCase{"position", [] { c_position_twindow(16, 1, 1, 2, 2); },
                                  "c_position_twindow:  text window 16 out of range 0 - 16.\n"},
                      FailureCase{"set", [] { c_set_twindow(-1, 1, 0); },
                                  "c_set_twindow:  text window -1 out of range 0 - 16.\n"},
                      FailureCase{"preserve", [] { c_set_twindow(3, 1, 2); },
                                  "c_set_twindow:  incorrect 3rd argument 2"},
                      FailureCase{"tposition", [] { c_set_tposition(16, 1, 1); },
                                  "c_set_tposition: window 16 out of range\n"},
                      FailureCase{"write", [] { c_write(20, "x"); },
                                  "c_write: text window 20 out of range\n"},
                      FailureCase{"setcol window", [] { c_setcol(16, TWIN_TEXT, 3); },
                                  "c_set_color: window 16 out of range\n"},
                      FailureCase{"setcol colour", [] { c_setcol(3, GWIN_LINE, -2); },
                                  "c_setcol: illegal negative color_number -2\n"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "setcol window" becomes
        // "setcol_window".
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

// A wrong show value still selects the window (and puts the viewport on the
// screen) but neither shows nor hides it.
TEST_F(TwindowTest, WrongShowValueIsReportedAndShowsNothing) {
    c_position_twindow(3, 10, 5, 20, 6);
    EXPECT_EQ(reported([] { c_set_twindow(3, 2, 0); }), "c_set_twindow:  incorrect 2nd argument 2");
    EXPECT_EQ(twindows[3].hidden, 1);
}

// ---- showing and hiding ------------------------------------------------------------

TEST_F(TwindowTest, ShowingPaintsFillAndABorderThreeWideTwoHigh) {
    // Columns 10 to 20 cover pixels 72 to 159 and gain 8 on each side; rows 5 to 7 cover 64 to 111
    // and gain 5.
    place_and_show(5, 10, 5, 20, 7, 0);  // frame x 64..167, y 59..116
    const TWINDOW& t = twindows[5];
    ASSERT_EQ(t.frame_left, 64);
    ASSERT_EQ(t.frame_top, 59);
    EXPECT_EQ(t.hidden, 0);
    // Colour 1 is the border and 9 the fill. The pixels on both sides of each change are read, so
    // a border one pixel too thick or too thin fails.
    for (int x : {64, 65, 66, 165, 166, 167}) EXPECT_EQ(pixel(x, 80), 1) << x;
    for (int x : {67, 164}) EXPECT_EQ(pixel(x, 80), 9) << x;
    for (int y : {59, 60, 115, 116}) EXPECT_EQ(pixel(100, y), 1) << y;
    for (int y : {61, 114}) EXPECT_EQ(pixel(100, y), 9) << y;
    EXPECT_EQ(pixel(63, 80), 0);
    EXPECT_EQ(pixel(100, 117), 0);
    EXPECT_EQ(t.cursor_row, 1);
    EXPECT_EQ(t.cursor_column, 1);
    EXPECT_EQ(current_twindow, 5);
}

TEST_F(TwindowTest, NoFillAndNoBorderColourPaintNothing) {
    paint_pattern();
    const auto before = snapshot();
    // Colour -1 stands for none: that part is not painted, yet the window still counts as shown.
    c_setcol(5, TWIN_FILL, -1);
    c_setcol(5, TWIN_BORDER, -1);
    place_and_show(5, 10, 5, 20, 7, 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(twindows[5].hidden, 0);
}

struct PlaceCase {
    int16_t left, top, right, bottom;
};

class TwindowPreserve : public TwindowTest, public ::testing::WithParamInterface<PlaceCase> {};

// Includes frames that reach past the left and right screen edges.
TEST_P(TwindowPreserve, HidingPutsTheScreenBackPixelForPixel) {
    const PlaceCase& c = GetParam();
    paint_pattern();
    const auto before = snapshot();
    place_and_show(6, c.left, c.top, c.right, c.bottom, 1);
    // Without a saved block the comparison after hiding would say nothing about putting one back,
    // so the test stops here.
    ASSERT_EQ(twindows[6].saved, 1);
    c_set_tposition(6, 1, 1);
    c_write(6, "SOME TEXT OVER THE PATTERN");
    // Guards against a window that painted nothing, for which the comparison after hiding would
    // hold by itself.
    EXPECT_GT(test_support::count_differences(snapshot(), before), 0);
    c_set_twindow(6, 0, 1);
    EXPECT_EQ(test_support::count_differences(snapshot(), before), 0);
    EXPECT_EQ(twindows[6].saved, 0);
    // Once put back, the block is released, so a second hiding has nothing to restore.
    EXPECT_EQ(twindows[6].background, nullptr);
    EXPECT_EQ(twindows[6].hidden, 1);
}

// The places include the whole screen, whose frame runs from -8 to 647, two that pass a single
// side edge, and a one-cell window that is not widened at all.
INSTANTIATE_TEST_SUITE_P(Places, TwindowPreserve,
                         ::testing::Values(PlaceCase{10, 5, 30, 10}, PlaceCase{1, 1, 80, 30},
                                           PlaceCase{1, 12, 6, 14}, PlaceCase{75, 29, 80, 30},
                                           PlaceCase{40, 1, 40, 1}, PlaceCase{2, 28, 79, 30}));

TEST_F(TwindowTest, HidingWithoutPreserveLeavesThePixels) {
    paint_pattern();
    place_and_show(6, 10, 5, 30, 10, 1);
    const auto shown = snapshot();
    // The third argument is what asks for the background: at a hiding it restores the block, at a
    // showing it saves one.
    c_set_twindow(6, 0, 0);
    EXPECT_EQ(snapshot(), shown);
    EXPECT_EQ(twindows[6].hidden, 1);
    EXPECT_EQ(twindows[6].saved, 1) << "the block stays for a later hiding with preserve";
}

// A block saved at one showing is put back by a later hiding with preserve,
// even across a showing without preserve.
TEST_F(TwindowTest, ShowingWithoutPreserveKeepsTheSavedBlock) {
    paint_pattern();
    const auto before = snapshot();
    place_and_show(6, 10, 5, 30, 10, 1);
    // Had this showing saved the screen, the block would hold the window's own painting and the
    // last comparison would fail.
    c_set_twindow(6, 1, 0);
    c_set_twindow(6, 0, 1);
    EXPECT_EQ(snapshot(), before);
}

// A second showing with preserve releases the first block unseen and saves
// the screen as it is now, the window's own painting included.
TEST_F(TwindowTest, ShowingTwiceWithPreserveSavesTheNewerScreen) {
    paint_pattern();
    place_and_show(6, 10, 5, 30, 10, 1);
    const auto after_first_show = snapshot();
    // A new fill makes the second showing look different from the first; otherwise the final
    // comparison could not tell a restored block from pixels left alone.
    c_setcol(6, TWIN_FILL, 2);
    c_set_twindow(6, 1, 1);
    EXPECT_NE(snapshot(), after_first_show);
    c_set_twindow(6, 0, 1);
    EXPECT_EQ(snapshot(), after_first_show);
}

TEST_F(TwindowTest, HidingWithPreserveAndNothingSavedOnlyMarksHidden) {
    // Shown without preserve, so there is no block for the later hiding to use.
    place_and_show(6, 10, 5, 30, 10, 0);
    const auto shown = snapshot();
    c_set_twindow(6, 0, 1);
    EXPECT_EQ(twindows[6].hidden, 1);
    EXPECT_EQ(snapshot(), shown);
}

TEST_F(TwindowTest, ShortOfMemoryTheWindowIsShownWithoutABackground) {
    // Stays in force to the end of the test, so the error window that reports the shortage cannot
    // save its background either.
    FailingAllocations failing;
    c_position_twindow(6, 10, 5, 30, 10);
    EXPECT_EQ(reported([] { c_set_twindow(6, 1, 1); }),
              "c_set_twindow:  Insufficient memory to preserve background for window 6");
    EXPECT_EQ(twindows[6].saved, 0);
    EXPECT_EQ(twindows[6].background, nullptr);
    EXPECT_EQ(twindows[6].hidden, 0);
    // The frame covers x 64 to 247 and y 59 to 164, so this point lies well inside the fill.
    EXPECT_EQ(pixel(100, 100), 9) << "shown all the same";

    // Taken after the report, so whatever the error window left on the screen is part of both
    // pictures.
    const auto shown = snapshot();
    c_set_twindow(6, 0, 1);
    EXPECT_EQ(snapshot(), shown) << "nothing to put back";
}

// The error window's own shortage is not reported: a report would show
// the error window again. An empty script proves nothing waits for a key.
TEST_F(TwindowTest, ShortOfMemoryTheErrorWindowIsShownSilently) {
    FailingAllocations failing;
    error_text[0] = '\0';
    // Window 0 is the error window, shown here directly and not through a report.
    c_set_twindow(0, 1, 1);
    EXPECT_STREQ(error_text, "");
    EXPECT_EQ(twindows[0].saved, 0);
    EXPECT_EQ(twindows[0].hidden, 0);
}

// ---- colours ----------------------------------------------------------------------------

struct Slots {
    // The order is text, fill, border, wrap, as the braces in the table of cases rely on.
    int16_t text, fill, border, wrap;
    bool operator==(const Slots&) const = default;
};

struct SetcolCase {
    const char* what_name;
    // A slot kind with any modifiers combined into it by a bitwise or.
    int16_t what, colour;
    Slots before, after;
};

// GoogleTest finds this by its argument's type and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const SetcolCase& c, std::ostream* os) { *os << c.what_name; }

class TwindowSetcol : public TwindowTest, public ::testing::WithParamInterface<SetcolCase> {};

TEST_P(TwindowSetcol, SetsTheSlotAndAppliesTheModifiers) {
    const SetcolCase& c = GetParam();
    TWINDOW& t = twindows[4];
    // The slots are written directly, so that each case starts from its own values without going
    // through the function under test.
    t.text_color = c.before.text;
    t.fill_color = c.before.fill;
    t.border_color = c.before.border;
    t.wrap = c.before.wrap;
    c_setcol(4, c.what, c.colour);
    EXPECT_EQ((Slots{t.text_color, t.fill_color, t.border_color, t.wrap}), c.after);
}

// Blinking is 16 added to the text colour: 3 becomes 19 and 15 becomes 31, while 20 already blinks
// and stays. Switching it off takes the 16 away, so 21 becomes 5. Blink and wrap modifiers act on
// the text colour and the wrap field even when the kind is fill or border, and off beats on when
// both are given. A text colour of -1 is left alone.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, TwindowSetcol,
    ::testing::Values(
        SetcolCase{"text", TWIN_TEXT, 3, {15, 9, 1, 1}, {3, 9, 1, 1}},
        SetcolCase{"fill", TWIN_FILL, 0, {15, 9, 1, 1}, {15, 0, 1, 1}},
        SetcolCase{"border", TWIN_BORDER, 4, {15, 9, 1, 1}, {15, 9, 4, 1}},
        SetcolCase{"text+blink", TWIN_TEXT | BLINK_ON, 3, {15, 9, 1, 1}, {19, 9, 1, 1}},
        SetcolCase{
            "fill+blink raises the text", TWIN_FILL | BLINK_ON, 2, {15, 9, 1, 1}, {31, 2, 1, 1}},
        SetcolCase{"blink on an already blinking text",
                   TWIN_TEXT | BLINK_ON,
                   20,
                   {15, 9, 1, 1},
                   {20, 9, 1, 1}},
        SetcolCase{
            "blink off wins", TWIN_TEXT | BLINK_ON | BLINK_OFF, 20, {15, 9, 1, 1}, {4, 9, 1, 1}},
        SetcolCase{"border+blink off", TWIN_BORDER | BLINK_OFF, 6, {21, 9, 1, 1}, {5, 9, 6, 1}},
        SetcolCase{"wrap off", TWIN_TEXT | WRAP_OFF, 3, {15, 9, 1, 1}, {3, 9, 1, 0}},
        SetcolCase{"wrap on", TWIN_FILL | WRAP_ON, 3, {15, 9, 1, 0}, {15, 3, 1, 1}},
        SetcolCase{
            "wrap off wins", TWIN_FILL | WRAP_ON | WRAP_OFF, 3, {15, 9, 1, 1}, {15, 3, 1, 0}},
        SetcolCase{
            "none stays none under blink", TWIN_TEXT | BLINK_ON, -1, {15, 9, 1, 1}, {-1, 9, 1, 1}},
        SetcolCase{"graphics kind ignores modifiers",
                   GWIN_FILL | WRAP_OFF | BLINK_ON,
                   3,
                   {15, 9, 1, 1},
                   {15, 9, 1, 1}},
        SetcolCase{
            "unknown kind sets nothing", 7 | WRAP_OFF | BLINK_ON, 3, {15, 9, 1, 1}, {15, 9, 1, 1}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(TwindowTest, GraphicsKindsSetTheGraphicsWindowColours) {
    // Set by hand, with no window shown, just to see which calls drop it.
    current_twindow = 2;
    c_setcol(9, GWIN_FILL, 3);
    c_setcol(9, GWIN_BORDER, 4);
    // -1 is accepted as no colour, while -2 is reported as illegal in the failure cases.
    c_setcol(9, GWIN_LINE, -1);
    EXPECT_EQ(colours(gwindows[9]), std::tuple(int16_t{4}, int16_t{3}, int16_t{-1}));
    EXPECT_EQ(current_twindow, 2) << "only text kinds drop the current window";
    c_setcol(9, TWIN_TEXT, 3);
    EXPECT_EQ(current_twindow, NO_TWINDOW);
}

// ---- cursor and writing -------------------------------------------------------------

TEST_F(TwindowTest, WriteGoesToTheWindowsCellsAtItsCursor) {
    place_and_show(5, 10, 5, 30, 6, 0);
    // The column comes before the row. Cell 4, 2 of a window starting at column 10, row 5 is
    // screen column 13, row 6, and screen_text takes that row first.
    c_set_tposition(5, 4, 2);
    c_write(5, "HELLO");
    EXPECT_EQ(screen_text(6, 13, 5, 15), "HELLO");
}

TEST_F(TwindowTest, WrapOffCutsAndWrapOnContinues) {
    // Three columns wide, so the last two of the five letters have no room in the first row.
    c_setcol(5, TWIN_TEXT | WRAP_OFF, 15);
    place_and_show(5, 10, 5, 12, 6, 0);
    c_write(5, "ABCDE");
    EXPECT_EQ(screen_text(5, 10, 3, 15), "ABC");
    EXPECT_EQ(screen_text(6, 10, 2, 15), "  ");

    c_setcol(5, TWIN_TEXT | WRAP_ON, 15);
    // The cursor goes back to the first cell, so the second text starts where the first did and
    // only its overflow reaches row 6.
    c_set_tposition(5, 1, 1);
    c_write(5, "ABCDE");
    EXPECT_EQ(screen_text(6, 10, 2, 15), "DE");
}

// A window of 12 columns that wraps at spaces breaks a text at the space
// before a word that would run past its edge or end in its last column,
// from the cursor's column; a word longer than a row is broken where the
// row ends. Plain wrapping breaks anywhere; a window without wrapping cuts.
TEST_F(TwindowTest, WrapOnBreaksAtTheSpaceBeforeAWordThatWouldNotFit) {
    struct Case {
        const char* text;
        int column;  // of the cursor
        int16_t wrap;
        const char* rows[3];
    };
    // "abcdef ghijk" would end in column 12, so its second word moves down, while "abcdef ghij"
    // ends in column 11 and stays. From column 7, "one" fills 7 to 9 and "two" would need 11 to
    // 13, so it moves down. A space at which a row breaks is not carried to the next row.
    for (const Case c : {
             Case{
                 "was not opened", 1, WRAP_WORDS, {"was not     ", "opened      ", "            "}},
             Case{"its copy there changed",
                  1,
                  WRAP_WORDS,
                  {"its copy    ", "there       ", "changed     "}},
             Case{
                 "exactly twelve", 1, WRAP_WORDS, {"exactly     ", "twelve      ", "            "}},
             Case{"abcdef ghijk", 1, WRAP_WORDS, {"abcdef      ", "ghijk       ", "            "}},
             Case{"abcdef ghij", 1, WRAP_WORDS, {"abcdef ghij ", "            ", "            "}},
             Case{"abcdefghijkl mn",
                  1,
                  WRAP_WORDS,
                  {"abcdefghijkl", "mn          ", "            "}},
             Case{"abcdefghijklmnop q",
                  1,
                  WRAP_WORDS,
                  {"abcdefghijkl", "mnop q      ", "            "}},
             Case{"one two", 7, WRAP_WORDS, {"      one   ", "two         ", "            "}},
             Case{"a\nfresh line", 1, WRAP_WORDS, {"a           ", "fresh line  ", "            "}},
             Case{"was not opened", 1, WRAP_OFF, {"was not open", "            ", "            "}},
             Case{"was not opened", 1, WRAP_ON, {"was not open", "ed          ", "            "}},
         }) {
        SCOPED_TRACE(c.text);
        c_setcol(5, static_cast<int16_t>(TWIN_TEXT | c.wrap), 15);
        // Showing again paints the fill over the text of the case before, which matters because
        // the blank cells are compared too.
        place_and_show(5, 10, 5, 21, 7, 0);
        // Has to follow the showing, since a window just shown has its cursor in the first cell.
        c_set_tposition(5, static_cast<int16_t>(c.column), 1);
        c_write(5, c.text);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(screen_text(5 + row, 10, 12, 15), c.rows[row]) << "row " << row + 1;
    }
}

TEST_F(TwindowTest, WriteIntoAHiddenWindowWritesNothingAndSelectsNothing) {
    // Window 2 is shown and current, so a wrong selection of window 5 would be seen at the end.
    place_and_show(2, 10, 5, 30, 6, 0);
    c_position_twindow(5, 10, 5, 30, 6);
    ASSERT_EQ(twindows[5].hidden, 1);
    const auto before = snapshot();
    c_write(5, "HIDDEN");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(current_twindow, 2);
}

TEST_F(TwindowTest, WriteWithoutTextColourSelectsButWritesNothing) {
    place_and_show(5, 10, 5, 30, 6, 0);
    place_and_show(2, 10, 10, 30, 11, 0);
    // Setting a text slot also leaves no window current, so finding 5 current afterwards shows
    // that the write selected it.
    c_setcol(5, TWIN_TEXT, -1);
    const auto before = snapshot();
    c_write(5, "SUPPRESSED");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(current_twindow, 5);
}

// Selecting another window stores the device's position as the cursor of
// the window that was current.
TEST_F(TwindowTest, SelectionKeepsEachWindowsCursor) {
    place_and_show(5, 10, 5, 30, 5, 0);
    place_and_show(6, 10, 8, 30, 8, 0);
    c_write(5, "AB");
    c_write(6, "XY");
    // Going back to window 5 is what stores window 6's position, column 3 after two letters; C
    // then lands right after AB.
    c_write(5, "C");
    EXPECT_EQ(screen_text(5, 10, 3, 15), "ABC");
    EXPECT_EQ(twindows[6].cursor_column, 3);
}

// With no window current (after c_setcol on a text slot) the next write
// selects anew and starts at the remembered cursor, not where output ended.
TEST_F(TwindowTest, AfterSetcolWritingStartsAtTheRememberedCursor) {
    place_and_show(5, 10, 5, 30, 5, 0);
    // The device moves on to column 3, but the window's record still says column 1, because no
    // other window was selected to store it.
    c_write(5, "AB");
    c_setcol(5, TWIN_TEXT, 14);
    c_write(5, "C");
    // screen_text looks for ink of colour 14, so the B in colour 15 reads as a blank.
    EXPECT_EQ(screen_text(5, 10, 2, 14), "C ") << "C in the new colour over A";
    // Column 10, row 5 covers pixels 72 to 79 across and 64 to 79 down; the next cell starts at
    // 80.
    EXPECT_EQ(count_colour(72, 64, 79, 79, 15), 0) << "no ink of the old colour left in cell 1";
    EXPECT_GT(count_colour(80, 64, 87, 79, 15), 0) << "B still there";
}

TEST_F(TwindowTest, TpositionOnAnotherWindowChangesOnlyItsRecord) {
    place_and_show(5, 10, 5, 30, 6, 0);
    place_and_show(6, 10, 8, 30, 9, 0);
    // Window 6 was shown last and is current, so the device's position must stay in its first
    // cell.
    c_set_tposition(5, 7, 2);
    EXPECT_EQ(twindows[5].cursor_column, 7);
    EXPECT_EQ(twindows[5].cursor_row, 2);
    int16_t row = 0, column = 0;
    dev::machine().screen.get_text_position(row, column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
    c_write(5, "Z");
    // Cell 7, 2 of window 5 is screen column 16, row 6: the write selected the window and took up
    // the position stored in its record.
    EXPECT_EQ(screen_text(6, 16, 1, 15), "Z");
}

}  // namespace
