// Unsaved work: which commands leave the figure with unsaved changes, the
// window title that shows it, and the close button that warns first.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "editor_support.h"
#include "journal.h"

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
        forget_undo_history();
        track_changes();
        ASSERT_FALSE(figure_has_unsaved_changes());
    }
    // Press on a menu-bar item (screen column) and release on the row of
    // its drop-down.
    void choose(int column, int row) {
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
    dev::ScriptedHost& scripted() { return *host; }
    void run_menu_bar() {
        host->add({Step::idle(), Step::move(320, 300), Step::idle(), Step::press(), Step::idle(),
                   Step::release()});
        EXPECT_EQ(c_menu(main_menu), 0);
        EXPECT_EQ(host->steps_left(), 0u);
    }

private:
    const test_support::TempDir dir_{"unsaved"};
};

constexpr int INSERT = 3, CHANGE = 13, FIGURES = 23;

struct CommandCase {
    const char* name;
    std::function<void(UnsavedTest&)> script;
    bool unsaved;
};

class UnsavedCommandTest : public UnsavedTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(UnsavedCommandTest, MarksTheFigureOnlyWhenItChanged) {
    start_saved();
    GetParam().script(*this);
    run_menu_bar();
    EXPECT_EQ(figure_has_unsaved_changes(), GetParam().unsaved);
    const std::string title = host->title();
    EXPECT_EQ(title.find('*') != std::string::npos, GetParam().unsaved) << title;
    EXPECT_TRUE(host->messages.empty()) << host->messages.front();
}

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
                        t.choose(FIGURES, 5);
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnsavedTest, UndoAfterASaveIsAChange) {
    append_detail(DETAIL_MOVE, 0.1, 0.1);
    append_detail(DETAIL_CIRCLE, 0.05, 0.0);
    note_insertions();  // an undo step of this editing
    test_support::open_named_figure("UNDO.fig", "HOUSE");
    save_figure();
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

TEST_F(UnsavedTest, NewAndEditStartTheFigureAfresh) {
    start_saved();
    append_detail(DETAIL_MOVE, 0.2, 0.2);
    ASSERT_TRUE(figure_has_unsaved_changes());
    choose(FIGURES, 4);  // edit HOUSE: loaded as stored
    type("house");
    run_menu_bar();
    EXPECT_FALSE(figure_has_unsaved_changes());
    EXPECT_EQ(detail_count, 2);
    choose(FIGURES, 3);  // new
    run_menu_bar();
    EXPECT_FALSE(figure_has_unsaved_changes());
    EXPECT_EQ(host->title(), "FIGURES EDITOR");
}

// ---- closing the window ----------------------------------------------------------------------

int status_of(const std::function<void()>& run) {
    try {
        run();
    } catch (const dev::ProcessEnded& ended) {
        return ended.status;
    }
    return -1;
}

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
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], "The figure has unsaved changes. Closing again discards them.");
}

TEST_F(UnsavedTest, AChangeAfterTheWarningWarnsAgain) {
    std::snprintf(current_figure.name, sizeof current_figure.name, "HOUSE");
    host->add({Step::quit(), Step::idle(2), Step::key(13)});  // warned, then dismissed
    const Pixel insert = cell(3, 1), circle = cell(4, 6);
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
