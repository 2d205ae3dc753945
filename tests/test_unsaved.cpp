// Unsaved work: which commands leave the figure with unsaved changes, the
// window title that shows it, and the close button that warns first.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor_support.h"
#include "journal.h"
#include "recovery.h"

namespace {

using dev::Step;
using test_support::cell;
using test_support::Pixel;

// ---- the title text ----------------------------------------------------------------------

struct TitleCase {
    const char *name, *file;
    bool unsaved;
    const char* title;
};

// The title is built from three inputs, and the table covers how they combine. With no name, no
// file and nothing unsaved, the bare program name is left. A missing name turns into "untitled" as
// soon as there is a file or an unsaved change to show. The mark goes straight after the name,
// before the file in brackets.
TEST(WindowTitle, NamesTheFigureItsFileAndTheMark) {
    const std::vector<TitleCase> cases{
        {"", "", false, "FIGURES EDITOR"},
        {"HOUSE", "plan.fig", true, "FIGURES EDITOR - HOUSE* (plan.fig)"},
        {"HOUSE", "plan.fig", false, "FIGURES EDITOR - HOUSE (plan.fig)"},
        {"HOUSE", "", false, "FIGURES EDITOR - HOUSE"},
        {"", "", true, "FIGURES EDITOR - untitled*"},
        {"", "PLAN.fig", false, "FIGURES EDITOR - untitled (PLAN.fig)"},
    };
    for (const TitleCase& c : cases) {
        char title[128];
        format_window_title(title, sizeof title, c.name, c.file, c.unsaved);
        EXPECT_STREQ(title, c.title);
    }
    // Twelve bytes hold eleven characters and the terminating null, so "FIGURES EDITOR - ..."
    // stops after "FIGURES EDI" and is still a proper string.
    char small[12];
    format_window_title(small, sizeof small, "HOUSE", "plan.fig", true);
    EXPECT_STREQ(small, "FIGURES EDI");  // cut to the buffer
}

// ---- the mark after each command -----------------------------------------------------------

class UnsavedTest : public test_support::EditorTest<test_support::RecordingHost> {
public:
    void SetUp() override {
        EditorTest::SetUp();
        begin_editing_session({});
    }
    // A stored figure HOUSE of two elements in SAVED.fig, just saved.
    void start_saved() {
        test_support::open_named_figure("SAVED.fig", "HOUSE");
        append_detail(DETAIL_MOVE, 0.1, 0.1);
        append_detail(DETAIL_CIRCLE, 0.05, 0.0);
        save_figure();
        // Without a history from before the save, an undo in a script can take back only what that
        // script did itself.
        forget_undo_history();
        track_changes();
        // A failed ASSERT in a helper returns from the helper only; the test that called it
        // carries on.
        ASSERT_FALSE(figure_has_unsaved_changes());
    }
    // Press on a menu-bar item (screen column) and release on the row of
    // its drop-down.
    void choose(int column, int row) {
        // The bar is screen row 1 and row 1 of a drop-down is screen row 3, so choose(INSERT, 4)
        // presses on cell(3, 1) and releases on cell(4, 6).
        const Pixel item = cell(column, 1), entry = cell(column + 1, 2 + row);
        host->add({Step::idle(), Step::move(item.x, item.y), Step::idle(), Step::press(),
                   Step::idle(), Step::move(entry.x, entry.y), Step::idle(), Step::release()});
    }
    void click(Pixel p) {
        host->add(
            {Step::idle(), Step::move(p.x, p.y), Step::press(), Step::idle(), Step::release()});
    }
    void type(const char* text) {
        host->add(Step::idle());
        host->type(text);
        host->add(Step::key(13));
    }
    // The scripts are free functions and lambdas outside the class; they queue their input on the
    // host through this.
    dev::ScriptedHost& scripted() { return *host; }
    void run_menu_bar() {
        // A click away from the bar makes c_menu() return 0. It has to be queued last, after the
        // steps under test, and each call adds its own, so a test can run the bar more than once.
        host->add({Step::idle(), Step::move(320, 300), Step::idle(), Step::press(), Step::idle(),
                   Step::release()});
        EXPECT_EQ(c_menu(main_menu), 0);
        // Steps left over would mean that a command ended early or never asked for its input.
        EXPECT_EQ(host->steps_left(), 0u);
    }

private:
    const test_support::TempDir dir_{"unsaved"};
};

// Screen columns inside the bar's items, in the form choose() takes.
constexpr int INSERT = 3, CHANGE = 13, FIGURES = 23;

struct CommandCase {
    const char* name;
    // Only queues input; nothing happens until the test calls run_menu_bar().
    std::function<void(UnsavedTest&)> script;
    bool unsaved;
};

class UnsavedCommandTest : public UnsavedTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(UnsavedCommandTest, MarksTheFigureOnlyWhenItChanged) {
    start_saved();
    GetParam().script(*this);
    run_menu_bar();
    EXPECT_EQ(figure_has_unsaved_changes(), GetParam().unsaved);
    // The test never refreshes the title itself, so the mark must have been brought up to date
    // while the menu bar ran.
    const std::string title = host->title();
    EXPECT_EQ(title.find('*') != std::string::npos, GetParam().unsaved) << title;
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host->messages.empty()) << host->messages.front();
}

// A drag for the circle, then a click without movement. In AChangeAfterTheWarningWarnsAgain the
// same gestures take an empty figure to two elements.
void insert_circle(UnsavedTest& t) {
    t.choose(INSERT, 4);
    t.scripted().add(
        {Step::idle(), Step::move(300, 200), Step::press(), Step::move(340, 230), Step::release()});
    t.click({600, 420});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UnsavedCommandTest,
    ::testing::Values(
        CommandCase{"insert", insert_circle, true},
        CommandCase{"undo_after_save",
                    [](UnsavedTest& t) {
                        insert_circle(t);
                        t.scripted().add({Step::idle(), Step::key(dev::KEY_UNDO), Step::idle()});
                    },
                    false},  // back to what was saved
        CommandCase{"origin",
                    [](UnsavedTest& t) {
                        t.choose(CHANGE, 3);
                        t.click({400, 300});
                    },
                    true},
        CommandCase{"scale",
                    [](UnsavedTest& t) {
                        t.choose(CHANGE, 4);
                        t.type("2");
                    },
                    true},
        CommandCase{"same_scale",
                    [](UnsavedTest& t) {
                        // The command runs to its end as in the case above, but the value typed is
                        // the one the figure already has, so running a command is not in itself a
                        // change.
                        t.choose(CHANGE, 4);
                        t.type("0.1");
                    },
                    false},
        CommandCase{"name",
                    [](UnsavedTest& t) {
                        t.choose(FIGURES, 7);  // *emove: asks for a name only
                        t.type("barn");
                    },
                    true},
        CommandCase{"redraw", [](UnsavedTest& t) { t.choose(CHANGE, 2); }, false},
        CommandCase{"display", [](UnsavedTest& t) { t.choose(FIGURES, 2); }, false},
        CommandCase{"list", [](UnsavedTest& t) { t.choose(FIGURES, 1); }, false},
        CommandCase{"insert_then_save",
                    [](UnsavedTest& t) {
                        insert_circle(t);
                        // No name is typed after this, as the figure has its name and file from
                        // start_saved().
                        t.choose(FIGURES, 5);
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnsavedTest, UndoAfterASaveIsAChange) {
    append_detail(DETAIL_MOVE, 0.1, 0.1);
    append_detail(DETAIL_CIRCLE, 0.05, 0.0);
    // Called after both appends, so they form one step and a single undo removes the two together.
    note_insertions();  // an undo step of this editing
    test_support::open_named_figure("UNDO.fig", "HOUSE");
    save_figure();
    // Unlike the undo_after_save case, this step is older than the save: two elements are stored,
    // and the undo leaves none, which differs from the file.
    host->add({Step::idle(), Step::key(dev::KEY_UNDO), Step::idle()});
    run_menu_bar();
    EXPECT_EQ(detail_count, 0);
    EXPECT_TRUE(figure_has_unsaved_changes());
    EXPECT_EQ(host->title(), "FIGURES EDITOR - HOUSE* (UNDO.fig)");
}

// Only a save that took makes the figure saved: one refused before it
// writes (no file to write to), or inside the locked write (its side file
// cannot be written: a file-size limit below the side file's size), leaves
// the changes unsaved, the mark in the title with them, and says why.
TEST_F(UnsavedTest, ASaveThatFailsLeavesTheChangesUnsaved) {
    struct Case {
        const char* label;
        bool close_file;
        rlim_t size_limit;  // RLIM_INFINITY: none
    };
    const Case cases[] = {
        {"no file", true, RLIM_INFINITY},
        {"side file not written", false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        reset_editor_state_for_start();
        begin_editing_session({});
        std::remove("SAVED.fig");
        std::remove("SAVED.fig-journal");
        start_saved();
        for (int i = 0; i < 40; ++i) append_detail(DETAIL_DRAW, 0.01 * i, 0.0);
        track_changes();
        ASSERT_TRUE(figure_has_unsaved_changes());
        if (c.close_file) close_figures_file();
        host->messages.clear();
        test_support::answer_errors(4);
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto old_signal = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead
        rlimit limited = before;
        limited.rlim_cur = c.size_limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        save_figure();
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
        std::signal(SIGXFSZ, old_signal);
        ASSERT_EQ(host->messages.size(), 1u) << "the failure is told once";
        track_changes();
        EXPECT_TRUE(figure_has_unsaved_changes());
        EXPECT_EQ(host->title(), "FIGURES EDITOR - HOUSE* (SAVED.fig)");
        EXPECT_FALSE(figfile::change_pending("SAVED.fig"));
        close_figures_file();
    }
}

TEST_F(UnsavedTest, NewAndEditOfASavedFigureActAtOnce) {
    start_saved();
    choose(FIGURES, 4);  // edit HOUSE: loaded as stored
    type("house");
    run_menu_bar();
    EXPECT_FALSE(figure_has_unsaved_changes());
    EXPECT_EQ(detail_count, 2);
    choose(FIGURES, 3);  // new
    run_menu_bar();
    EXPECT_FALSE(figure_has_unsaved_changes());
    EXPECT_EQ(host->title(), "FIGURES EDITOR");
    EXPECT_TRUE(host->messages.empty()) << host->messages.front();
}

// ---- commands that drop the figure ------------------------------------------------------------

int status_of(const std::function<void()>& run) {
    // In the tests the end of the program arrives as an exception that carries the exit status.
    // The -1 below means that the call simply returned.
    try {
        run();
    } catch (const dev::ProcessEnded& ended) {
        return ended.status;
    }
    return -1;
}

constexpr int EXIT = 71;

struct DiscardCase {
    const char* name;
    std::function<void(UnsavedTest&)> choose;  // the command, up to its guard
    std::function<void(UnsavedTest&)> after;   // what the command asks once it goes on
    const char* again;                         // what the warning says to choose again
    int status;                                // how the program ends; -1 it goes on
    int16_t count_after;                       // the elements it leaves
};

void PrintTo(const DiscardCase& c, std::ostream* out) { *out << c.name; }

const std::vector<DiscardCase>& discard_cases() {
    static const std::vector<DiscardCase> cases{
        {"new", [](UnsavedTest& t) { t.choose(FIGURES, 3); }, [](UnsavedTest&) {}, "new", -1, 0},
        {"edit", [](UnsavedTest& t) { t.choose(FIGURES, 4); },
         [](UnsavedTest& t) { t.type("house"); }, "edit", -1, 2},
        {"exit", [](UnsavedTest& t) { t.choose(EXIT, 0); }, [](UnsavedTest&) {}, "Confirm", 1, 3},
    };
    return cases;
}

class DiscardTest : public UnsavedTest, public ::testing::WithParamInterface<DiscardCase> {
protected:
    // The command chosen once more, and what it asks then; the run of the
    // menu bar ends with the program or with a click at rest.
    int choose_and_go_on() {
        GetParam().choose(*this);
        GetParam().after(*this);
        host->add({Step::idle(), Step::move(320, 300), Step::idle(), Step::press(), Step::idle(),
                   Step::release()});
        return status_of([] { c_menu(main_menu); });
    }
};

// With unsaved changes each of these commands first says so and changes
// nothing (the figure, its mark and its recovery file stay); chosen again
// with nothing changed since, it goes on. A change after the warning makes
// it warn again.
TEST_P(DiscardTest, UnsavedWorkIsToldOfFirst) {
    namespace fs = std::filesystem;
    const DiscardCase& c = GetParam();
    begin_editing_session(fs::current_path() / "state");
    start_saved();
    const std::string warning = std::string("Figure HOUSE has unsaved changes. Choosing ") +
                                c.again + " again discards them.";
    append_detail(DETAIL_CIRCLE, 0.02, 0.0);
    for (int warned = 1; warned <= 2; ++warned) {
        c.choose(*this);
        test_support::answer_error(*host);
        run_menu_bar();
        ASSERT_EQ(host->messages.size(), static_cast<size_t>(warned));
        EXPECT_EQ(host->messages.back(), warning);
        EXPECT_EQ(detail_count, 2 + warned);
        EXPECT_NE(host->title().find("HOUSE*"), std::string::npos) << host->title();
        finish_recovery_writes();
        EXPECT_TRUE(fs::exists(recovery_file_path())) << "the work is still kept";
        if (warned == 1) append_detail(DETAIL_DRAW, 0.03, 0.0);  // a change: warned anew
    }
    EXPECT_EQ(choose_and_go_on(), c.status);
    EXPECT_EQ(host->messages.size(), 2u) << "no further word";
    if (c.status < 0) {
        EXPECT_EQ(detail_count, c.count_after);
        EXPECT_FALSE(figure_has_unsaved_changes());
    }
}

// Nothing unsaved: the command goes on at once, without a word.
TEST_P(DiscardTest, ASavedFigureGoesWithoutAWord) {
    start_saved();
    EXPECT_EQ(choose_and_go_on(), GetParam().status);
    EXPECT_TRUE(host->messages.empty()) << host->messages.front();
    if (GetParam().status < 0) {
        EXPECT_EQ(detail_count, std::min<int16_t>(GetParam().count_after, 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, DiscardTest, ::testing::ValuesIn(discard_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- closing the window ----------------------------------------------------------------------

TEST_F(UnsavedTest, CloseWithoutChangesEndsAtOnce) {
    host->add(Step::quit());
    EXPECT_EQ(status_of([] { c_menu(main_menu); }), 1);
    EXPECT_TRUE(host->mode_restored());
}

TEST_F(UnsavedTest, CloseWithChangesWarnsAndTheSecondCloseEnds) {
    append_detail(DETAIL_MOVE, 0.2, 0.2);
    host->add({Step::quit(), Step::idle(2)});
    host->add({Step::quit()});  // while the warning is shown
    EXPECT_EQ(status_of([] { c_menu(main_menu); }), 1);
    // Only the first close warns; the second, arriving with nothing changed since, ends the
    // program.
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], "The figure has unsaved changes. Closing again discards them.");
}

TEST_F(UnsavedTest, AChangeAfterTheWarningWarnsAgain) {
    // The name alone is the first unsaved change, and it is also why the messages say "Figure
    // HOUSE" and not "The figure".
    std::snprintf(current_figure.name, sizeof current_figure.name, "HOUSE");
    host->add({Step::quit(), Step::idle(2), Step::key(13)});  // warned, then dismissed
    const Pixel insert = cell(3, 1), circle = cell(4, 6);
    // The second close comes after the circle is drawn but before the click that follows it in
    // insert_circle(), so it arrives in the middle of the command. The new elements make it warn
    // again; if it ended the program, the exception would fail the test.
    host->add({Step::idle(), Step::move(insert.x, insert.y), Step::idle(), Step::press(),
               Step::idle(), Step::move(circle.x, circle.y), Step::idle(), Step::release(),
               Step::idle(), Step::move(300, 200), Step::press(), Step::move(340, 230),
               Step::release(), Step::quit(), Step::idle(2), Step::key(13)});
    host->add({Step::idle(), Step::move(600, 420), Step::press(), Step::release()});
    host->add({Step::idle(), Step::move(320, 300), Step::idle(), Step::press(), Step::idle(),
               Step::release()});
    EXPECT_EQ(c_menu(main_menu), 0);
    EXPECT_EQ(detail_count, 2);
    EXPECT_EQ(
        host->messages,
        (test_support::Messages{"Figure HOUSE has unsaved changes. Closing again discards them.",
                                "Figure HOUSE has unsaved changes. Closing again discards them."}));
}

}  // namespace
