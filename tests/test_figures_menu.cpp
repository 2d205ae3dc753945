// The FIGURES and FILES commands and their prompts, driven through the menu
// driver with scripted pointer and key input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor_support.h"
#include "figure_bytes.h"
#include "held_lock.h"

namespace {

namespace fs = std::filesystem;
using test_support::Messages;

// Drop-down rows.
enum FiguresRow : int16_t { LIST = 1, DISPLAY, NEW, EDIT, SAVE, SAVE_AS, REMOVE };
constexpr int16_t OPEN = 1;

class FiguresMenuTest : public test_support::EditorTest<test_support::RecordingHost> {
protected:
    // Runs a menu-bar command on the drop-down row chosen by a press and a
    // release there, as the menu driver does after opening the drop-down.
    void run(std::string_view bar_label, int16_t (*command)(), int16_t row) {
        const MENU_ITEM* item = main_menu;
        while (item->window != MENU_END && bar_label != item->label) ++item;
        ASSERT_NE(item->window, MENU_END);
        c_position_twindow(item->child, item->child_left, item->child_top, item->child_right,
                           item->child_bottom);
        c_set_twindow(item->child, 1, 1);
        menu_parent_window = item->window;
        menu_parent_row = item->row;
        const TWINDOW& drop = twindows[item->child];
        const auto x = static_cast<int16_t>((drop.left - 1) * cell_width + cell_width / 2);
        const auto y = static_cast<int16_t>((drop.top + row - 2) * cell_height + cell_height / 2);
        script_.insert(script_.begin(), {dev::Step::move(x, y), dev::Step::press(),
                                         dev::Step::idle(), dev::Step::release()});
        for (const dev::Step& step : script_) host->add(step);
        script_.clear();
        EXPECT_EQ(command(), 1);
        menu_parent_window = menu_parent_row = -2;
        EXPECT_EQ(host->steps_left(), 0u) << "every prompt and message was answered";
    }
    void figures(int16_t row) { run("FIGURES", figures_command, row); }
    void files(int16_t row) { run("FILES", files_command, row); }

    // Input for the prompts and messages of the next command, in order. An
    // entry of `limit` characters ends without Enter.
    void enter(const std::string& text, size_t limit = 17) {
        for (char c : text) script_.push_back(dev::Step::key(static_cast<unsigned char>(c)));
        if (text.size() < limit) script_.push_back(dev::Step::key(13));
    }
    void answer_message() {
        script_.insert(script_.end(), {dev::Step::idle(), dev::Step::key(13)});
    }

    static void draw_elements(int n) {
        for (int i = 0; i < n; ++i)
            append_detail(i == 0 ? DETAIL_MOVE : DETAIL_DRAW, 0.1 * i, 0.05 * i);
    }

    // The names in the first row of the list window.
    static std::string listed() {
        const TWINDOW& w = twindows[10];
        std::string line =
            test_support::screen_text(w.top, w.left, w.right - w.left + 1, w.text_color);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }

    std::vector<dev::Step> script_;

private:
    const test_support::TempDir dir_{"figures_menu"};
};

// ---- prompts --------------------------------------------------------------------------

TEST_F(FiguresMenuTest, FileNamePromptComposesChecksAndOpens) {
    struct Case {
        std::string typed;
        int16_t result;
        const char* file_name;  // figures_file_name afterwards
        Messages messages;
    };
    const std::string letters19(19, 'a'), letters20(20, 'b');
    const Case cases[] = {
        {"plan", 0, "PLAN.fig", {}},
        {"plan.dat", 0, "PLAN.DAT", {}},
        {letters19, 0, "AAAAAAAAAAAAAAAAAAA.fig", {}},
        {letters20, 1, "AAAAAAAAAAAAAAAAAAA.fig", {"File name too long."}},
        {"", 1, "AAAAAAAAAAAAAAAAAAA.fig", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        host->messages.clear();
        enter(c.typed, 24);
        if (!c.messages.empty()) answer_message();
        for (const dev::Step& step : script_) host->add(step);
        script_.clear();
        figure_offset = 5;
        EXPECT_EQ(ask_figures_file(1), c.result);
        EXPECT_EQ(figure_offset, -1);
        EXPECT_STREQ(figures_file_name, c.file_name);
        EXPECT_NE(figures_file, nullptr);
        EXPECT_TRUE(fs::exists(c.file_name));
        EXPECT_EQ(host->messages, c.messages);
        EXPECT_EQ(twindows[9].hidden, 1);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3);
}

TEST_F(FiguresMenuTest, FigureNamePromptUpperCasesAndCutsToSixteen) {
    struct Case {
        std::string typed;
        int16_t result;
        const char* name;
    };
    const Case cases[] = {
        {"plan", 0, "PLAN"},
        {"abcdefghijklmnopq", 0, "ABCDEFGHIJKLMNOP"},  // the 17th character ends the entry
        {"x-1 y", 0, "X-1 Y"},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        enter(c.typed);
        for (const dev::Step& step : script_) host->add(step);
        script_.clear();
        std::memset(current_figure.name, '#', sizeof current_figure.name);
        figure_offset = 5;
        EXPECT_EQ(ask_figure_name(), c.result);
        EXPECT_STREQ(current_figure.name, c.name);
        // Nothing of the name before is left behind the NUL to be saved.
        for (size_t i = std::strlen(c.name); i < sizeof current_figure.name; ++i)
            EXPECT_EQ(current_figure.name[i], 0) << "byte " << i;
        EXPECT_EQ(figure_offset, -1);
        EXPECT_EQ(host->steps_left(), 0u);
    }
}

// ---- FIGURES --------------------------------------------------------------------------

TEST_F(FiguresMenuTest, ListAsksForAMissingFileAndCreatesNothing) {
    enter("nofile");
    answer_message();
    figures(LIST);
    EXPECT_EQ(host->messages, Messages{"File not found."});
    EXPECT_FALSE(fs::exists("NOFILE.fig"));
    EXPECT_STREQ(figures_file_name, "");
    EXPECT_EQ(figures_file, nullptr);

    // Nothing counts as open after the failure: the next list asks again.
    enter("");
    figures(LIST);
    EXPECT_EQ(host->messages.size(), 1u);
}

// A save that finds the file's lock held says so on the status line, shown
// at once, while it waits; it saves once the lock is given up, and the
// status line is the figure's again.
TEST_F(FiguresMenuTest, ASaveThatWaitsForTheLockSaysSoOnTheStatusLine) {
    std::strcpy(figures_file_name, "plan.fig");
    ASSERT_EQ(open_figures_file(1), 0);
    std::strcpy(current_figure.name, "ONE");
    figure_offset = -1;
    save_figure();
    ASSERT_TRUE(host->messages.empty());

    constexpr std::string_view waiting = "waiting for another program to finish changing plan.fig";
    const auto status = [&waiting] {
        return test_support::screen_text(test_support::STATUS_ROW, 2,
                                         static_cast<int>(waiting.size()),
                                         test_support::TEXT_COLOUR);
    };
    std::unique_ptr<FILE, int (*)(FILE*)> other(std::fopen("plan.fig", "rb"), &std::fclose);
    std::optional<test_support::HeldLock> lock;
    lock.emplace(other.get());
    std::vector<std::string> shown;
    host->on_present = [&] {
        shown.push_back(status());
        lock.reset();  // the other program ends its change
    };
    append_detail(DETAIL_DRAW, 4.0, 4.0);
    save_figure();
    host->on_present = nullptr;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), waiting);
    EXPECT_TRUE(host->messages.empty());
    EXPECT_NE(status(), waiting);
}

TEST_F(FiguresMenuTest, ListAsksOnceThenListsAtOnce) {
    std::strcpy(figures_file_name, "PLAN.fig");
    ASSERT_EQ(open_figures_file(1), 0);
    for (const char* name : {"ONE", "TWO"}) {
        std::strcpy(current_figure.name, name);
        figure_offset = -1;
        save_figure();
    }
    close_figures_file();
    figures_file_name[0] = 0;

    enter("plan");
    figures(LIST);
    EXPECT_EQ(listed(), "ONE                 TWO");
    EXPECT_STREQ(figures_file_name, "PLAN.fig");

    c_set_twindow(10, 1, 0);  // painted over with its fill
    c_set_twindow(10, 0, 0);
    ASSERT_EQ(listed(), "");
    figures(LIST);  // no prompt: the script holds only the menu choice
    EXPECT_EQ(listed(), "ONE                 TWO");
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(FiguresMenuTest, SaveAsksForNameAndFileThenStores) {
    draw_elements(3);
    enter("plan");
    enter("work");
    figures(SAVE);
    EXPECT_STREQ(current_figure.name, "PLAN");
    EXPECT_STREQ(figures_file_name, "WORK.fig");
    EXPECT_EQ(figure_offset, 0);
    EXPECT_EQ(fs::file_size("WORK.fig"), 36u + 10u * 3u);

    // Saved again in place, without a prompt.
    figures(SAVE);
    EXPECT_EQ(figure_offset, 0);
    EXPECT_EQ(fs::file_size("WORK.fig"), 66u);
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(FiguresMenuTest, EditLoadsAStoredFigureAndKeepsTheDrawingForAMissingOne) {
    draw_elements(2);
    enter("a");
    enter("work");
    figures(SAVE);
    reset_figure();
    draw_elements(4);

    // With no file open, edit asks for one (creating it when missing).
    enter("zzz");
    enter("other");
    figures(EDIT);
    EXPECT_TRUE(fs::exists("OTHER.fig"));
    EXPECT_EQ(figure_offset, -2);
    EXPECT_STREQ(current_figure.name, "ZZZ");
    EXPECT_EQ(detail_count, 4) << "the drawing now belongs to the new name";
    figures(SAVE);
    EXPECT_EQ(figure_offset, 0);
    EXPECT_EQ(fs::file_size("OTHER.fig"), 36u + 10u * 4u);

    enter("work");
    files(OPEN);
    enter("a");
    figures(EDIT);
    EXPECT_EQ(figure_offset, 0);
    EXPECT_EQ(detail_count, 2);
    EXPECT_STREQ(current_figure.name, "A");
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(FiguresMenuTest, SaveAsStoresANewRecordAndKeepsTheOldOne) {
    draw_elements(2);
    enter("a");
    enter("work");
    figures(SAVE);
    enter("b");
    figures(SAVE_AS);
    EXPECT_EQ(figure_offset, 56);
    EXPECT_EQ(load_figure("A"), 0);
    EXPECT_EQ(load_figure("B"), 56);
}

TEST_F(FiguresMenuTest, RemoveOnlyAsksForAName) {
    draw_elements(2);
    enter("a");
    enter("work");
    figures(SAVE);
    const auto size = fs::file_size("WORK.fig");
    enter("");
    figures(REMOVE);
    EXPECT_STREQ(current_figure.name, "");
    EXPECT_EQ(figure_offset, -1);
    EXPECT_EQ(detail_count, 2);
    EXPECT_EQ(fs::file_size("WORK.fig"), size);
    EXPECT_EQ(load_figure("A"), 0) << "nothing is removed from the file";
}

TEST_F(FiguresMenuTest, NewClosesTheFileSoTheNextSaveAsksAgain) {
    draw_elements(2);
    enter("a");
    enter("work");
    figures(SAVE);
    figures(NEW);
    EXPECT_EQ(figures_file, nullptr);
    EXPECT_STREQ(figures_file_name, "");
    EXPECT_EQ(detail_count, 0);
    EXPECT_STREQ(current_figure.name, "");
    EXPECT_FLOAT_EQ(current_figure.scale, 0.1f);

    draw_elements(1);
    enter("b");
    enter("work");
    figures(SAVE);
    EXPECT_EQ(figure_offset, 56);
}

TEST_F(FiguresMenuTest, DisplayChangesNothingStored) {
    draw_elements(3);
    current_figure.scale = 2.0f;
    figures(DISPLAY);
    EXPECT_EQ(detail_count, 3);
    EXPECT_FLOAT_EQ(current_figure.scale, 2.0f);
    EXPECT_EQ(figure_offset, -1);
}

// ---- FILES ------------------------------------------------------------------------------

TEST_F(FiguresMenuTest, OpenForgetsTheNameAndKeepsTheElements) {
    draw_elements(3);
    enter("a");
    enter("work");
    figures(SAVE);
    current_figure.scale = 0.5f;

    enter("other");
    files(OPEN);
    EXPECT_STREQ(current_figure.name, "");
    EXPECT_EQ(detail_count, 3);
    EXPECT_FLOAT_EQ(current_figure.scale, 0.5f);
    EXPECT_STREQ(figures_file_name, "OTHER.fig");
    EXPECT_EQ(figure_offset, -1);

    // The next save asks for a name only.
    enter("c");
    figures(SAVE);
    EXPECT_EQ(figure_offset, 0);
    EXPECT_EQ(fs::file_size("OTHER.fig"), 66u);
}

TEST_F(FiguresMenuTest, FailedCreationLeavesNoFileOpen) {
    fs::create_directory("DIR.fig");
    enter("work");
    files(OPEN);
    enter("dir");
    answer_message();
    files(OPEN);
    EXPECT_EQ(host->messages, Messages{"File DIR.fig is a folder, not a figures file."});
    EXPECT_EQ(figures_file, nullptr);
    EXPECT_STREQ(figures_file_name, "");

    // Save then asks for a file again instead of writing through no stream.
    draw_elements(1);
    enter("a");
    enter("work");
    figures(SAVE);
    EXPECT_EQ(figure_offset, 0);
    EXPECT_EQ(host->messages.size(), 1u);
}

TEST_F(FiguresMenuTest, NameWithoutAStreamCountsAsNoFile) {
    std::strcpy(figures_file_name, "GHOST.fig");
    draw_elements(1);
    enter("a");
    enter("work");
    figures(SAVE);
    EXPECT_STREQ(figures_file_name, "WORK.fig");
    EXPECT_EQ(figure_offset, 0);
    EXPECT_FALSE(fs::exists("GHOST.fig"));
}

}  // namespace

namespace {

// ---- names found on a file system that keeps case ----------------------------------------

void make_file(const std::string& name, const std::string& bytes = "") {
    fs::create_directories(fs::path(name).parent_path().empty() ? "."
                                                                : fs::path(name).parent_path());
    std::ofstream(name, std::ios::binary) << bytes;
}

// A typed name opens an existing file whose name differs only in case: the
// exact name first, else the one match, else among several the upper-cased
// name; several others are ambiguous and open nothing. A missing file is
// created under the name as composed, in the folder as found.
TEST_F(FiguresMenuTest, FilePromptFindsExistingFilesWhateverTheirCase) {
    struct Case {
        const char* label;
        std::vector<std::string> files;  // made before the prompt
        const char* typed;
        int16_t create;
        int16_t result;
        const char* opened;  // figures_file_name afterwards
        Messages messages;
    };
    const Case cases[] = {
        {"lower-case file", {"house.fig"}, "house", 0, 0, "house.fig", {}},
        {"mixed case", {"House.Fig"}, "HOUSE", 1, 0, "House.Fig", {}},
        {"exact name first", {"PLAN.fig", "plan.fig"}, "plan", 0, 0, "PLAN.fig", {}},
        {"several: the upper-cased one", {"plan.fig", "PLAN.FIG"}, "plan", 0, 0, "PLAN.FIG", {}},
        {"several others",
         {"plan.fig", "Plan.fig"},
         "plan",
         1,
         1,
         "",
         {"Several files match PLAN.fig: Plan.fig, plan.fig. None opened."}},
        {"folder found too",
         {"drawings/house.fig"},
         "Drawings/House",
         0,
         0,
         "drawings/house.fig",
         {}},
        {"new file in a folder found",
         {"drawings/other.fig"},
         "DRAWINGS/new",
         1,
         0,
         "drawings/NEW.fig",
         {}},
        {"new file", {}, "plan", 1, 0, "PLAN.fig", {}},
        {"missing, not created", {}, "plan", 0, 2, "", {}},
        {"slash as separator", {"figs.d/plan.fig"}, "./figs.d/plan", 0, 0, "./figs.d/plan.fig", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const test_support::TempDir dir("case_blind");
        for (const std::string& file : c.files) make_file(file, "");
        const bool existed = fs::exists(c.opened);
        reset_figure();
        host->messages.clear();
        enter(c.typed, 24);
        if (!c.messages.empty()) answer_message();
        for (const dev::Step& step : script_) host->add(step);
        script_.clear();
        EXPECT_EQ(ask_figures_file(c.create), c.result);
        EXPECT_STREQ(figures_file_name, c.opened);
        EXPECT_EQ(figures_file != nullptr, c.result == 0);
        EXPECT_EQ(host->messages, c.messages);
        // Nothing but the files made, and a created one.
        size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator("."))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, c.files.size() + (c.result == 0 && !existed ? 1 : 0));
        if (c.result == 0) {
            EXPECT_TRUE(fs::exists(c.opened));
            EXPECT_EQ(test_support::screen_text(test_support::STATUS_ROW, 56, 24,
                                                test_support::TEXT_COLOUR)
                          .substr(0, std::strlen(c.opened)),
                      c.opened)
                << "the status line shows the name as found";
        }
        close_figures_file();
    }
}

// list and edit reach a file whose name is in lower case, and edit does not
// create a second file beside it.
TEST_F(FiguresMenuTest, ListAndEditReachALowerCaseFile) {
    std::strcpy(figures_file_name, "house.fig");
    ASSERT_EQ(open_figures_file(1), 0);
    draw_elements(3);
    std::strcpy(current_figure.name, "ROOF");
    save_figure();
    reset_figure();

    enter("house");
    figures(LIST);
    EXPECT_EQ(listed(), "ROOF");
    reset_figure();
    enter("roof");
    enter("house");
    figures(EDIT);
    EXPECT_EQ(figure_offset, 0);
    EXPECT_EQ(detail_count, 3);
    EXPECT_STREQ(figures_file_name, "house.fig");
    EXPECT_FALSE(fs::exists("HOUSE.fig"));
    EXPECT_TRUE(host->messages.empty());
}

// An edit whose load fails says why and leaves the figure being edited as it
// was: its elements, its name and its stored place, so that a save still
// knows its record.
TEST_F(FiguresMenuTest, FailedEditLeavesTheFigureAsItWas) {
    draw_elements(4);
    enter("mine");
    enter("work");
    figures(SAVE);
    ASSERT_EQ(figure_offset, 0);
    // A damaged figure behind it: its count runs past the end of the file.
    test_support::Bytes damaged = test_support::Bytes().header("TORN", 9);
    damaged.detail(DETAIL_MOVE);
    std::ofstream("WORK.fig", std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(damaged.data.data()),
               static_cast<std::streamsize>(damaged.data.size()));

    enter("torn");
    answer_message();
    figures(EDIT);
    EXPECT_EQ(host->messages,
              Messages{"Figure TORN is cut short: 1 of its 9 details could be read. Not loaded."});
    EXPECT_STREQ(current_figure.name, "MINE");
    EXPECT_EQ(detail_count, 4);
    EXPECT_EQ(figure_offset, 0);

    append_detail(DETAIL_DRAW, 0.2, 0.2);
    figures(SAVE);
    EXPECT_EQ(host->messages.size(), 1u);
    // Grown past its record, it moves to the end; its own record, still
    // known, is no duplicate.
    EXPECT_EQ(figure_offset, 202);
    EXPECT_EQ(load_figure("MINE"), 202);
    EXPECT_EQ(detail_count, 5);
}

}  // namespace
