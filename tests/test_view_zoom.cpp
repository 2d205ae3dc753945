// Zoom and pan: the wheel zooms about the pointer (what it shows stays
// under it), Shift+wheel and a middle-button drag pan, Home fits the
// figure, 1 goes back to scale 1; the figure's scale follows (the status
// line and a save), and picks and inserts agree with the screen after it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "editor_support.h"
#include "element_view.h"
#include "session.h"
#include "view_zoom.h"

namespace {

using dev::Step;
using test_support::Pixel;

struct ZoomCase {
    double scale, dx, dy;
    float origin_x, origin_y;
    WorldPoint about;
    double k;
};

// The record shown at the zoom's point before is shown there after, for
// views about other origins and offsets, zooming in and out.
TEST(ZoomAboutTest, ThePointUnderThePointerStays) {
    const ZoomCase cases[] = {
        {1.0, 0.0, 0.0, 0.0f, 0.0f, {0.1, -0.05}, 1.25},
        {2.0, 0.0, 0.0, 0.1f, -0.05f, {-0.2, 0.15}, 1.25},
        {0.5, 0.03, -0.02, -0.1f, 0.2f, {0.3, 0.1}, 1 / 1.25},
        {3.0, -0.1, 0.05, 0.05f, 0.05f, {0.0, 0.0}, 1.25 * 1.25 * 1.25},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " about " << c.about.x << "," << c.about.y);
        const FigureView before{c.scale, c.dx, c.dy, c.origin_x, c.origin_y};
        const WorldPoint shown = before.record_of(c.about);
        const LastView z =
            zoomed_about({c.scale, c.dx, c.dy}, c.origin_x, c.origin_y, c.about, c.k);
        EXPECT_DOUBLE_EQ(z.scale, c.scale * c.k);
        const FigureView after{z.scale, z.dx, z.dy, c.origin_x, c.origin_y};
        const WorldPoint again = after.world_of(shown);
        EXPECT_NEAR(again.x, c.about.x, 1e-12);
        EXPECT_NEAR(again.y, c.about.y, 1e-12);
        // Another record moves away from the point by the factor.
        const WorldPoint other = before.world_of({shown.x + 0.1, shown.y});
        const WorldPoint other_after = after.world_of({shown.x + 0.1, shown.y});
        EXPECT_NEAR(other_after.x - c.about.x, (other.x - c.about.x) * c.k, 1e-12);
    }
    // The scale stays within its limits.
    EXPECT_EQ(zoomed_about({90.0, 0, 0}, 0, 0, {0, 0}, 2.0).scale, MAX_ZOOM_SCALE);
    EXPECT_EQ(zoomed_about({0.011, 0, 0}, 0, 0, {0, 0}, 0.5).scale, MIN_ZOOM_SCALE);
}

class ZoomTest : public test_support::EditorTest<test_support::WatchingHost> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        begin_editing_session({});
    }
    void show(std::initializer_list<FIG_DETAIL> records) {
        for (const FIG_DETAIL& d : records) append_detail(d.type, d.x, d.y);
        forget_undo_history();
        redraw_in_last_view();
    }
    void run_menu_bar() { test_support::run_menu_bar_until_done(); }
    std::span<const FIG_DETAIL> records() const {
        return {detail_array, static_cast<size_t>(detail_count)};
    }
};

// A circle of radius 0.1 about (0.1, 0): the wheel zooms about a point of
// its rim, which stays under the pointer and picks it; the figure's scale
// and the status line follow; a wheel click back gives the scale back.
TEST_F(ZoomTest, TheWheelZoomsAboutThePointer) {
    show({{DETAIL_MOVE, 0.1f, 0.0f}, {DETAIL_CIRCLE, 0.1f, 0.0f}});
    const Pixel rim = test_support::device_of(0.2, 0.0);
    const Pixel far_rim = test_support::device_of(0.0, 0.0);
    ASSERT_TRUE(element_under(records(), rim.x, rim.y));
    host->add({Step::move(rim.x, rim.y), Step::idle(), Step::wheel(1), Step::idle(2)});
    run_menu_bar();
    EXPECT_EQ(current_figure.scale, 1.25f);
    EXPECT_DOUBLE_EQ(current_view().scale, 1.25);
    EXPECT_TRUE(element_under(records(), rim.x, rim.y)) << "the rim stays under the pointer";
    EXPECT_FALSE(element_under(records(), far_rim.x, far_rim.y)) << "the far side moved";
    EXPECT_NE(test_support::pixel(rim.x, rim.y) + test_support::pixel(rim.x + 1, rim.y), 0);
    host->add({Step::wheel(-1), Step::idle(2)});
    run_menu_bar();
    EXPECT_DOUBLE_EQ(current_view().scale, 1.0);
    EXPECT_NEAR(current_view().dx, 0.0, 1e-12);
}

// Shift+wheel pans up and down, a middle-button drag moves what is under
// the press to the release; a wheel over the menu bar does nothing.
TEST_F(ZoomTest, ShiftWheelAndTheMiddleButtonPan) {
    show({{DETAIL_MOVE, -0.1f, 0.0f}, {DETAIL_DRAW, 0.1f, 0.0f}});
    host->add({Step::move(320, 5), Step::idle(), Step::wheel(2), Step::idle(2)});
    run_menu_bar();
    EXPECT_DOUBLE_EQ(current_view().scale, 1.0) << "not over the figure window";
    const Pixel on = test_support::device_of(0.0, 0.0);
    host->add({Step::move(on.x, on.y), Step::idle(), Step::wheel(1, true), Step::idle(2)});
    run_menu_bar();
    EXPECT_DOUBLE_EQ(current_view().scale, 1.0);
    EXPECT_LT(current_view().dy, 0.0) << "the view moved down";
    EXPECT_FALSE(element_under(records(), on.x, on.y));
    plain_view(WaitPlace::menu_bar);
    const Pixel to{static_cast<int16_t>(on.x + 40), static_cast<int16_t>(on.y + 30)};
    host->add({Step::move(on.x, on.y), Step::idle(), Step::press(MOUSE_MIDDLE), Step::idle(),
               Step::move(static_cast<int16_t>(on.x + 20), on.y), Step::idle(),
               Step::move(to.x, to.y), Step::idle(), Step::release(MOUSE_MIDDLE), Step::idle()});
    run_menu_bar();
    EXPECT_TRUE(element_under(records(), to.x, to.y)) << "the line's middle came along";
    EXPECT_FALSE(element_under(records(), on.x, on.y));
    EXPECT_EQ(detail_count, 2) << "a pan changes no record";
}

// Home fits every element in the window (the tighter side filled to 90 %),
// 1 goes back to scale 1; a save stores the scale the view has.
TEST_F(ZoomTest, HomeFitsAndOneGoesBackAndASaveStoresTheScale) {
    const test_support::TempDir dir("zoom");
    test_support::open_named_figure("ZOOM.fig", "ZOOM");
    show({{DETAIL_MOVE, 0.05f, 0.02f}, {DETAIL_DRAW, 0.15f, 0.02f}, {DETAIL_DRAW, 0.15f, 0.07f}});
    host->add({Step::ext_key(71), Step::idle()});
    run_menu_bar();
    const FigureView v = current_view();
    const GWINDOW& g = gwindows[1];
    const WorldPoint low = v.world_of({0.05f, 0.02f}), high = v.world_of({0.15f, 0.07f});
    EXPECT_GE(low.x, g.min_x);
    EXPECT_LE(high.x, g.max_x);
    EXPECT_GE(low.y, g.min_y);
    EXPECT_LE(high.y, g.max_y);
    EXPECT_NEAR((high.x - low.x) / (g.max_x - g.min_x), 0.9, 1e-6) << "the wider side fills";
    EXPECT_NEAR((low.x + high.x) / 2, (g.min_x + g.max_x) / 2, 1e-9) << "in the middle";
    EXPECT_EQ(current_figure.scale, static_cast<float>(v.scale));
    save_figure();
    close_figures_file();
    FILE* in = std::fopen("ZOOM.fig", "rb");
    ASSERT_NE(in, nullptr);
    FIG_HEADER header{};
    ASSERT_EQ(std::fread(&header, sizeof header, 1, in), 1u);
    std::fclose(in);
    EXPECT_EQ(float{header.scale}, static_cast<float>(v.scale));
    host->add({Step::key('1'), Step::idle()});
    run_menu_bar();
    EXPECT_DOUBLE_EQ(current_view().scale, 1.0);
    EXPECT_EQ(current_view().dx, 0.0);
    EXPECT_EQ(current_figure.scale, 1.0f);
}

// The wheel while the left button holds a press at the menu bar (a drag
// of elements) changes no view: the drag is measured in the view it began
// in; the wheel turned then is dropped.
TEST_F(ZoomTest, TheWheelWaitsForNoDragOfElements) {
    show({{DETAIL_MOVE, -0.1f, 0.0f}, {DETAIL_DRAW, 0.1f, 0.0f}});
    const float scale_before = current_figure.scale;
    const Pixel on = test_support::device_of(0.0, 0.0);
    host->add({Step::move(on.x, on.y), Step::idle(), Step::press(), Step::idle(),
               Step::move(static_cast<int16_t>(on.x + 10), on.y), Step::idle(), Step::wheel(2),
               Step::idle(2), Step::release(), Step::idle(2)});
    run_menu_bar();
    EXPECT_DOUBLE_EQ(current_view().scale, 1.0);
    EXPECT_EQ(current_figure.scale, scale_before);
}

// After a zoom a line inserted from the menu bar lands under its picks.
TEST_F(ZoomTest, AnInsertAfterAZoomLandsUnderThePointer) {
    host->add({Step::move(200, 200), Step::idle(), Step::wheel(3), Step::idle(2)});
    const Pixel insert = test_support::cell(3, 1), line = test_support::cell(3, 3);
    host->add({Step::idle(), Step::move(insert.x, insert.y), Step::idle(), Step::press(),
               Step::idle(), Step::move(line.x, line.y), Step::idle(), Step::release()});
    const Pixel p{250, 220}, q{330, 260};
    host->add(
        {Step::idle(), Step::move(p.x, p.y), Step::press(), Step::move(q.x, q.y), Step::release()});
    host->add({Step::idle(), Step::move(600, 420), Step::press(), Step::release()});
    run_menu_bar();
    ASSERT_EQ(detail_count, 2);
    const FigureView v = current_view();
    EXPECT_NEAR(v.scale, 1.25 * 1.25 * 1.25, 1e-12);
    const WorldPoint a = v.world_of({detail_array[0].x, detail_array[0].y});
    const WorldPoint b = v.world_of({detail_array[1].x, detail_array[1].y});
    EXPECT_EQ(test_support::device_of(a.x, a.y), p);
    EXPECT_EQ(test_support::device_of(b.x, b.y), q);
    EXPECT_TRUE(element_under(records(), q.x, q.y));
}

// A middle-button drag with wheel clicks during it (a pinch of two fingers
// on the page gives both, often in one poll): the record first under the
// press ends under the pointer at the new scale, whichever order the move
// and the wheel come in and whether they come together or one per poll.
TEST_F(ZoomTest, AZoomDuringAPanKeepsThePressedPointUnderThePointer) {
    struct PanZoomCase {
        const char* what;
        std::vector<Step> steps;  // after the press at `on`
    };
    const Pixel on{300, 240}, to{350, 200};
    const PanZoomCase cases[] = {
        {"move, then wheel, in one poll", {Step::batch(2), Step::move(to.x, to.y), Step::wheel(2)}},
        {"wheel, then move, in one poll", {Step::batch(2), Step::wheel(2), Step::move(to.x, to.y)}},
        {"move, then wheel, one a poll",
         {Step::move(to.x, to.y), Step::idle(), Step::wheel(2), Step::idle()}},
        {"wheel, then move, one a poll",
         {Step::wheel(2), Step::idle(), Step::move(to.x, to.y), Step::idle()}},
        {"zoomed out in two moves",
         {Step::batch(2), Step::move(320, 220), Step::wheel(-1), Step::batch(2),
          Step::move(to.x, to.y), Step::wheel(-2)}},
    };
    for (const PanZoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        plain_view(WaitPlace::menu_bar);
        const WorldPoint pressed = world_of_device(on.x, on.y);
        const WorldPoint record = current_view().record_of(pressed);
        host->add({Step::move(on.x, on.y), Step::idle(), Step::press(MOUSE_MIDDLE), Step::idle()});
        for (const Step& step : c.steps) host->add(step);
        host->add({Step::idle(), Step::release(MOUSE_MIDDLE), Step::idle()});
        run_menu_bar();
        const FigureView v = current_view();
        EXPECT_NE(v.scale, 1.0);
        const WorldPoint shown = v.world_of(record);
        EXPECT_EQ(test_support::device_of(shown.x, shown.y), to);
    }
}

}  // namespace
