// Undo and redo: Ctrl+Z takes back what one pick inserted, Ctrl+Y and
// Ctrl+Shift+Z (which the host gives as Ctrl+Y) bring it back, at the menu
// bar and inside an insert command; a new insertion drops what could be
// brought back; what was taken back is neither drawn nor saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor_support.h"

namespace {

using dev::Step;
using test_support::cell;
using test_support::device_of;
using test_support::LINE_COLOUR;
using test_support::Pixel;
using test_support::screen_text;
using test_support::STATUS_ROW;
using test_support::TEXT_COLOUR;

const Step UNDO = Step::key(dev::KEY_UNDO);
const Step REDO = Step::key(dev::KEY_REDO);

enum InsertRow : int { LINE = 1, RECTANGLE, ARC, CIRCLE, ELLIPSE };

// Line-colour pixels inside the figure window.
int figure_ink() {
    const GWINDOW& g = gwindows[1];
    int n = 0;
    for (int y = g.dev_top + 1; y < g.dev_bottom; ++y)
        for (int x = g.dev_left + 1; x < g.dev_right; ++x)
            n += test_support::pixel(x, y) == LINE_COLOUR;
    return n;
}

class UndoTest : public test_support::EditorTest<test_support::WatchingHost> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        begin_editing_session({});  // no recovery file
    }

    // INSERT on the menu bar, then the entry of the drop-down.
    void choose_insert(int row) {
        const Pixel insert = cell(3, 1), entry = cell(3, 2 + row);
        host->add({Step::idle(), Step::move(insert.x, insert.y), Step::idle(), Step::press(),
                   Step::idle(), Step::move(entry.x, entry.y), Step::idle(), Step::release()});
    }
    void drag(Pixel p, Pixel r) {
        host->add({Step::idle(), Step::move(p.x, p.y), Step::press(), Step::move(r.x, r.y),
                   Step::release()});
    }
    // One element of the kind the command inserts, placed by n.
    void pick(int row, int n) {
        const auto x = static_cast<int16_t>(150 + 120 * n);
        drag({x, 200}, {static_cast<int16_t>(x + 40), 240});
        if (row != ARC) return;
        host->add({Step::idle(), Step::move(static_cast<int16_t>(x + 60), 200), Step::press(),
                   Step::release()});
        host->add({Step::idle(), Step::move(x, 150), Step::press(), Step::release()});
    }
    // A click without moving: ends an insert command.
    void end_command() {
        host->add({Step::idle(), Step::move(600, 420), Step::press(), Step::release()});
    }
    void keys(std::initializer_list<Step> steps) {
        for (const Step& s : steps) host->add({s, Step::idle()});
    }
    // A click in the figure window: the menu bar returns.
    int16_t run_menu_bar() {
        host->add({Step::idle(), Step::move(320, 300), Step::idle(), Step::press(), Step::idle(),
                   Step::release()});
        const int16_t value = c_menu(main_menu);
        EXPECT_EQ(host->steps_left(), 0u);
        return value;
    }
    // Each new element count seen while input is awaited, with whether the
    // figure window then showed any line.
    void watch_counts() {
        host->on_poll = [this] {
            if (!counts.empty() && counts.back() == detail_count) return;
            counts.push_back(detail_count);
            drawn.push_back(figure_ink() > 0);
        };
    }
    std::vector<FIG_DETAIL> records() const { return {detail_array, detail_array + detail_count}; }
    std::vector<int> counts;
    std::vector<bool> drawn;
};

bool same_records(const std::vector<FIG_DETAIL>& a, const std::vector<FIG_DETAIL>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

// ---- each element kind at the menu bar ------------------------------------------------

struct KindCase {
    const char* name;
    int row;
    // Element counts seen: two elements inserted, then undo, undo, undo
    // past the start, redo, redo, redo past the end.
    std::vector<int> counts;
};

class UndoKindTest : public UndoTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(UndoKindTest, EachPickIsOneStepBackAndForth) {
    const KindCase& c = GetParam();
    watch_counts();
    choose_insert(c.row);
    pick(c.row, 0);
    pick(c.row, 1);
    end_command();
    keys({UNDO, UNDO, UNDO, REDO, REDO, REDO});
    const int full = *std::max_element(c.counts.begin(), c.counts.end());
    std::vector<FIG_DETAIL> inserted;
    host->on_poll = [this, &inserted, full, watch = host->on_poll] {
        if (inserted.empty() && detail_count == full) inserted = records();
        watch();
    };
    EXPECT_EQ(run_menu_bar(), 0);
    EXPECT_EQ(counts, c.counts);
    ASSERT_FALSE(drawn.empty());
    // Fully taken back: nothing but the origin mark in the figure window.
    const auto empty_at = std::find(counts.begin(), counts.end(), 0) - counts.begin();
    EXPECT_FALSE(drawn[static_cast<size_t>(empty_at)]);
    EXPECT_TRUE(drawn.back());
    EXPECT_TRUE(same_records(records(), inserted)) << "redo restores the records exactly";
    const std::string count = std::to_string(detail_count) + " ";
    EXPECT_EQ(screen_text(STATUS_ROW, 21, static_cast<int>(count.size()), TEXT_COLOUR), count);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UndoKindTest,
                         ::testing::Values(KindCase{"line", LINE, {0, 2, 4, 2, 0, 2, 4}},
                                           KindCase{
                                               "rectangle", RECTANGLE, {0, 5, 10, 5, 0, 5, 10}},
                                           // the arc's centre records stand while its
                                           // angles are picked
                                           KindCase{"arc", ARC, {0, 3, 5, 8, 10, 5, 0, 5, 10}},
                                           KindCase{"circle", CIRCLE, {0, 2, 4, 2, 0, 2, 4}},
                                           KindCase{"ellipse", ELLIPSE, {0, 2, 4, 2, 0, 2, 4}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- inside a pick command ---------------------------------------------------------------

TEST_F(UndoTest, KeysWorkWhileAPickIsAwaitedAndTheCommandGoesOn) {
    choose_insert(CIRCLE);
    pick(CIRCLE, 0);
    pick(CIRCLE, 1);
    keys({UNDO});
    pick(CIRCLE, 2);
    end_command();
    keys({REDO});  // the new circle dropped the one taken back
    EXPECT_EQ(run_menu_bar(), 0);
    ASSERT_EQ(detail_count, 4);
    EXPECT_EQ(int16_t{detail_array[2].type}, DETAIL_MOVE);
    double x = 0.0, y = 0.0;
    c_device_to_world(1, 150 + 240, 200, &x, &y);
    EXPECT_EQ(float{detail_array[2].x}, static_cast<float>(x)) << "the third circle's centre";
}

// Undo inside a command redraws the figure window only: the status line
// keeps the command's prompt and the menu bar its highlighted button.
TEST_F(UndoTest, UndoInsideACommandKeepsTheCommandsScreen) {
    for (int row : {LINE, CIRCLE, ARC}) {
        SCOPED_TRACE(row);
        choose_insert(row);
        pick(row, 0);
        keys({UNDO});
        end_command();
        std::vector<uint8_t> before_undo, after_undo;
        // The last look before the undo, and the first after it.
        host->on_poll = [&] {
            if (detail_count > 0) before_undo = test_support::snapshot();
            if (!before_undo.empty() && detail_count == 0 && after_undo.empty())
                after_undo = test_support::snapshot();
        };
        host->add({Step::idle(), Step::move(320, 300), Step::idle(), Step::press(), Step::idle(),
                   Step::release()});
        EXPECT_EQ(c_menu(main_menu), 0);
        ASSERT_FALSE(before_undo.empty());
        ASSERT_FALSE(after_undo.empty());
        const GWINDOW& g = gwindows[1];
        int outside = 0, inside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const size_t i = static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
                const bool in_figure =
                    y >= g.dev_top && y <= g.dev_bottom && x >= g.dev_left && x <= g.dev_right;
                (in_figure ? inside : outside) += before_undo[i] != after_undo[i];
            }
        EXPECT_EQ(outside, 0) << "menu bar and status line as the command left them";
        EXPECT_GT(inside, 0) << "the element taken back is gone from the figure window";
        EXPECT_EQ(detail_count, 0);
        host->on_poll = nullptr;
    }
}

TEST_F(UndoTest, ThePickAfterAnUndoShowsItsCrossHairAtThePress) {
    choose_insert(CIRCLE);
    pick(CIRCLE, 0);
    keys({UNDO});
    const Pixel press{390, 250};
    host->add({Step::idle(), Step::move(press.x, press.y), Step::press(), Step::idle(2)});
    int cross_hair = -1;
    host->on_poll = [&] {
        int16_t buttons = 0, x = 0, y = 0;
        dev::machine().mouse.get_state(buttons, x, y);
        const bool pressed_there = buttons != 0 && x == press.x && y == press.y;
        if (pressed_there && cross_hair < 0) cross_hair = test_support::pixel(5, press.y);
    };
    host->add({Step::move(430, 280), Step::release()});
    end_command();
    EXPECT_EQ(run_menu_bar(), 0);
    EXPECT_EQ(cross_hair, pick_color);
    EXPECT_EQ(detail_count, 2);
}

TEST_F(UndoTest, ALineSegmentAfterAnUndoStartsANewPolyline) {
    choose_insert(LINE);
    const Pixel a{200, 200}, b{260, 230}, c{320, 200}, d{380, 230};
    drag(a, b);
    drag(b, c);  // joined: a draw alone
    keys({UNDO});
    drag(c, d);  // pressed where the taken-back segment ended
    end_command();
    EXPECT_EQ(run_menu_bar(), 0);
    const std::vector<int16_t> expected{DETAIL_MOVE, DETAIL_DRAW, DETAIL_MOVE, DETAIL_DRAW};
    std::vector<int16_t> types;
    for (int i = 0; i < detail_count; ++i) types.push_back(detail_array[i].type);
    EXPECT_EQ(types, expected);
}

TEST_F(UndoTest, KeysDoNothingWhileAPromptIsOpen) {
    append_detail(DETAIL_MOVE, 0.0, 0.0);
    append_detail(DETAIL_CIRCLE, 0.1, 0.0);
    note_insertions();
    const Pixel change = cell(13, 1), scale = cell(13, 2 + 4);
    host->add({Step::idle(), Step::move(change.x, change.y), Step::idle(), Step::press(),
               Step::idle(), Step::move(scale.x, scale.y), Step::idle(), Step::release(),
               Step::idle(), UNDO, Step::key('2'), Step::key(13)});
    EXPECT_EQ(run_menu_bar(), 0);
    EXPECT_EQ(detail_count, 2);
}

TEST_F(UndoTest, TheRedrawKeepsTheViewOfTheScreen) {
    choose_insert(CIRCLE);
    pick(CIRCLE, 0);
    pick(CIRCLE, 1);
    end_command();
    EXPECT_EQ(run_menu_bar(), 0);
    redraw_figure(current_figure.scale, 0.0, 0.0);  // display: a tenth, about the centre
    const auto displayed = test_support::snapshot();
    host->add({UNDO, Step::idle(), REDO, Step::idle()});
    EXPECT_EQ(run_menu_bar(), 0);
    EXPECT_EQ(detail_count, 4);
    // The figure window as the display command showed it (inside its edges,
    // where the undo's redraw puts the frame back: test_redraw_borders), and
    // the labels of the menu bar written again.
    const auto now = test_support::snapshot();
    const GWINDOW& g = gwindows[1];
    int differences = 0;
    for (int y = g.dev_top + 1; y < g.dev_bottom; ++y)
        for (int x = g.dev_left + 1; x < g.dev_right; ++x)
            differences += displayed[static_cast<size_t>(y) * 640 + x] != now[y * 640 + x];
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(screen_text(1, 2, 6, TEXT_COLOUR), "INSERT");
    EXPECT_EQ(screen_text(1, 70, 4, TEXT_COLOUR), "EXIT");
}

// ---- what is saved -----------------------------------------------------------------------

TEST_F(UndoTest, SavingAfterAnUndoWritesWhatTheScreenShows) {
    const test_support::TempDir dir("undo_save");
    test_support::open_named_figure("UNDO.fig", "HOUSE");
    choose_insert(CIRCLE);
    pick(CIRCLE, 0);
    pick(CIRCLE, 1);
    end_command();
    EXPECT_EQ(run_menu_bar(), 0);
    save_figure();  // four slots: two circles
    host->add({UNDO, Step::idle()});
    EXPECT_EQ(run_menu_bar(), 0);
    EXPECT_EQ(int16_t{detail_array[2].type}, DETAIL_EMPTY) << "the slots taken back are empty";
    EXPECT_EQ(int16_t{detail_array[3].type}, DETAIL_EMPTY);
    save_figure();  // in place: the second circle's slots are written empty
    close_figures_file();

    FILE* in = std::fopen("UNDO.fig", "rb");
    ASSERT_NE(in, nullptr);
    FIG_HEADER header{};
    std::array<FIG_DETAIL, 4> slots{};
    ASSERT_EQ(std::fread(&header, sizeof header, 1, in), 1u);
    ASSERT_EQ(std::fread(slots.data(), sizeof slots[0], slots.size(), in), slots.size());
    std::fclose(in);
    EXPECT_EQ(int16_t{header.count}, 4);
    EXPECT_EQ(int16_t{slots[1].type}, DETAIL_CIRCLE);
    EXPECT_EQ(int16_t{slots[2].type}, DETAIL_EMPTY);
    EXPECT_EQ(int16_t{slots[3].type}, DETAIL_EMPTY);
}

// ---- how far back ------------------------------------------------------------------------

TEST_F(UndoTest, UndoStopsAtTheStartOfTheFigure) {
    append_detail(DETAIL_MOVE, 0.0, 0.0);
    append_detail(DETAIL_CIRCLE, 0.1, 0.0);
    forget_undo_history();  // as a load leaves it
    host->add({UNDO, Step::idle(), UNDO, Step::idle()});
    EXPECT_EQ(run_menu_bar(), 0);
    EXPECT_EQ(detail_count, 2);
    EXPECT_EQ(int16_t{detail_array[1].type}, DETAIL_CIRCLE);
}

}  // namespace
