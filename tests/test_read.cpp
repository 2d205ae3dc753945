// Keyboard line entry: echo, Backspace, the line filling up, control and
// extended keys, and windows that cannot take input.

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

constexpr int16_t ENTER = 13, BACKSPACE = 8, ESCAPE = 27, TAB = 9;

// Window 9 on row 5, columns 10 to 30, shown; the line is pre-filled so
// that a missing NUL or a stray write shows.
class ReadTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        c_position_twindow(9, 10, 5, 30, 5);
        c_set_twindow(9, 1, 0);
        line.fill('#');
    }

    void keys(std::initializer_list<int16_t> codes) {
        for (int16_t c : codes) scripted->add(Step::key(c));
    }

    std::string typed(int16_t n) const { return std::string(line.data(), static_cast<size_t>(n)); }

    std::array<char, 32> line{};
};

struct ReadCase {
    const char* name;
    std::vector<int16_t> keys;
    int16_t max;
    const char* line;    // the characters stored
    const char* screen;  // row 5 from column 10, in text colour 15
};

class ReadCases : public ReadTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadCases, StoresAndEchoes) {
    const ReadCase& c = GetParam();
    for (int16_t k : c.keys) scripted->add(Step::key(k));
    const int16_t n = c_read(9, "NAME:", c.max, line.data());
    EXPECT_EQ(n, static_cast<int16_t>(std::strlen(c.line)));
    EXPECT_EQ(typed(n), c.line);
    EXPECT_EQ(line[static_cast<size_t>(n)], '\0');
    EXPECT_EQ(line[static_cast<size_t>(n) + 1], '#');
    EXPECT_EQ(screen_text(5, 10, static_cast<int>(std::strlen(c.screen)), 15), c.screen);
    EXPECT_EQ(scripted->steps_left(), 0u) << "every key read, none beyond the end";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ReadCases,
    ::testing::Values(
        ReadCase{"EnterFirst", {ENTER}, 10, "", "NAME: "},
        ReadCase{"BackspaceFirstKeepsThePrompt", {BACKSPACE, BACKSPACE, ENTER}, 10, "", "NAME: "},
        ReadCase{"TypedThenEnter", {'A', 'B', 'C', ENTER}, 10, "ABC", "NAME:ABC "},
        ReadCase{"BackspaceTakesBackOne", {'A', 'B', BACKSPACE, 'C', ENTER}, 10, "AC", "NAME:AC "},
        ReadCase{"BackspaceWipesTheCell", {'A', 'B', BACKSPACE, ENTER}, 10, "A", "NAME:A  "},
        ReadCase{"MaxthCharacterEndsTheEntry", {'1', '2', '3', '4', '5'}, 5, "12345", "NAME:12345"},
        ReadCase{"BackspaceMakesRoomAgain", {'1', '2', BACKSPACE, '3', '4'}, 3, "134", "NAME:134"},
        ReadCase{"MaxZeroReadsNothing", {}, 0, "", "NAME: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadTest, ControlCodesAreEchoedAndStored) {
    keys({ESCAPE, TAB, 'x', ENTER});
    const int16_t n = c_read(9, "", 10, line.data());
    ASSERT_EQ(n, 3);
    EXPECT_EQ(line[0], ESCAPE);
    EXPECT_EQ(line[1], TAB);
    EXPECT_EQ(line[2], 'x');
    EXPECT_EQ(screen_text(5, 12, 1, 15), "x") << "each control code took one cell";
}

// A key without a character stores 0 and its code; the 0 echoes as nothing.
TEST_F(ReadTest, ExtendedKeyStoresZeroAndItsCode) {
    scripted->add(Step::ext_key(72));
    keys({ENTER});
    const int16_t n = c_read(9, "P", 10, line.data());
    ASSERT_EQ(n, 2);
    EXPECT_EQ(line[0], '\0');
    EXPECT_EQ(line[1], 72);
    EXPECT_EQ(line[2], '\0');
    EXPECT_STREQ(line.data(), "");
    EXPECT_EQ(screen_text(5, 10, 2, 15), "PH");
}

// After the echo has wrapped to column 1 of the next row, Backspace takes
// the character back from the line but leaves it on the screen.
TEST_F(ReadTest, BackspaceAfterAWrapLeavesTheScreen) {
    c_position_twindow(9, 10, 5, 14, 6);
    c_set_twindow(9, 1, 0);
    keys({'A', 'B', 'C', 'D', 'E', BACKSPACE, ENTER});
    const int16_t n = c_read(9, "", 10, line.data());
    EXPECT_EQ(typed(n), "ABCD");
    EXPECT_EQ(screen_text(5, 10, 5, 15), "ABCDE");
    // The cell at column 1 of the new row was not wiped either: still fill.
    EXPECT_EQ(test_support::count_colour(72, 80, 79, 95, twindows[9].fill_color), 8 * 16);
}

TEST_F(ReadTest, HiddenWindowReadsNothing) {
    c_set_twindow(9, 0, 0);
    const auto before = snapshot();
    keys({'A', ENTER});
    EXPECT_EQ(c_read(9, "NAME:", 10, line.data()), 0);
    EXPECT_EQ(line[0], '#');
    EXPECT_EQ(scripted->steps_left(), 2u);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ReadTest, BadWindowIsReportedAndReadsNothing) {
    scripted->add({Step::idle(2), Step::key(' ')});  // ends the error window's wait
    error_text[0] = '\0';
    EXPECT_EQ(c_read(16, "NAME:", 10, line.data()), 0);
    EXPECT_STREQ(error_text, "c_read:  text window 16 out of range 0 - 16.\n");
    EXPECT_EQ(line[0], '#');
    EXPECT_EQ(scripted->steps_left(), 0u);
}

// Without a text colour the prompt is suppressed, but the echo goes to the
// device in the colour it holds.
TEST_F(ReadTest, NoTextColourSuppressesOnlyThePrompt) {
    c_setcol(9, TWIN_TEXT, -1);
    keys({'A', 'B', ENTER});
    EXPECT_EQ(c_read(9, "NAME:", 10, line.data()), 2);
    EXPECT_EQ(screen_text(5, 10, 3, 15), "AB ");
}

// ---- entry of names and numbers ---------------------------------------------

// c_read_entry: what reaches the line and the screen. `queued` are keys in
// the keyboard queue before the call; `script` is the input after it.
struct EntryCase {
    const char* name;
    std::vector<int16_t> queued;
    std::vector<Step> script;
    int16_t max, result;
    const char* line;
    const char* screen;  // row 5 from column 10, in text colour 15
};

class EntryCases : public ReadTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryCases, KeepsOnlyPrintableCharactersTypedDuringIt) {
    const EntryCase& c = GetParam();
    for (int16_t k : c.queued) dev::machine().keyboard.push(k);
    for (const Step& step : c.script) scripted->add(step);
    const int16_t n = c_read_entry(9, "N:", c.max, line.data());
    EXPECT_EQ(n, c.result);
    EXPECT_STREQ(line.data(), c.line);
    EXPECT_EQ(screen_text(5, 10, static_cast<int>(std::strlen(c.screen)), 15), c.screen);
    EXPECT_EQ(scripted->steps_left(), 0u) << "every key read, none beyond the end";
}

const Step enter = Step::key(ENTER);

INSTANTIATE_TEST_SUITE_P(
    Keys, EntryCases,
    ::testing::Values(
        EntryCase{"Typed", {}, {Step::key('a'), Step::key('B'), enter}, 10, 2, "aB", "N:aB "},
        EntryCase{"EscapeFirst", {}, {Step::key(ESCAPE)}, 10, ENTRY_CANCELLED, "", "N: "},
        EntryCase{"EscapeAfterLetters",
                  {},
                  {Step::key('a'), Step::key('b'), Step::key(ESCAPE)},
                  10,
                  ENTRY_CANCELLED,
                  "",
                  "N:ab "},
        EntryCase{"ControlCodesAreNeitherStoredNorEchoed",
                  {},
                  {Step::key('a'), Step::key(TAB), Step::key(1), Step::key(31), Step::key(127),
                   Step::key('b'), enter},
                  10,
                  2,
                  "ab",
                  "N:ab "},
        EntryCase{"CursorAndFunctionKeysAreIgnored",
                  {},
                  {Step::key('a'), Step::ext_key(59), Step::ext_key(72), Step::key('b'), enter},
                  10,
                  2,
                  "ab",
                  "N:ab "},
        // The second code of a two-code key is not taken as a key of its own,
        // even where it is a letter's code (F10 is 0, 68 = 'D').
        EntryCase{"SecondCodeIsNoLetter",
                  {},
                  {Step::ext_key(68), Step::key('x'), enter},
                  10,
                  1,
                  "x",
                  "N:x "},
        EntryCase{"BackspaceAsInRead",
                  {},
                  {Step::key(BACKSPACE), Step::key('a'), Step::key('b'), Step::key(BACKSPACE),
                   Step::key('c'), enter},
                  10,
                  2,
                  "ac",
                  "N:ac  "},
        EntryCase{"KeysQueuedBeforeAreDropped",
                  {ESCAPE, 'q', 0, 59, 'x'},
                  {Step::key('o'), Step::key('k'), enter},
                  10,
                  2,
                  "ok",
                  "N:ok "},
        // However fast the keys come after the call (all in one poll), every
        // one is kept; the entry ends at its most characters.
        EntryCase{"KeysInOnePollAreAllKept",
                  {},
                  {Step::batch(5), Step::key('1'), Step::key('2'), Step::key('.'), Step::key('5'),
                   Step::key('0')},
                  5,
                  5,
                  "12.50",
                  "N:12.50"}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys still on their way with the pointer's events when the entry begins
// were typed before it too: they are dropped, the pointer's events are not.
TEST_F(ReadTest, EntryDropsKeysWaitingAmongPointerEvents) {
    scripted->add({Step::batch(4), Step::key('q'), Step::press(), Step::key('x'), Step::release()});
    dev::pump();  // 'q' and the press; 'x' and the release still wait
    scripted->add({Step::key('k'), enter});
    EXPECT_EQ(c_read_entry(9, "", 10, line.data()), 1);
    EXPECT_STREQ(line.data(), "k");
    EXPECT_EQ(dev::machine().mouse.release_info(0).count, 1);
}

// Keys typed right after the click that asks for the entry wait behind its
// release (the pump stops after it): they are the entry's own.
TEST_F(ReadTest, EntryKeepsKeysTypedAfterTheClickThatAskedForIt) {
    scripted->add({Step::batch(5), Step::key('x'), Step::press(), Step::release(), Step::key('q'),
                   Step::key('u')});
    dev::pump();  // 'x' and the press
    dev::pump();  // the release; 'q' and 'u' still wait
    scripted->add({Step::key('k'), enter});
    EXPECT_EQ(c_read_entry(9, "", 10, line.data()), 3);
    EXPECT_STREQ(line.data(), "quk");
}

TEST_F(ReadTest, EntryInAHiddenWindowReadsNothing) {
    c_set_twindow(9, 0, 0);
    keys({'A', ENTER});
    EXPECT_EQ(c_read_entry(9, "NAME:", 10, line.data()), 0);
    EXPECT_EQ(line[0], '#');
    EXPECT_EQ(scripted->steps_left(), 2u);
}

TEST_F(ReadTest, EntryInABadWindowIsReportedAndReadsNothing) {
    scripted->add({Step::idle(2), Step::key(' ')});  // ends the error window's wait
    EXPECT_EQ(c_read_entry(16, "NAME:", 10, line.data()), 0);
    EXPECT_STREQ(error_text, "c_read_entry:  text window 16 out of range 0 - 16.\n");
    EXPECT_EQ(line[0], '#');
    EXPECT_EQ(scripted->steps_left(), 0u);
}

}  // namespace
