// INSERT's preview: while a pick is held the screen shows the very element
// the pick inserts (snapped, at the view's scale), each stage of an arc
// shows its ray and its sweep, a waiting pick with a snap on marks where it
// would land, and every preview goes without a trace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor_support.h"
#include "element_view.h"
#include "session.h"

namespace {

using dev::Step;
using test_support::cell;
using test_support::Pixel;
using Screen = std::vector<uint8_t>;

Screen screen_now() {
    const auto p = dev::machine().screen.pixels();
    return {p.begin(), p.end()};
}

int at(const Screen& s, int x, int y) { return s[static_cast<size_t>(y * screen_width + x)]; }

bool inside_border(int x, int y) {
    const GWINDOW& w = gwindows[1];
    return x > w.dev_left && x < w.dev_right && y > w.dev_top && y < w.dev_bottom;
}

// The figure window's pixels (inside its border) that differ.
int differing_in_window(const Screen& a, const Screen& b) {
    int n = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            n += inside_border(x, y) && at(a, x, y) != at(b, x, y);
    return n;
}

using View = test_support::RedrawView;

struct Kind {
    const char* name;
    int row;
};

struct Snap {
    const char* name;
    bool grid, point;
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }
void PrintTo(const Snap& s, std::ostream* os) { *os << s.name; }

class PreviewTest : public test_support::EditorTest<test_support::WatchingHost> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        begin_editing_session({});  // the snaps' feedback hooks, no recovery file
        // Another element, for point snap to find and the preview to cross.
        append_detail(DETAIL_MOVE, -0.3, -0.15);
        append_detail(DETAIL_DRAW, 0.3, 0.12);
    }
    void set_snaps(const Snap& s) {
        editing_session.element_edit.grid = s.grid;
        editing_session.element_edit.point_snap = s.point;
        redraw_in_last_view();
    }
    // Input for the drop-down of INSERT: press and release on an entry.
    void choose(int row) {
        const Pixel p = cell(3, 2 + row);
        host->add({Step::idle(), Step::move(p.x, p.y), Step::idle(), Step::press(), Step::idle(),
                   Step::release()});
    }
    // Runs the INSERT handler with its drop-down open, as the menu bar does.
    void run_insert() {
        c_position_twindow(8, 2, 3, 13, 10);
        c_set_twindow(8, 1, 1);
        insert_command();
    }
    void end_command() {
        host->add({Step::idle(), Step::move(600, 420), Step::press(), Step::release()});
    }
    // Keeps the screen of the last poll at which the left button was down
    // with the pointer at q (the frame just before the release is seen), and
    // of the last poll with the pointer at w and the button up.
    void watch(Pixel q, Pixel w = {-1, -1}) {
        host->on_poll = [this, q, w] {
            int16_t buttons = 0, x = 0, y = 0;
            mouse_get_state_unpumped(&buttons, &x, &y);
            if ((buttons & MOUSE_LEFT) != 0 && x == q.x && y == q.y) held = screen_now();
            if ((buttons & MOUSE_LEFT) == 0 && x == w.x && y == w.y) waiting = screen_now();
        };
    }
    // Every pixel the records cover in the view is in the pick colour.
    static int missing_in(const Screen& s, const std::vector<FIG_DETAIL>& records) {
        int missing = 0;
        for (const DevicePixel& p : covered_pixels(records, current_view()))
            missing += at(s, p.x, p.y) != pick_color;
        return missing;
    }
    std::vector<FIG_DETAIL> stored() const {
        return {detail_array + 2, detail_array + detail_count};
    }
    Screen held, waiting;
};

const View VIEWS[] = {
    {"plain", 0.0f, 0.0f, 1.0, 0.0, 0.0},
    {"scale_2_about_an_origin", 0.1f, -0.05f, 2.0, 0.1f, -0.05f},
    {"display_at_half", 0.05f, 0.02f, 0.5, 0.0, 0.0},
};
const Kind KINDS[] = {{"line", 1}, {"rectangle", 2}, {"circle", 4}, {"ellipse", 5}};
const Snap SNAPS[] = {{"no_snap", false, false}, {"grid", true, false}, {"point", false, true}};

class HeldTest : public PreviewTest,
                 public ::testing::WithParamInterface<std::tuple<View, Kind, Snap>> {};

// While held at the release point the screen shows, in the pick colour,
// every pixel of the element the release then inserts.
TEST_P(HeldTest, TheHeldPickShowsTheElementItInserts) {
    const auto& [view, kind, snap] = GetParam();
    test_support::redraw_in(view);
    set_snaps(snap);
    const Pixel p{251, 203}, q{333, 262};
    watch(q);
    choose(kind.row);
    host->add({Step::idle(), Step::move(p.x, p.y), Step::press(), Step::idle(),
               Step::move(300, 230), Step::idle(), Step::move(q.x, q.y), Step::idle(2),
               Step::release()});
    end_command();
    run_insert();
    ASSERT_GT(detail_count, 2) << "inserted";
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(missing_in(held, stored()), 0);
}

INSTANTIATE_TEST_SUITE_P(ViewsKindsSnaps, HeldTest,
                         ::testing::Combine(::testing::ValuesIn(VIEWS), ::testing::ValuesIn(KINDS),
                                            ::testing::ValuesIn(SNAPS)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name + "_" +
                                    std::get<2>(info.param).name;
                         });

class GoneTest : public PreviewTest,
                 public ::testing::WithParamInterface<std::tuple<View, Kind, Snap>> {};

// A pick dragged about and let go where it yields nothing (back at the
// press; for a rectangle or an ellipse straight below it) inserts nothing
// and leaves the figure window as it was, pixel for pixel; while it was
// held the preview showed.
TEST_P(GoneTest, APreviewGoesWithoutATrace) {
    const auto& [view, kind, snap] = GetParam();
    test_support::redraw_in(view);
    set_snaps(snap);
    const Screen before = screen_now();
    const Pixel p{251, 203}, q{333, 262};
    const Pixel back = kind.row == 2 || kind.row == 5 ? Pixel{p.x, 290} : p;
    watch(q);
    choose(kind.row);
    host->add({Step::idle(), Step::move(p.x, p.y), Step::press(), Step::idle(),
               Step::move(q.x, q.y), Step::idle(2), Step::move(300, 280), Step::idle(),
               Step::move(back.x, back.y), Step::idle(), Step::release()});
    run_insert();
    EXPECT_EQ(detail_count, 2) << "nothing inserted";
    ASSERT_FALSE(held.empty());
    // The preview, not only the cross-hair, was shown: pixels changed off
    // the cross-hair's row and column (the rows and columns changed nearly
    // all across) and off the corner mark at the pointer.
    std::vector<int> changed_in_row(static_cast<size_t>(screen_height)),
        changed_in_column(static_cast<size_t>(screen_width));
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (at(held, x, y) != at(before, x, y)) {
                ++changed_in_row[static_cast<size_t>(y)];
                ++changed_in_column[static_cast<size_t>(x)];
            }
    int off_cross_hair = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            off_cross_hair += inside_border(x, y) && changed_in_row[static_cast<size_t>(y)] < 400 &&
                              changed_in_column[static_cast<size_t>(x)] < 300 &&
                              !(std::abs(x - q.x) <= 16 && std::abs(y - q.y) <= 11) &&
                              at(held, x, y) != at(before, x, y);
    EXPECT_GT(off_cross_hair, 10);
    EXPECT_EQ(differing_in_window(screen_now(), before), 0);
}

INSTANTIATE_TEST_SUITE_P(ViewsKindsSnaps, GoneTest,
                         ::testing::Combine(::testing::ValuesIn(VIEWS), ::testing::ValuesIn(KINDS),
                                            ::testing::ValuesIn(SNAPS)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name + "_" +
                                    std::get<2>(info.param).name;
                         });

class ArcTest : public PreviewTest, public ::testing::WithParamInterface<View> {};

// Each stage of an arc: the held centre pick shows the guide circle it
// inserts; waiting for the start the ray from the centre follows the
// pointer; waiting for the stop the arc itself does. A cancel leaves the
// figure window as the guide circle left it.
TEST_P(ArcTest, EachStageShowsWhatItPicks) {
    test_support::redraw_in(GetParam());
    const Pixel c{300, 230}, rim{340, 230}, start{360, 200}, stop{250, 180};
    std::vector<Screen> frames;
    host->on_poll = [&] {
        int16_t buttons = 0, x = 0, y = 0;
        mouse_get_state_unpumped(&buttons, &x, &y);
        if ((buttons & MOUSE_LEFT) == 0 && x == start.x && y == start.y && frames.size() == 0)
            frames.push_back(screen_now());  // waiting at the start, before its press
        if ((buttons & MOUSE_LEFT) == 0 && x == stop.x && y == stop.y && frames.size() == 1)
            frames.push_back(screen_now());
    };
    choose(3);
    host->add({Step::idle(), Step::move(c.x, c.y), Step::press(), Step::move(rim.x, rim.y),
               Step::release()});
    host->add({Step::idle(), Step::move(start.x, start.y), Step::idle(2), Step::press(),
               Step::release()});
    host->add(
        {Step::idle(), Step::move(stop.x, stop.y), Step::idle(2), Step::press(), Step::release()});
    end_command();
    run_insert();
    ASSERT_EQ(detail_count, 7);
    ASSERT_EQ(frames.size(), 2u);
    const std::vector<FIG_DETAIL> arc = stored();
    const std::vector<FIG_DETAIL> ray{arc[0], {DETAIL_DRAW, arc[3].x, arc[3].y}};
    EXPECT_EQ(missing_in(frames[0], ray), 0) << "the ray to the start";
    EXPECT_EQ(missing_in(frames[1], arc), 0) << "the arc to the stop";
}

INSTANTIATE_TEST_SUITE_P(Views, ArcTest, ::testing::ValuesIn(VIEWS),
                         [](const auto& info) { return std::string(info.param.name); });

// With a snap on, a waiting pick marks the pixel where it would land: a
// small square about it; with both off nothing is drawn while waiting. The
// mark goes with the press.
TEST_F(PreviewTest, AWaitingPickMarksWhereItWouldLandWhileASnapIsOn) {
    struct Case {
        Snap snap;
        Pixel pointer, lands;
    };
    redraw_in_last_view();
    const WorldPoint vertex{-0.3, -0.15};
    const WorldPoint d = device_of_world(vertex);
    const Pixel on_vertex{static_cast<int16_t>(std::lround(d.x)),
                          static_cast<int16_t>(std::lround(d.y))};
    for (const Case& c :
         {Case{{"none", false, false}, {300, 250}, {300, 250}},
          Case{{"point", false, true},
               {static_cast<int16_t>(on_vertex.x + 3), static_cast<int16_t>(on_vertex.y - 2)},
               on_vertex}}) {
        SCOPED_TRACE(c.snap.name);
        set_snaps(c.snap);
        const Screen before = screen_now();
        waiting.clear();
        watch({-1, -1}, c.pointer);
        choose(1);
        host->add({Step::idle(), Step::move(c.pointer.x, c.pointer.y), Step::idle(2)});
        end_command();
        run_insert();
        ASSERT_FALSE(waiting.empty());
        if (!c.snap.point) {
            EXPECT_EQ(differing_in_window(waiting, before), 0) << "nothing drawn";
            continue;
        }
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                if (std::abs(dx) != 2 && std::abs(dy) != 2) continue;  // the square's border
                EXPECT_EQ(at(waiting, c.lands.x + dx, c.lands.y + dy), pick_color)
                    << dx << "," << dy;
            }
        EXPECT_EQ(differing_in_window(screen_now(), before), 0) << "gone with the pick";
    }
}

}  // namespace
