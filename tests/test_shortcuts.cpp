// The shortcuts at the menu bar, each against the mouse's way to the same
// command, with and without unsaved work: Ctrl+S (FIGURES > save),
// Ctrl+Shift+S (save as), Ctrl+O (FILES > open), Ctrl+N (FIGURES > new)
// must leave the figure, the figures file and the screen exactly as the
// mouse's choice does. Ctrl+Q ends as the close button does; F1 and ? show
// the keys until a key; Escape and the right button end an INSERT command;
// and none of these keys disturbs a name being typed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "control_key.h"
#include "editor_support.h"
#include "file_bytes.h"

namespace {

using dev::Step;
using test_support::cell;
using test_support::Pixel;

constexpr int16_t ENTER = 13, ESCAPE = 27, F1 = 59;

// What a command left behind.
struct Outcome {
    std::vector<FIG_DETAIL> records;
    std::string name, file;
    int32_t offset = 0;
    std::vector<uint8_t> file_bytes, screen;
    test_support::Messages messages;
    bool unsaved = false;
};

// Field by field, so that a failure says what differs.
void expect_same(const Outcome& a, const Outcome& b) {
    EXPECT_EQ(a.records.size(), b.records.size());
    EXPECT_TRUE(a.records.size() == b.records.size() &&
                (a.records.empty() || std::memcmp(a.records.data(), b.records.data(),
                                                  a.records.size() * sizeof a.records[0]) == 0));
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.file_bytes, b.file_bytes);
    EXPECT_EQ(test_support::count_differences(a.screen, b.screen), 0);
    EXPECT_EQ(a.messages, b.messages);
    EXPECT_EQ(a.unsaved, b.unsaved);
}

// A click on the title between the buttons: a menu bar returns.
Pixel title() { return cell(40, 1); }

std::vector<Step> click(Pixel p) {
    return {Step::idle(),  Step::move(p.x, p.y), Step::idle(),
            Step::press(), Step::idle(),         Step::release()};
}

// The mouse's choice of a drop-down entry: the button, the entry, and a
// click in the figure window after the command.
std::vector<Step> by_mouse(int button, int row) {
    const MENU_ITEM& item = main_menu[button];
    std::vector<Step> steps = click(cell(twindows[item.window].left + 1, 1));
    for (const Step& s : click(cell(item.child_left + 1, item.child_top + row - 1)))
        steps.push_back(s);
    return steps;
}

std::vector<Step> typed(const char* text) {
    std::vector<Step> steps;
    for (const char* c = text; *c; ++c) steps.push_back(Step::key(*c));
    steps.push_back(Step::key(ENTER));
    return steps;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ShortcutTest : public ::testing::Test {
protected:
    void TearDown() override { test_support::end_editor_test(); }

    // The editor started in a fresh folder on a figure HOUSE of plan.fig
    // with two segments, saved, or changed since (unsaved); then the menu
    // bar over the steps and a click in the figure window, until they are
    // used up.
    Outcome run(bool unsaved, const std::function<std::vector<Step>()>& steps) {
        dir = std::make_unique<test_support::TempDir>("shortcuts");
        host = &test_support::install_editor_host<test_support::RecordingHost>();
        test_support::start_editor_with();
        begin_editing_session({});
        test_support::open_named_figure("plan.fig", "HOUSE");
        append_detail(DETAIL_MOVE, 100.0, 100.0);
        append_detail(DETAIL_DRAW, 200.0, 150.0);
        save_figure();
        if (unsaved) append_detail(DETAIL_DRAW, 250.0, 50.0);
        for (const Step& s : steps()) host->add(s);
        for (const Step& s : click(title())) host->add(s);
        try {
            while (host->steps_left() > 0) c_menu(main_menu);
            // The bar once more, as the menu loop shows it after a command.
            for (const Step& s : click(title())) host->add(s);
            c_menu(main_menu);
        } catch (const dev::ScriptExhausted&) {
            ADD_FAILURE() << "the command waited for more";
        }
        if (figures_file) std::fflush(figures_file);
        Outcome o;
        o.records.assign(detail_array, detail_array + detail_count);
        o.name = current_figure.name;
        o.file = figures_file_name;
        o.offset = figure_offset;
        if (std::filesystem::exists("plan.fig"))
            o.file_bytes = test_support::file_bytes("plan.fig");
        o.screen = test_support::snapshot();
        o.messages = host->messages;
        o.unsaved = figure_has_unsaved_changes();
        test_support::end_editor_test();
        dir.reset();
        return o;
    }

    std::unique_ptr<test_support::TempDir> dir;
    test_support::RecordingHost* host = nullptr;
};

struct ShortcutCase {
    const char* what;
    Step key;
    int button, row;               // the menu entry it stands for
    std::vector<Step> afterwards;  // what the command then asks for
    bool guarded = false;          // with unsaved work it warns first, then goes on when chosen again
};

constexpr int FIGURES = 2, FILES = 3;

TEST_F(ShortcutTest, EachShortcutDoesWhatItsMenuEntryDoes) {
    const std::vector<ShortcutCase> cases = {
        {"Ctrl+S", Step::key(dev::control_code('s')), FIGURES, 5, {}},
        {"Ctrl+Shift+S", Step::key(dev::KEY_SAVE_AS), FIGURES, 6,
         std::vector<Step>{Step::idle()} + typed("roof")},
        {"Ctrl+O", Step::key(dev::control_code('o')), FILES, 1,
         std::vector<Step>{Step::idle()} + typed("other")},
        {"Ctrl+N", Step::key(dev::control_code('n')), FIGURES, 3, {}, true},
    };
    // The warning answered (a key), then the same choice again.
    const std::vector<Step> answer{Step::idle(3), Step::key(ENTER)};
    for (const ShortcutCase& c : cases) {
        for (bool unsaved : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (unsaved ? " with unsaved work" : " saved"));
            const bool twice = unsaved && c.guarded;
            const Outcome mouse = run(unsaved, [&] {
                const std::vector<Step> once = by_mouse(c.button, c.row) + c.afterwards;
                return twice ? once + answer + once : once;
            });
            const Outcome keys = run(unsaved, [&] {
                const std::vector<Step> once = std::vector<Step>{Step::idle(), c.key} + c.afterwards;
                return twice ? once + answer + once : once;
            });
            if (twice) {
                EXPECT_TRUE(keys.records.empty()) << "chosen again, it goes on";
            }
            expect_same(keys, mouse);
            EXPECT_FALSE(keys.unsaved && c.row == 5) << "a save leaves nothing unsaved";
        }
    }
}

// ---- Ctrl+Q ---------------------------------------------------------------------------

TEST_F(ShortcutTest, CtrlQEndsAtOnceWithoutUnsavedWorkAndWarnsFirstWithIt) {
    for (bool unsaved : {false, true}) {
        SCOPED_TRACE(unsaved ? "unsaved" : "saved");
        dir = std::make_unique<test_support::TempDir>("shortcuts");
        host = &test_support::install_editor_host<test_support::RecordingHost>();
        test_support::start_editor_with();
        begin_editing_session({});
        if (unsaved) append_detail(DETAIL_MOVE, 10.0, 10.0);
        host->add({Step::idle(), Step::key(dev::control_code('q'))});
        if (unsaved) {
            test_support::answer_error(*host);
            host->add({Step::idle(), Step::key(dev::control_code('q'))});
        }
        int status = -1;
        try {
            for (;;) c_menu(main_menu);
        } catch (const dev::ProcessEnded& e) {
            status = e.status;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(host->steps_left(), 0u);
        const test_support::Messages warned = {
            "The figure has unsaved changes. Closing again discards them."};
        EXPECT_EQ(host->messages, unsaved ? warned : test_support::Messages{});
        test_support::end_editor_test();
        dir.reset();
    }
}

// ---- the keys window ------------------------------------------------------------------

TEST_F(ShortcutTest, F1AndQuestionMarkShowTheKeysUntilAKey) {
    for (const Step& key : {Step::ext_key(F1), Step::key('?')}) {
        dir = std::make_unique<test_support::TempDir>("shortcuts");
        auto& watching = test_support::install_editor_host<test_support::WatchingHost>();
        test_support::start_editor_with();
        begin_editing_session({});
        for (const Step& s : click(title())) watching.add(s);
        c_menu(main_menu);
        const std::vector<uint8_t> before = test_support::snapshot();
        std::string shown;
        watching.on_poll = [&shown] {
            if (twindows[14].hidden == 0 && shown.empty())
                shown = test_support::screen_text(twindows[14].top, twindows[14].left, 37,
                                                  twindows[14].text_color);
        };
        watching.add({Step::idle(), key, Step::idle(3), Step::key('x')});
        for (const Step& s : click(title())) watching.add(s);
        c_menu(main_menu);
        EXPECT_EQ(watching.steps_left(), 0u);
        EXPECT_EQ(shown.substr(0, 3), "F10");
        EXPECT_NE(shown.find("menus"), std::string::npos) << shown;
        EXPECT_EQ(test_support::count_differences(before, test_support::snapshot()), 0);
        test_support::end_editor_test();
        dir.reset();
    }
}

TEST(KeyHelp, ListsTheShortcutsAndTheMenuLetters) {
    std::string all;
    for (const KeyHelp& k : key_help) all += std::string(k.keys) + " ";
    for (const char* key :
         {"F10", "Ctrl+S", "Ctrl+Shift+S", "Ctrl+O", "Ctrl+N", "Ctrl+Q", "Ctrl+Z", "Ctrl+Y",
          "Ctrl+A", "Ctrl+C", "Ctrl+V", "Ctrl+D", "F1", "Escape", "Delete"})
        EXPECT_NE(all.find(key), std::string::npos) << key;
    for (const MENU_ITEM* it = main_menu; it->window != MENU_END; ++it) {
        const std::string alt = std::string("Alt+") + c_menu_letter(main_menu, it);
        EXPECT_NE(all.find(alt), std::string::npos) << alt;
    }
}

// ---- ending INSERT --------------------------------------------------------------------

TEST_F(ShortcutTest, EscapeOrTheRightButtonEndsAnInsertCommand) {
    struct Ending {
        const char* what;
        std::vector<Step> steps;
    };
    const std::vector<Ending> endings = {
        {"a still click", {Step::idle(), Step::move(400, 300), Step::press(), Step::release()}},
        {"Escape", {Step::idle(), Step::key(ESCAPE)}},
        {"the right button", {Step::idle(), Step::press(MOUSE_RIGHT), Step::release(MOUSE_RIGHT)}},
    };
    for (int row : {1, 2, 4, 5}) {  // line, rectangle, circle, ellipse
        for (const Ending& e : endings) {
            SCOPED_TRACE(std::string(e.what) + " in INSERT entry " + std::to_string(row));
            dir = std::make_unique<test_support::TempDir>("shortcuts");
            host = &test_support::install_editor_host<test_support::RecordingHost>();
            test_support::start_editor_with();
            begin_editing_session({});
            for (const Step& s : by_mouse(0, row)) host->add(s);
            // One element, the ending, then a drag the ended command must not take.
            host->add({Step::idle(), Step::move(200, 200), Step::press(), Step::move(260, 240),
                       Step::release()});
            for (const Step& s : e.steps) host->add(s);
            host->add({Step::idle(), Step::move(300, 300), Step::press(), Step::move(360, 340),
                       Step::release()});
            for (const Step& s : click(title())) host->add(s);
            while (host->steps_left() > 0) c_menu(main_menu);
            const int16_t one = detail_count;
            EXPECT_GT(one, 0);
            EXPECT_EQ(host->steps_left(), 0u);
            EXPECT_TRUE(host->messages.empty());
            // The same element and its ending by a still click insert as much.
            EXPECT_EQ(one, row == 1 ? 2 : (row == 2 ? 5 : 2));
            test_support::end_editor_test();
            dir.reset();
        }
    }
}

// ---- names are typed whatever the keys ------------------------------------------------

TEST_F(ShortcutTest, ShortcutKeysTypedInAPromptAreNoShortcuts) {
    const Outcome plain = run(false, [] {
        return by_mouse(FIGURES, 6) + std::vector<Step>{Step::idle()} + typed("a?b");
    });
    const std::vector<Step> with_keys = {Step::idle(),
                                         Step::key('a'),
                                         Step::key(dev::control_code('s')),
                                         Step::key(dev::control_code('q')),
                                         Step::key(dev::control_code('n')),
                                         Step::key(dev::control_code('o')),
                                         Step::key(dev::control_code('e')),
                                         Step::key(dev::KEY_SAVE_AS),
                                         Step::ext_key(F1),
                                         Step::ext_key(68),                         // F10
                                         Step::ext_key(dev::alt_letter_scan('f')),  // Alt+F
                                         Step::key('?'),
                                         Step::key('b'),
                                         Step::key(ENTER)};
    const Outcome keys = run(false, [&with_keys] { return by_mouse(FIGURES, 6) + with_keys; });
    expect_same(keys, plain);
    EXPECT_EQ(keys.name, "A?B");
}

}  // namespace
