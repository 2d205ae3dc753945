// The editor's three prompts (figure name, figures file name, scale) driven
// through the real menu bar: Escape cancels the command and changes nothing,
// control codes and two-code keys stay out of names and numbers, and keys
// typed before a prompt opened do not reach it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor_support.h"

namespace {

namespace fs = std::filesystem;
using dev::Step;

// Plays scripted mouse and keyboard input through the menu loop and checks what the editor holds
// afterwards. Each parameter carries one script and the state expected at its end; the test joins
// the main-loop keys, the menu choice and the prompt keys into one queue on the host, then loops
// until the queue runs dry, which surfaces as an exception. A poll callback installed during
// set-up records the prompt's entry row while the script plays, so both it and the complete queue
// have to be in place before the loop starts. The comparison then covers the editor's globals, the
// folder, the recorded rows and, for a cancelled command, the screen.
constexpr int16_t ENTER = 13, ESCAPE = 27, TAB = 9, CTRL_A = 1, F1 = 59, F2 = 60;
constexpr int ENTRY_ROW = 28;  // the entry row of every prompt on a 30-row screen

// The value selects the place to click in choose() and, in the test body, the figure_offset
// expected afterwards, so a new entry needs both.
enum class Command { SAVE_AS, OPEN, SCALE };

// A press on a menu-bar button, a drag onto an entry of its drop-down (a
// screen text row) and the release there.
std::vector<Step> choose(Command command) {
    // bar_x is a pixel column, while entry_row is a text row counted from 1 that still has to be
    // turned into pixels.
    struct Place {
        int16_t bar_x, entry_row;
    };
    // The numbers are tied to the menu's layout: moving a button or adding an entry above one of
    // these makes the drag end on another command.
    const std::map<Command, Place> places = {
        {Command::SAVE_AS, {190, 8}}, {Command::OPEN, {420, 3}}, {Command::SCALE, {130, 6}}};
    // at() throws for a command without a place, so a forgotten entry stops the test instead of
    // clicking somewhere arbitrary.
    const Place p = places.at(command);
    // The pointer goes down in the middle of a 16-pixel text row: row 8 gives (8 - 1) * 16 + 8 =
    // 120. The x stays that of the button, so the drag runs straight down from it.
    return {Step::move(p.bar_x, 8), Step::press(),
            Step::move(p.bar_x, static_cast<int16_t>((p.entry_row - 1) * 16 + 8)), Step::release()};
}

// Makes steps for one-code keys; two-code keys such as F1 have to be built with Step::ext_key and
// joined on with the operator below.
std::vector<Step> keys(std::initializer_list<int16_t> codes) {
    std::vector<Step> steps;
    for (int16_t c : codes) steps.push_back(Step::key(c));
    return steps;
}

// The left operand is taken by value and extended, so the shared constants further down are never
// altered. A bare braced list cannot be an operand, which is why callers spell out a vector or use
// keys().
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Filled by position in the table below, so the order of the fields is part of every case.
struct PromptCase {
    const char* name;
    Command command;
    std::vector<Step> before;  // input in the main loop, before the command
    std::vector<Step> typed;   // input once the command's prompts are open
    // Decides two checks: the figure_offset expected afterwards, and whether the screen has to
    // match its earlier picture.
    bool cancelled;
    const char* figure_name;  // afterwards
    const char* file_name;    // figures_file_name afterwards
    float scale;
    std::set<std::string> files;      // in the folder afterwards
    // One string per prompt in the order shown, eight characters wide and padded with blanks. It
    // holds the letters as typed, so "ab" is echoed although the stored name is "AB".
    std::vector<std::string> echoes;  // each prompt's entry row as it was last shown
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PromptCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

// Starts each case from a named figure with two details drawn on the screen, and watches the
// prompt window through the host while the script runs.
class PromptTest : public test_support::EditorTest<test_support::WatchingHost>,
                   public ::testing::WithParamInterface<PromptCase> {
protected:
    void SetUp() override {
        // Goes first because the lines below already use the host and change the editor's state.
        EditorTest::SetUp();
        // A name that is not empty makes both outcomes visible: "OLD" when the command leaves it
        // alone, "" after a file was opened.
        std::strcpy(current_figure.name, "OLD");
        // An arbitrary mark that differs from the 0 and -1 a finished command leaves, so an
        // untouched offset can be told from a rewritten one.
        figure_offset = 7;
        append_detail(DETAIL_MOVE, 0.0, 0.0);
        append_detail(DETAIL_DRAW, 0.1, 0.1);
        // Drawn before the test takes its first picture, so that a cancelled prompt which fails to
        // restore what it covered shows up as differing pixels.
        redraw_figure(1.0, 0.0, 0.0);
        show_status();
        // The entry row of the prompt shown at each poll, kept per prompt.
        host->on_poll = [this] {
            const TWINDOW& w = twindows[PROMPT_WINDOW];
            // Polls with no prompt open leave the record and shown_left_ as they are, so a gap
            // between two prompts adds nothing.
            if (w.hidden != 0) return;
            const std::string row = test_support::screen_text(ENTRY_ROW, w.left, 8, w.text_color);
            // A changed left edge is taken as a new prompt. The first visible prompt differs from
            // the initial -1, which guarantees an element before back() is used. Two prompts in a
            // row at the same left edge would be merged into one entry.
            if (w.left != shown_left_) echoes_.push_back(row);
            // Each poll overwrites the previous reading, so what remains is the row as last seen
            // before the prompt closed.
            echoes_.back() = row;
            shown_left_ = w.left;
        };
    }

    // The menu loop until the script is used up.
    static void run_menu_bar() {
        // There is no way out but an exception, so the caller has to expect one.
        for (;;) {
            c_menu(main_menu);
            show_status();
        }
    }

    std::vector<std::string> echoes_;
    // -1 stands for no prompt seen yet.
    int16_t shown_left_ = -1;
    // Being a member, it exists before SetUp runs and until the case is over. The body lists "."
    // and expects to find the files of its own case and no others.
    const test_support::TempDir dir_{"prompts"};
};

// Runs one case from script to final state; the same body serves finished and cancelled commands,
// and the expectations that differ between them depend on c.cancelled and c.command.
TEST_P(PromptTest, CancelsCleansAndIgnoresEarlierKeys) {
    const PromptCase& c = GetParam();
    // Everything is queued before the loop starts, in the order a user would act, so the early
    // keys are consumed or dropped before the menu is pressed.
    for (const Step& s : c.before + choose(c.command) + c.typed) host->add(s);
    // Taken after SetUp has drawn the figure and before any input is handled.
    const std::vector<uint8_t> before = test_support::snapshot();
    // Running out of input is the normal end; a run that stops with another exception fails here.
    EXPECT_THROW(run_menu_bar(), dev::ScriptExhausted);

    EXPECT_EQ(twindows[DROP_DOWN_WINDOW].hidden, 1) << "the command ran to its end";
    // A prompt that ignored Enter or Escape would still be waiting when the script ends, and its
    // window would still be visible.
    EXPECT_EQ(twindows[PROMPT_WINDOW].hidden, 1);
    EXPECT_STREQ(current_figure.name, c.figure_name);
    EXPECT_STREQ(figures_file_name, c.file_name);
    EXPECT_FLOAT_EQ(current_figure.scale, c.scale);
    // As it was, unless a name or file prompt was answered: then the figure
    // is placed anew (-1), and a save stores it at the new file's start.
    const int32_t offset = c.cancelled || c.command == Command::SCALE ? 7
                           : c.command == Command::SAVE_AS            ? 0
                                                                      : -1;
    // Traced through the choice above: NameEscapeFirst is cancelled and keeps 7, NameWithF1 saves
    // and gets 0, FileWithF1 opens and gets -1, and ScaleWithF1 keeps 7 although it is not
    // cancelled.
    EXPECT_EQ(figure_offset, offset);
    // A set, because directory iteration promises no order.
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(".")) files.insert(entry.path().filename());
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(echoes_, c.echoes);
    if (c.cancelled) {
        // Everything below the menu bar (whose button stays highlighted until
        // the next pointer event) is as it was.
        const auto below_bar = [](const std::vector<uint8_t>& screen) {
            // Skips 16 rows of 640 pixels, the first 10240 bytes, and keeps the rest of the
            // picture.
            return std::vector<uint8_t>(screen.begin() + 16 * 640, screen.end());
        };
        EXPECT_EQ(
            test_support::count_differences(below_bar(before), below_bar(test_support::snapshot())),
            0);
    }
}

// Wrapped in a vector so that it can stand between two keys() calls in a sum.
const std::vector<Step> f1 = {Step::ext_key(F1)};
// F1 shows the keys at the menu bar; F2 does nothing there.
const std::vector<Step> in_main_loop =
    keys({'q', ESCAPE, 'x'}) + std::vector<Step>{Step::ext_key(F2)};
// Answers the file prompt that follows the figure name; the lower-case letter ends up as "F.fig".
const std::vector<Step> file_f = keys({'f', ENTER});
// An entry row in which nothing has been typed.
const std::string blank8(8, ' ');

// Each prompt gets the same treatment: Escape at once, Escape after input, Tab and Ctrl-A in the
// middle, F1 in the middle, and keys typed beforehand. The dirty input has to give the same result
// as the clean one: 'a', Tab, Ctrl-A, 'b' leaves "AB". The last scale case types '9' early, so a
// leaked key would give 93 instead of 3. Names become part of the test names and have to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Prompts, PromptTest,
                         ::testing::Values(
                             // ---- figure name ("save as" with no file open: then the file prompt)
                             PromptCase{"NameEscapeFirst",
                                        Command::SAVE_AS,
                                        {},
                                        keys({ESCAPE}),
                                        true,
                                        "OLD",
                                        "",
                                        0.1f,
                                        {},
                                        {blank8}},
                             PromptCase{"NameEscapeAfterLetters",
                                        Command::SAVE_AS,
                                        {},
                                        keys({'a', 'b', ESCAPE}),
                                        true,
                                        "OLD",
                                        "",
                                        0.1f,
                                        {},
                                        {"ab      "}},
                             PromptCase{"NameThenEscapeAtTheFilePrompt",
                                        Command::SAVE_AS,
                                        {},
                                        keys({'a', 'b', ENTER, ESCAPE}),
                                        true,
                                        "OLD",
                                        "",
                                        0.1f,
                                        {},
                                        {"ab      ", blank8}},
                             PromptCase{"NameWithTabAndCtrlA",
                                        Command::SAVE_AS,
                                        {},
                                        keys({'a', TAB, CTRL_A, 'b', ENTER}) + file_f,
                                        false,
                                        "AB",
                                        "F.fig",
                                        0.1f,
                                        {"F.fig", "F.fig-journal"},
                                        {"ab      ", "f       "}},
                             PromptCase{"NameWithF1",
                                        Command::SAVE_AS,
                                        {},
                                        keys({'a'}) + f1 + keys({'b', ENTER}) + file_f,
                                        false,
                                        "AB",
                                        "F.fig",
                                        0.1f,
                                        {"F.fig", "F.fig-journal"},
                                        {"ab      ", "f       "}},
                             PromptCase{"NameAfterKeysInTheMainLoop",
                                        Command::SAVE_AS,
                                        in_main_loop,
                                        keys({'a', 'b', ENTER}) + file_f,
                                        false,
                                        "AB",
                                        "F.fig",
                                        0.1f,
                                        {"F.fig", "F.fig-journal"},
                                        {"ab      ", "f       "}},
                             // ---- figures file name (FILES > open forgets the figure's name)
                             PromptCase{"FileEscapeFirst",
                                        Command::OPEN,
                                        {},
                                        keys({ESCAPE}),
                                        true,
                                        "OLD",
                                        "",
                                        0.1f,
                                        {},
                                        {blank8}},
                             PromptCase{"FileEscapeAfterLetters",
                                        Command::OPEN,
                                        {},
                                        keys({'p', 'l', ESCAPE}),
                                        true,
                                        "OLD",
                                        "",
                                        0.1f,
                                        {},
                                        {"pl      "}},
                             PromptCase{"FileWithTabAndCtrlA",
                                        Command::OPEN,
                                        {},
                                        keys({'p', TAB, CTRL_A, 'l', ENTER}),
                                        false,
                                        "",
                                        "PL.fig",
                                        0.1f,
                                        {"PL.fig"},
                                        {"pl      "}},
                             PromptCase{"FileWithF1",
                                        Command::OPEN,
                                        {},
                                        keys({'p'}) + f1 + keys({'l', ENTER}),
                                        false,
                                        "",
                                        "PL.fig",
                                        0.1f,
                                        {"PL.fig"},
                                        {"pl      "}},
                             PromptCase{"FileAfterKeysInTheMainLoop",
                                        Command::OPEN,
                                        in_main_loop,
                                        keys({'p', 'l', ENTER}),
                                        false,
                                        "",
                                        "PL.fig",
                                        0.1f,
                                        {"PL.fig"},
                                        {"pl      "}},
                             // ---- scale
                             PromptCase{"ScaleEscapeFirst",
                                        Command::SCALE,
                                        {},
                                        keys({ESCAPE}),
                                        true,
                                        "OLD",
                                        "",
                                        0.1f,
                                        {},
                                        {blank8}},
                             PromptCase{"ScaleEscapeAfterDigits",
                                        Command::SCALE,
                                        {},
                                        keys({'2', ESCAPE}),
                                        true,
                                        "OLD",
                                        "",
                                        0.1f,
                                        {},
                                        {"2       "}},
                             PromptCase{"ScaleWithTabAndCtrlA",
                                        Command::SCALE,
                                        {},
                                        keys({'2', TAB, CTRL_A, '5', ENTER}),
                                        false,
                                        "OLD",
                                        "",
                                        25.0f,
                                        {},
                                        {"25      "}},
                             PromptCase{"ScaleWithF1",
                                        Command::SCALE,
                                        {},
                                        keys({'2'}) + f1 + keys({'5', ENTER}),
                                        false,
                                        "OLD",
                                        "",
                                        25.0f,
                                        {},
                                        {"25      "}},
                             PromptCase{"ScaleAfterKeysInTheMainLoop",
                                        Command::SCALE,
                                        keys({'9'}) + in_main_loop,
                                        keys({'3', ENTER}),
                                        false,
                                        "OLD",
                                        "",
                                        3.0f,
                                        {},
                                        {"3       "}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
