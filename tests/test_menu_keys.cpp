// The menus from the keyboard: F10 or Alt with a button's letter opens a
// drop-down, the arrows move, Enter chooses, Escape closes. Every entry of
// the editor's drop-downs is chosen once by the mouse and once by the
// keyboard, through a menu bar laid out as the editor's whose handlers
// write down what they were given: the same handler must get the same
// value, with the same screen at the choice.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "control_key.h"
#include "editor_support.h"

namespace {

using dev::Step;
using test_support::cell;
using test_support::Pixel;

constexpr int16_t ENTER = 13, ESCAPE = 27;
constexpr int16_t F10 = 68, UP = 72, LEFT = 75, RIGHT = 77, DOWN = 80;

// What a handler of the recording bar saw.
struct Choice {
    int bar = -1;                 // index of its item in the bar
    int16_t value = -1;           // what its drop-down returned
    std::vector<uint8_t> screen;  // at the poll that chose
    bool operator==(const Choice&) const = default;
};

// The drop-down that each item of the editor's bar runs (VERSION none).
const std::array<const MENU_ITEM*, 6> drop_downs{insert_menu, change_menu, figures_menu,
                                                 files_menu,  nullptr,     exit_menu};

std::vector<Choice> choices;
std::vector<uint8_t> screen_at_poll;

template <int I>
int16_t record() {
    const MENU_ITEM* table = drop_downs[I];
    // VERSION's banner has no entries: its handler is all there is to see.
    const int16_t value = table ? c_menu(table) : int16_t{0};
    choices.push_back({I, value, table ? screen_at_poll : std::vector<uint8_t>{}});
    return 1;
}

constexpr std::array<int16_t (*)(), 6> recorders{record<0>, record<1>, record<2>,
                                                 record<3>, record<4>, record<5>};

// The editor's menu bar with the recording handlers.
std::array<MENU_ITEM, 7> recording_bar() {
    std::array<MENU_ITEM, 7> bar{};
    for (size_t i = 0; i < 7; ++i) bar[i] = main_menu[i];
    for (size_t i = 0; i < 6; ++i) bar[i].handler = recorders[i];
    return bar;
}

int entries(const MENU_ITEM* table) {
    int n = 0;
    while (table && table[n].window != MENU_END) ++n;
    return n;
}

class MenuKeysTest : public test_support::EditorTest<test_support::WatchingHost> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        begin_editing_session({});
        choices.clear();
        host->on_poll = [] { screen_at_poll = test_support::snapshot(); };
        // The bar as the menu loop shows it: labels written, nothing open.
        click_in_figure();
        run(main_menu);
        start = test_support::snapshot();
    }
    void keys(std::initializer_list<Step> steps) {
        for (const Step& s : steps) host->add({Step::idle(), s});
    }
    void click(Pixel p) {
        host->add({Step::idle(), Step::move(p.x, p.y), Step::idle(), Step::press(), Step::idle(),
                   Step::release()});
    }
    // A click in the figure window: a bar the mouse left open returns.
    void click_in_figure() { click({320, 300}); }
    Pixel bar_item(int i) const { return cell(twindows[main_menu[i].window].left + 1, 1); }
    Pixel entry(int i, int row) const {
        return cell(main_menu[i].child_left + 1, main_menu[i].child_top + row - 1);
    }
    int16_t run(const MENU_ITEM* bar) {
        const int16_t value = c_menu(bar);
        EXPECT_EQ(host->steps_left(), 0u);
        return value;
    }
    std::vector<uint8_t> start;
};

// ---- every entry, by the mouse and by the keyboard -----------------------------------

TEST_F(MenuKeysTest, EveryEntryChosenByKeysIsTheMousesChoice) {
    const std::array<MENU_ITEM, 7> bar = recording_bar();
    for (int i = 0; i < 6; ++i) {
        const int n = drop_downs[i] ? entries(drop_downs[i]) : 1;
        for (int row = 1; row <= n; ++row) {
            SCOPED_TRACE(std::string(main_menu[i].label) + " entry " + std::to_string(row));
            // The mouse: a click on the button, a click on the entry.
            choices.clear();
            click(bar_item(i));
            if (drop_downs[i]) {
                click(entry(i, row));
                click_in_figure();
            }
            run(bar.data());
            ASSERT_EQ(choices.size(), 1u);
            const Choice by_mouse = choices[0];
            if (drop_downs[i]) {
                EXPECT_EQ(by_mouse.value, drop_downs[i][row - 1].window * 100 + row);
            }

            // F10, Right to the button (Left round to EXIT: VERSION's banner
            // takes the next key), Down to the entry, Enter.
            choices.clear();
            keys({Step::ext_key(F10)});
            const int steps = i < 5 ? i : 1;
            for (int k = 0; k < steps; ++k) keys({Step::ext_key(i < 5 ? RIGHT : LEFT)});
            for (int k = 1; k < row; ++k) keys({Step::ext_key(DOWN)});
            if (drop_downs[i]) keys({Step::key(ENTER)});
            EXPECT_EQ(run(bar.data()), 1);  // the bar returns with its handler's value
            // The drop-downs passed on the way were left without a choice.
            ASSERT_EQ(choices.size(), static_cast<size_t>(steps + 1));
            for (int k = 0; k < steps; ++k) EXPECT_EQ(choices[k].value, 0);
            EXPECT_EQ(choices.back(), by_mouse);

            // Alt with the button's letter, Up round the entries from the first.
            choices.clear();
            keys({Step::ext_key(dev::alt_letter_scan(c_menu_letter(main_menu, &main_menu[i])))});
            for (int k = 0; k < (n - row + 1) % n; ++k) keys({Step::ext_key(UP)});
            if (drop_downs[i]) keys({Step::key(ENTER)});
            EXPECT_EQ(run(bar.data()), 1);
            ASSERT_EQ(choices.size(), 1u);
            EXPECT_EQ(choices[0], by_mouse);
            EXPECT_EQ(test_support::count_differences(start, test_support::snapshot()), 0)
                << "the bar comes back as it was";
        }
    }
}

// ---- walking and leaving -------------------------------------------------------------

TEST_F(MenuKeysTest, ArrowsWalkRoundTheBarAndEscapeLeavesIt) {
    const std::array<MENU_ITEM, 7> bar = recording_bar();
    struct Walk {
        const char* what;
        std::vector<Step> keys;
        int bar;           // the handler that chose; -1 none
        int16_t value;     // what its drop-down returned
        int16_t returned;  // what the bar returned
    };
    const std::vector<Walk> walks = {
        {"Left from INSERT is EXIT",
         {Step::ext_key(F10), Step::ext_key(LEFT), Step::key(ENTER)},
         5,
         801,
         1},
        {"Right from EXIT is INSERT",
         {Step::ext_key(dev::alt_letter_scan('e')), Step::ext_key(RIGHT), Step::ext_key(DOWN),
          Step::key(ENTER)},
         0,
         802,
         1},
        {"Alt in a drop-down opens another",
         {Step::ext_key(F10), Step::ext_key(dev::alt_letter_scan('l')), Step::key(ENTER)},
         3,
         801,
         1},
        {"FIGURES is Alt+F",
         {Step::ext_key(dev::alt_letter_scan('F')), Step::key(ENTER)},
         2,
         801,
         1},
        {"Escape leaves", {Step::ext_key(F10), Step::ext_key(DOWN), Step::key(ESCAPE)}, 0, 0, 0},
        {"F10 in a drop-down leaves", {Step::ext_key(F10), Step::ext_key(F10)}, 0, 0, 0},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.what);
        choices.clear();
        for (const Step& s : w.keys) keys({s});
        EXPECT_EQ(run(bar.data()), w.returned);
        ASSERT_FALSE(choices.empty());
        EXPECT_EQ(choices.back().bar, w.bar);
        EXPECT_EQ(choices.back().value, w.value);
        EXPECT_EQ(test_support::count_differences(start, test_support::snapshot()), 0);
    }
}

TEST_F(MenuKeysTest, EscapeClosesADropDownTheMouseOpened) {
    const std::array<MENU_ITEM, 7> bar = recording_bar();
    click(bar_item(2));  // FIGURES: press and release on the button
    keys({Step::key(ESCAPE)});
    EXPECT_EQ(run(bar.data()), 0);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].bar, 2);
    EXPECT_EQ(choices[0].value, 0);
    EXPECT_EQ(test_support::count_differences(start, test_support::snapshot()), 0);
}

TEST_F(MenuKeysTest, EnterAfterAMouseHighlightChoosesIt) {
    // Down highlights the first entry of a drop-down the mouse opened.
    const std::array<MENU_ITEM, 7> bar = recording_bar();
    click(bar_item(1));
    keys({Step::ext_key(DOWN), Step::ext_key(DOWN), Step::key(ENTER)});
    EXPECT_EQ(run(bar.data()), 1);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].bar, 1);
    EXPECT_EQ(choices[0].value, 802);
}

TEST(MenuLetters, TheSixButtonsHaveSixLetters) {
    std::string letters;
    for (const MENU_ITEM* it = main_menu; it->window != MENU_END; ++it)
        letters += c_menu_letter(main_menu, it);
    EXPECT_EQ(letters, "ICFLVE");
}

TEST(MenuLetters, AltScanCodesAreThePCs) {
    struct Case {
        char letter;
        int16_t scan;
    };
    constexpr Case cases[] = {{'q', 16}, {'P', 25}, {'a', 30}, {'i', 23}, {'F', 33},
                              {'L', 38}, {'z', 44}, {'m', 50}, {'E', 18}, {'c', 46},
                              {'v', 47}, {'1', 0},  {'[', 0},  {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(dev::alt_letter_scan(c.letter), c.scan) << c.letter;
        if (c.scan) {
            EXPECT_EQ(dev::letter_of_alt_scan(c.scan), c.letter & ~0x20) << c.letter;
        }
    }
    for (int16_t scan : {0, 15, 26, 29, 39, 43, 51, 59, 68, 72})
        EXPECT_EQ(dev::letter_of_alt_scan(scan), 0) << scan;
}

}  // namespace
