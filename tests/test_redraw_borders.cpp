// Redraws after an undo or an edit of elements keep the window's frame as
// start-up drew it: the grey side borders of the figure window and the
// menu bar's bottom row, also where the figure's lines cross them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editor_support.h"

namespace {

using dev::Step;
using test_support::device_of;
using test_support::Pixel;

FIG_DETAIL rec(int16_t type, double x = 0.0, double y = 0.0) {
    return {type, static_cast<float>(x), static_cast<float>(y)};
}

// The pixels of the frame: both side columns from the row under the menu
// bar to the row over the status line, and the menu bar's bottom row.
struct Frame {
    std::vector<int> left, right, bar;
};

Frame frame_now() {
    Frame f;
    for (int y = 21; y <= 458; ++y) {
        f.left.push_back(test_support::pixel(0, y));
        f.right.push_back(test_support::pixel(639, y));
    }
    for (int x = 0; x < 640; ++x) f.bar.push_back(test_support::pixel(x, 20));
    return f;
}

// Where two runs of pixels first differ (-1: nowhere).
int first_difference(const std::vector<int>& a, const std::vector<int>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<int>(i);
    return -1;
}

// A short line to edit, and two long lines that run over every edge of the
// figure window, drawn over the frame where they cross it.
const std::vector<FIG_DETAIL> FIGURE{
    rec(DETAIL_MOVE, -0.3, -0.2), rec(DETAIL_DRAW, -0.2, -0.17),  // the one edited
    rec(DETAIL_MOVE, -0.7, -0.2), rec(DETAIL_DRAW, 0.7, 0.45),
    rec(DETAIL_MOVE, 0.3, -1.0),  rec(DETAIL_DRAW, 0.3, 1.0),
};

struct EditCase {
    const char* name;
    std::vector<Step> keys;
    friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
};

class BorderTest : public test_support::EditorTest<test_support::WatchingHost> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        begin_editing_session({});  // no recovery file
        at_start = frame_now();
    }
    // The frame as it was (start-up's, with the lines that cross it).
    static void expect_frame(const Frame& was, const std::string& after) {
        const Frame now = frame_now();
        EXPECT_EQ(first_difference(now.left, was.left), -1) << after << ": left side, from row 21";
        EXPECT_EQ(first_difference(now.right, was.right), -1)
            << after << ": right side, from row 21";
        EXPECT_EQ(first_difference(now.bar, was.bar), -1) << after << ": row 20, from column 0";
    }
    void keys(const std::vector<Step>& steps) {
        for (const Step& s : steps) host->add({s, Step::idle()});
    }
    void click(Pixel p) {
        host->add({Step::move(p.x, p.y), Step::idle(), Step::press(), Step::idle(), Step::release(),
                   Step::idle()});
    }
    // The menu bar waits until the steps are used up.
    void run_menu_bar() { test_support::run_menu_bar_until_done(); }
    std::vector<FIG_DETAIL> records() const { return {detail_array, detail_array + detail_count}; }
    Frame at_start;
};

bool same(const std::vector<FIG_DETAIL>& a, const std::vector<FIG_DETAIL>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

class EditBorderTest : public BorderTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditBorderTest, TheFrameStaysThroughTheEditItsUndoAndItsRedo) {
    std::copy(FIGURE.begin(), FIGURE.end(), detail_array);
    detail_count = static_cast<int16_t>(FIGURE.size());
    forget_undo_history();
    redraw_in_last_view();
    // Start-up's frame but where the long lines cross it.
    const Frame drawn = frame_now();
    const auto only_ink = [](const std::vector<int>& now, const std::vector<int>& was) {
        int crossings = 0;
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i] == was[i]) continue;
            EXPECT_EQ(now[i], test_support::LINE_COLOUR) << i;
            ++crossings;
        }
        return crossings;
    };
    EXPECT_GT(only_ink(drawn.left, at_start.left) + only_ink(drawn.right, at_start.right) +
                  only_ink(drawn.bar, at_start.bar),
              0);

    click(device_of(-0.25, -0.185));
    keys(GetParam().keys);
    run_menu_bar();
    const std::vector<FIG_DETAIL> edited = records();
    ASSERT_FALSE(same(edited, FIGURE)) << "the edit changed nothing";
    expect_frame(drawn, GetParam().name);

    keys({Step::key(dev::KEY_UNDO)});
    run_menu_bar();
    ASSERT_TRUE(same(records(), FIGURE));
    expect_frame(drawn, std::string("undo of ") + GetParam().name);

    keys({Step::key(dev::KEY_REDO)});
    run_menu_bar();
    ASSERT_TRUE(same(records(), edited));
    expect_frame(drawn, std::string("redo of ") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditBorderTest,
    ::testing::Values(EditCase{"delete", {Step::ext_key(83)}},
                      EditCase{"backspace", {Step::key(8)}}, EditCase{"right", {Step::ext_key(77)}},
                      EditCase{"shift_up", {Step::ext_key(72 + dev::SHIFTED_SCAN)}},
                      EditCase{"turn", {Step::key('r')}}, EditCase{"turn_back", {Step::key('R')}},
                      EditCase{"mirror_across", {Step::key('h')}},
                      EditCase{"mirror_down", {Step::key('v')}},
                      EditCase{"duplicate", {Step::key(4)}},
                      EditCase{"copy_paste", {Step::key(3), Step::key(22)}}),
    [](const auto& info) { return std::string(info.param.name); });

// A circle inserted over the menu bar's row and the side border is drawn
// there at once; taking it back leaves the frame as start-up drew it.
TEST_F(BorderTest, UndoOfAnInsertionDrawnOverTheFrameLeavesTheFrame) {
    const Pixel insert = test_support::cell(3, 1), circle = test_support::cell(3, 2 + 4);
    host->add({Step::idle(), Step::move(insert.x, insert.y), Step::idle(), Step::press(),
               Step::idle(), Step::move(circle.x, circle.y), Step::idle(), Step::release()});
    // Centre near the top left corner, radius past both edges.
    host->add(
        {Step::idle(), Step::move(30, 60), Step::press(), Step::move(30, 110), Step::release()});
    host->add({Step::idle(), Step::move(600, 420), Step::press(), Step::release()});
    run_menu_bar();
    ASSERT_EQ(detail_count, 2);
    EXPECT_NE(first_difference(frame_now().bar, at_start.bar), -1) << "the circle crosses row 20";

    keys({Step::key(dev::KEY_UNDO)});
    run_menu_bar();
    ASSERT_EQ(detail_count, 0);
    expect_frame(at_start, "undo of the circle");
}

}  // namespace
