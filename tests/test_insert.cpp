// INSERT: the records each element kind appends, joined and separate line
// segments, the circle picked by its centre and radius, the two ways of
// cancelling an arc, the full array, and the command driven from the menu bar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editor_support.h"
#include "element_view.h"
#include "session.h"

namespace {

using dev::Step;
using test_support::answer_error;
using test_support::cell;
using test_support::device_of;
using test_support::ink_near;
using test_support::Pixel;
using test_support::screen_text;
using test_support::STATUS_ROW;
using test_support::TEXT_COLOUR;

struct World {
    double x, y;
};

// Converts the pixel itself through window 1, so an expected value already carries the rounding to
// whole pixels and can be compared exactly with a stored record.
World world_of(Pixel p) {
    World w{};
    c_device_to_world(1, p.x, p.y, &w.x, &w.y);
    return w;
}

// Input for the drop-down of INSERT (window 8 at columns 2 to 13 from row 3):
// press and release on an entry.
void choose(dev::ScriptedHost& host, int row) {
    // Rows count from 1 and entry 1 lies on screen row 3, hence the 2: the circle, entry 4, is on
    // row 6.
    const Pixel p = cell(3, 2 + row);
    host.add({Step::idle(), Step::move(p.x, p.y), Step::idle(), Step::press(), Step::idle(),
              Step::release()});
}

// A line pick: pressed at p, released at r.
void drag(dev::ScriptedHost& host, Pixel p, Pixel r) {
    host.add(
        {Step::idle(), Step::move(p.x, p.y), Step::press(), Step::move(r.x, r.y), Step::release()});
}

// A click without moving: the pick that ends a command.
void click(dev::ScriptedHost& host, Pixel p = {100, 400}) {
    host.add({Step::idle(), Step::move(p.x, p.y), Step::press(), Step::release()});
}

// A press for c_get_location, with its release left for the next wait.
void press_at(dev::ScriptedHost& host, Pixel p) {
    host.add({Step::idle(), Step::move(p.x, p.y), Step::press(), Step::release()});
}

// Above the figure window: in no graphics window a picker accepts.
constexpr Pixel OUTSIDE{300, 5};

// Fixture for the INSERT tests. A test queues its whole script on the host before it calls the
// command, which takes its input from there; a pick beyond the end of the script throws
// dev::ScriptExhausted. The checks then read detail_array, the screen and the steps left over.
class InsertTest : public test_support::EditorTest<test_support::WatchingHost> {
protected:
    // Runs the INSERT handler with its drop-down open, as the menu bar does.
    int16_t run_insert() {
        c_position_twindow(8, 2, 3, 13, 10);
        c_set_twindow(8, 1, 1);
        return insert_command();
    }
    std::vector<int16_t> types() const { return types_from(0); }
    std::vector<int16_t> types_from(int first) const {
        std::vector<int16_t> t;
        for (int i = first; i < detail_count; ++i) t.push_back(int16_t{detail_array[i].type});
        return t;
    }
    // The records hold floats, so the double is narrowed the same way before the exact comparison;
    // a value such as 0.1 would differ otherwise.
    void expect_point(int index, World w) const {
        EXPECT_EQ(float{detail_array[index].x}, static_cast<float>(w.x)) << "record " << index;
        EXPECT_EQ(float{detail_array[index].y}, static_cast<float>(w.y)) << "record " << index;
    }
    // Storing the hundredth record already raises the overflow message. fill(MAX_DETAILS)
    // therefore needs an answer_error queued first, while fill(MAX_DETAILS - 1) runs without
    // input.
    void fill(int n) {
        for (int i = 0; i < n; ++i) append_detail(DETAIL_DRAW, 0.0, 0.0);
    }
    // Records each new text of the status line seen while input is awaited
    // (not while the cross-hair crosses it: cells it covers read as '?').
    void watch_status_line() {
        host->on_poll = [this] {
            std::string text = screen_text(STATUS_ROW, 2, 78, TEXT_COLOUR);
            // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the text is
            // erased whole and recorded as empty.
            text.erase(text.find_last_not_of(' ') + 1);
            if (text.find('?') != std::string::npos) return;
            // Compares with the last entry alone: repeated polls of one text add one entry, but a
            // prompt that returns after another is recorded again.
            if (status_seen.empty() || status_seen.back() != text) status_seen.push_back(text);
        };
    }
    std::vector<std::string> status_seen;
};

// ---- records per element kind ------------------------------------------------------

enum Picks { DRAG_PICKS, ARC_PICKS, NO_PICKS };

struct KindCase {
    const char* name;
    int row;
    Picks picks;
    std::vector<int16_t> appended;
    // False for entries 6 to 8, which take no picks and leave window 8 showing.
    bool closes_drop_down;
    std::vector<std::string> prompts;  // shown in this order while picking
};

class KindTest : public InsertTest, public ::testing::WithParamInterface<KindCase> {};

// Runs one drop-down entry from choice to end. The script must be used up to its last step, so a
// command that asks for fewer picks than the case supplies fails too.
TEST_P(KindTest, AppendsTheRecordsOfItsKind) {
    const KindCase& c = GetParam();
    append_detail(DETAIL_MOVE, 0.4, 0.3);  // an earlier element stays first
    watch_status_line();
    choose(*host, c.row);
    const Pixel a{200, 200}, b{260, 230};
    switch (c.picks) {
        case DRAG_PICKS:
            drag(*host, a, b);
            click(*host);
            break;
        case ARC_PICKS:
            // The drag gives centre and radius, the two presses the start and stop angles. The
            // command then returns to its centre stage, where the click ends it, so the expected
            // prompts close with the first one again.
            drag(*host, a, b);
            press_at(*host, {300, 200});
            press_at(*host, {200, 100});
            click(*host);
            break;
        case NO_PICKS:
            break;
    }
    EXPECT_EQ(run_insert(), 1);
    EXPECT_EQ(types_from(1), c.appended);
    EXPECT_EQ(int16_t{detail_array[0].type}, DETAIL_MOVE);
    EXPECT_EQ(host->steps_left(), 0u);
    EXPECT_EQ(twindows[8].hidden, c.closes_drop_down ? 1 : 0);
    std::vector<std::string> prompts;
    for (const std::string& text : status_seen)
        if (text.starts_with("INSERT")) prompts.push_back(text);
    EXPECT_EQ(prompts, c.prompts);
    if (c.picks != ARC_PICKS) {  // the arc ends by clearing the status line
        // The blank after the number catches leftover digits: a rectangle after the one earlier
        // record makes 6, so "6 " must stand at column 21.
        const std::string count = std::to_string(detail_count) + " ";
        EXPECT_EQ(screen_text(STATUS_ROW, 21, static_cast<int>(count.size()), TEXT_COLOUR), count);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KindTest,
    ::testing::Values(
        KindCase{"line",
                 1,
                 DRAG_PICKS,
                 {DETAIL_MOVE, DETAIL_DRAW},
                 true,
                 {"INSERT LINE:      Press and release Left Button for each line segment."}},
        KindCase{"rectangle",
                 2,
                 DRAG_PICKS,
                 {DETAIL_MOVE, DETAIL_DRAW, DETAIL_DRAW, DETAIL_DRAW, DETAIL_DRAW},
                 true,
                 {"INSERT RECTANGLE:      Press and release Left Button for rectangle."}},
        KindCase{
            "arc",
            3,
            ARC_PICKS,
            {DETAIL_MOVE, DETAIL_ARC_CORNER1, DETAIL_ARC_CORNER2, DETAIL_ARC_START, DETAIL_ARC_END},
            true,
            {"INSERT ARC:      Press Left Button for center and for radius.",
             "INSERT ARC:      Press for start angle.", "INSERT ARC:      Press for stop angle.",
             "INSERT ARC:      Press Left Button for center and for radius."}},
        KindCase{"circle",
                 4,
                 DRAG_PICKS,
                 {DETAIL_MOVE, DETAIL_CIRCLE},
                 true,
                 {"INSERT CIRCLE:      Press Left Button for center and for radius."}},
        KindCase{"ellipse",
                 5,
                 DRAG_PICKS,
                 {DETAIL_ELLIPSE_CORNER1, DETAIL_ELLIPSE_CORNER2},
                 true,
                 {"INSERT ELLIPSE:      Press and release Left Button for bounding rectangle."}},
        KindCase{"fill", 6, NO_PICKS, {}, false, {}},
        KindCase{"fixed_text", 7, NO_PICKS, {}, false, {}},
        KindCase{"hidden_text", 8, NO_PICKS, {}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The records do not follow the drag: they start at the top left and go on to top right, bottom
// right, bottom left and back, one move and four draws.
TEST_F(InsertTest, RectangleIsAClosedOutlineFromItsTopLeftCorner) {
    choose(*host, 2);
    const Pixel bottom_right{400, 300}, top_left{250, 150};
    drag(*host, bottom_right, top_left);  // dragged backwards
    click(*host);
    run_insert();
    const World tl = world_of(top_left), br = world_of(bottom_right);
    ASSERT_EQ(detail_count, 5);
    expect_point(0, tl);
    expect_point(1, {br.x, tl.y});
    expect_point(2, br);
    expect_point(3, {tl.x, br.y});
    expect_point(4, tl);
    EXPECT_GE(ink_near((tl.x + br.x) / 2, tl.y), 1);
    EXPECT_GE(ink_near(br.x, (tl.y + br.y) / 2), 1);
}

TEST_F(InsertTest, EllipseIsStoredByItsBoundingCorners) {
    choose(*host, 5);
    const Pixel top_left{250, 150}, bottom_right{400, 300};
    drag(*host, top_left, bottom_right);
    click(*host);
    run_insert();
    ASSERT_EQ(detail_count, 2);
    const World tl = world_of(top_left), br = world_of(bottom_right);
    expect_point(0, tl);
    expect_point(1, br);
    EXPECT_GE(ink_near((tl.x + br.x) / 2, tl.y), 1);
    EXPECT_EQ(ink_near((tl.x + br.x) / 2, (tl.y + br.y) / 2), 0);
}

// Equal y at both ends is enough to end the command, even with 100 pixels between them in x. No
// click follows in the script, so a command that went on picking would run out of steps.
TEST_F(InsertTest, DragWithoutWidthEndsTheRectangleCommand) {
    choose(*host, 2);
    drag(*host, {200, 200}, {300, 200});  // purely horizontal
    run_insert();
    EXPECT_EQ(detail_count, 0);
    EXPECT_EQ(host->steps_left(), 0u);
}

// ---- line segments -----------------------------------------------------------------

struct SegmentCase {
    const char* name;
    std::vector<std::pair<Pixel, Pixel>> segments;
    std::vector<int16_t> records;
};

class SegmentTest : public InsertTest, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(SegmentTest, SegmentsPressedOnThePreviousEndJoin) {
    const SegmentCase& c = GetParam();
    choose(*host, 1);
    for (auto [p, r] : c.segments) drag(*host, p, r);
    click(*host);
    run_insert();
    // Has to be an ASSERT: the loop below indexes segments by the draws passed so far and would
    // run past the end if there were more draws than segments.
    ASSERT_EQ(types(), c.records);
    // Each record holds the press point of a move or the release point of a draw.
    size_t segment = 0;
    // In the joined case record 0, a move, checks the press of segment 0; record 1, a draw, checks
    // its release and steps on, so records 2 and 3 check the releases of segments 1 and 2.
    for (int i = 0; i < detail_count; ++i) {
        const auto [p, r] = c.segments[segment];
        if (detail_array[i].type == DETAIL_MOVE) {
            expect_point(i, world_of(p));
        } else {
            expect_point(i, world_of(r));
            ++segment;
        }
    }
}

// Joining needs the very same pixel. In the separate case the second press is one pixel to the
// right of the last end, 201 against 200, and the third one pixel lower, 301 against 300; either
// starts a new move.
INSTANTIATE_TEST_SUITE_P(
    Polylines, SegmentTest,
    ::testing::Values(
        SegmentCase{"Joined",
                    {{{100, 100}, {200, 120}}, {{200, 120}, {250, 300}}, {{250, 300}, {90, 350}}},
                    {DETAIL_MOVE, DETAIL_DRAW, DETAIL_DRAW, DETAIL_DRAW}},
        SegmentCase{
            "Separate",
            {{{100, 100}, {200, 120}}, {{201, 120}, {250, 300}}, {{250, 301}, {90, 350}}},
            {DETAIL_MOVE, DETAIL_DRAW, DETAIL_MOVE, DETAIL_DRAW, DETAIL_MOVE, DETAIL_DRAW}}),
    [](const auto& info) { return std::string(info.param.name); });

// Joining does not carry over from one command to the next. The second run presses on the pixel
// where the first ended and still writes a move, so records 1 and 2 hold the same point.
TEST_F(InsertTest, LineCommandAlwaysStartsWithAMove) {
    const Pixel a{100, 100}, b{200, 150}, c{300, 100};
    choose(*host, 1);
    drag(*host, a, b);
    click(*host);
    run_insert();
    choose(*host, 1);
    drag(*host, b, c);  // pressed where the last command's line ended
    click(*host);
    run_insert();
    EXPECT_EQ(types(), (std::vector<int16_t>{DETAIL_MOVE, DETAIL_DRAW, DETAIL_MOVE, DETAIL_DRAW}));
    expect_point(2, world_of(b));
}

TEST_F(InsertTest, TheSessionsResetDropsAPendingEndPoint) {
    drag(*host, {100, 100}, {200, 150});
    double x = 0.0, y = 0.0;
    ASSERT_EQ(next_line_point(1, &x, &y), 1);
    reset_editing_session();
    // Nothing pending: the next call picks, and the script has ended.
    EXPECT_THROW(next_line_point(0, &x, &y), dev::ScriptExhausted);
}

// ---- circles -------------------------------------------------------------------------

TEST_F(InsertTest, CircleIsItsCentreAndTheDistanceToTheRelease) {
    // The drag (0.1, 0.1) to (0.4, 0.5) of radius 0.5, moved so that both
    // ends lie in the figure window.
    const Pixel centre = device_of(-0.15, -0.2), edge = device_of(0.15, 0.2);
    choose(*host, 4);
    drag(*host, centre, edge);
    click(*host);
    run_insert();
    ASSERT_EQ(types(), (std::vector<int16_t>{DETAIL_MOVE, DETAIL_CIRCLE}));
    const World c = world_of(centre), e = world_of(edge);
    expect_point(0, c);
    // The radius is measured between the two pixels converted back to world, so it matches exactly
    // in float. Against the ideal 0.5 it needs a tolerance of two pixel steps, as both ends were
    // rounded to pixels.
    EXPECT_EQ(float{detail_array[1].x}, static_cast<float>(std::hypot(e.x - c.x, e.y - c.y)));
    EXPECT_NEAR(float{detail_array[1].x}, 0.5, 2.0 / 639);
    EXPECT_EQ(float{detail_array[1].y}, 0.0f);
    EXPECT_GE(ink_near(c.x + 0.5, c.y), 1);
    EXPECT_GE(ink_near(c.x, c.y + 0.5), 1);
    EXPECT_GE(ink_near(c.x - 0.3, c.y + 0.4), 1);
}

// ---- arcs ----------------------------------------------------------------------------

struct CancelCase {
    const char* name;
    int angle_presses_inside;  // -1: cancelled at the centre stage
    int added;
    bool guide_stays;
};

class ArcCancelTest : public InsertTest, public ::testing::WithParamInterface<CancelCase> {};

// An arc is given up at the centre stage by a click, or at either angle by a press outside the
// graphics windows. In the angle stages the centre move stays in the array and the guide circle on
// the screen.
TEST_P(ArcCancelTest, CancelKeepsOnlyTheCentreMove) {
    const CancelCase& c = GetParam();
    append_detail(DETAIL_MOVE, 0.4, 0.3);
    choose(*host, 3);
    const Pixel centre = device_of(0.0, 0.0), edge = device_of(0.1, 0.0);
    if (c.angle_presses_inside < 0) {
        click(*host);
    } else {
        drag(*host, centre, edge);
        // With one press the start angle is settled and the outside press falls in the stop stage;
        // with none it falls in the start stage.
        for (int i = 0; i < c.angle_presses_inside; ++i) press_at(*host, device_of(0.2, 0.05));
        press_at(*host, OUTSIDE);
    }
    EXPECT_EQ(run_insert(), 1);
    EXPECT_EQ(detail_count, 1 + c.added);
    if (c.added == 1) {
        EXPECT_EQ(int16_t{detail_array[1].type}, DETAIL_MOVE);
        EXPECT_EQ(float{detail_array[1].x}, static_cast<float>(world_of(centre).x));
    }
    // These are the south and west points of the guide circle of radius 0.1, away from the east
    // point where the drag ended.
    EXPECT_EQ(ink_near(0.0, -0.1) > 0, c.guide_stays);
    EXPECT_EQ(ink_near(-0.1, 0.0) > 0, c.guide_stays);
    EXPECT_EQ(screen_text(STATUS_ROW, 2, 20, TEXT_COLOUR), std::string(20, ' '));
}

INSTANTIATE_TEST_SUITE_P(Stages, ArcCancelTest,
                         ::testing::Values(CancelCase{"AtCentre", -1, 0, false},
                                           CancelCase{"AtStartAngle", 0, 1, true},
                                           CancelCase{"AtStopAngle", 1, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The drag fixes the radius at 0.2 and the later presses give directions alone: they lie 0.3 and
// 0.1 from the centre, yet the arc is drawn at 0.2. It covers the quarter from east to north.
TEST_F(InsertTest, CompletedArcReplacesItsGuideCircle) {
    choose(*host, 3);
    drag(*host, device_of(0.0, 0.0), device_of(0.2, 0.0));
    press_at(*host, device_of(0.3, 0.0));  // start to the east
    press_at(*host, device_of(0.0, 0.1));  // stop to the north
    click(*host);
    run_insert();
    ASSERT_EQ(detail_count, 5);
    const double d = 0.2 * 0.7071;
    EXPECT_GE(ink_near(d, d), 1);    // on the arc
    EXPECT_EQ(ink_near(-d, -d), 0);  // the guide circle is gone
    EXPECT_EQ(ink_near(-0.2, 0.0), 0);
}

TEST_F(InsertTest, CancelWithAFullArrayKeepsTheFigure) {
    // Answers the message that fill raises with the hundredth record. It must be queued ahead of
    // the menu choice, as the script is used in order.
    answer_error(*host);
    fill(MAX_DETAILS);
    choose(*host, 3);
    drag(*host, device_of(0.0, 0.0), device_of(0.1, 0.0));
    for (int i = 0; i < 3; ++i) answer_error(*host);  // move and corners refused
    host->add({Step::idle(), Step::move(OUTSIDE.x, OUTSIDE.y), Step::press()});
    run_insert();
    // The refused records were not stored, so the cancel has nothing to take back; removing a
    // fixed number of records here would eat into the figure.
    EXPECT_EQ(detail_count, MAX_DETAILS);
    EXPECT_EQ(host->steps_left(), 0u);
}

// ---- the full array ------------------------------------------------------------------

TEST_F(InsertTest, CircleOnNinetyNineRecordsStoresItsMoveAsTheHundredth) {
    fill(MAX_DETAILS - 1);
    choose(*host, 4);
    const Pixel centre{300, 200};
    drag(*host, centre, {340, 200});
    answer_error(*host);  // after the move, the 100th
    answer_error(*host);  // the circle record, refused
    click(*host);
    run_insert();
    EXPECT_EQ(detail_count, MAX_DETAILS);
    EXPECT_EQ(int16_t{detail_array[MAX_DETAILS - 1].type}, DETAIL_MOVE);
    expect_point(MAX_DETAILS - 1, world_of(centre));
    EXPECT_STREQ(error_text, "Detail array overflow.");
    EXPECT_EQ(host->steps_left(), 0u);
}

// The segment's move is stored as the hundredth record, its draw refused
// (each said by the overflow message): what the figure cannot hold whole is
// not left on the screen, and the figure window shows the records again.
TEST_F(InsertTest, ALineSegmentTheFigureCannotHoldIsNotLeftOnTheScreen) {
    fill(MAX_DETAILS - 1);
    choose(*host, 1);
    drag(*host, device_of(-0.3, 0.1), device_of(0.3, 0.1));
    answer_error(*host);
    answer_error(*host);
    click(*host);
    run_insert();
    EXPECT_EQ(detail_count, MAX_DETAILS);
    EXPECT_EQ(ink_near(0.0, 0.1), 0);
    EXPECT_STREQ(error_text, "Detail array overflow.");
    EXPECT_EQ(host->steps_left(), 0u) << "both refusals waited for their key";
}

// An element the figure cannot hold whole: each refused record says so
// (the overflow message waits for its key), and nothing of the element
// stays on the screen, though its first records were drawn at its pick.
TEST_F(InsertTest, AnElementTheFigureCannotHoldWholeLeavesTheScreenAndSaysSo) {
    struct Case {
        const char* name;
        int row;
        int filled;    // records in the figure before the insert
        int messages;  // overflow messages (the figure reaching 100 is one)
        Pixel from, to, on_it;
    };
    for (const Case c : {Case{"circle into 99", 4, 99, 2, {300, 200}, {340, 200}, {300, 160}},
                         Case{"segment into 100", 1, 100, 2, {200, 150}, {400, 150}, {300, 150}},
                         // its top and right sides are stored; the left one is not
                         Case{"rectangle into 97", 2, 97, 3, {250, 150}, {350, 250}, {250, 200}},
                         Case{"ellipse into 99", 5, 99, 2, {250, 150}, {350, 250}, {300, 150}}}) {
        SCOPED_TRACE(c.name);
        detail_count = 0;
        if (c.filled == MAX_DETAILS) answer_error(*host);  // reaching 100 says so
        fill(c.filled);
        redraw_figure(1.0, 0.0, 0.0);
        choose(*host, c.row);
        drag(*host, c.from, c.to);
        for (int i = 0; i < c.messages; ++i) answer_error(*host);
        click(*host);
        std::memset(error_text, 0, sizeof error_text);
        run_insert();
        EXPECT_EQ(detail_count, MAX_DETAILS);
        EXPECT_STREQ(error_text, "Detail array overflow.");
        EXPECT_EQ(host->steps_left(), 0u) << "every refusal waited for its key";
        const World on = world_of(c.on_it);
        EXPECT_EQ(ink_near(on.x, on.y), 0) << "nothing of it left on the screen";
    }
}

// ---- views at other scales and origins -----------------------------------------------

using ViewCase = test_support::RedrawView;

const ViewCase VIEWS[] = {
    {"plain", 0.0f, 0.0f, 1.0, 0.0, 0.0},
    {"plain_origin_moved", 0.15f, -0.05f, 1.0, 0.15f, -0.05f},
    {"scale_2", 0.0f, 0.0f, 2.0, 0.0, 0.0},
    {"scale_half_about_an_origin", 0.1f, -0.05f, 0.5, 0.1f, -0.05f},
    {"scale_3_about_an_origin", -0.1f, 0.05f, 3.0, -0.1f, 0.05f},
    {"display_at_a_tenth", 0.2f, 0.1f, 0.1, 0.0, 0.0},
};

struct InsertKind {
    const char* name;
    int row;
    // Each stored point and the pick pixel it was picked at (-1: not a
    // picked point); the circle's radius is checked apart.
    std::vector<int> picked;  // 0 press, 1 release, 2 start, 3 stop, 4 (press x, release y),
                              // 5 (release x, press y)
};

const InsertKind INSERT_KINDS[] = {
    {"line", 1, {0, 1}},    {"rectangle", 2, {0, 5, 1, 4, 0}}, {"circle", 4, {0, -1}},
    {"ellipse", 5, {0, 1}}, {"arc", 3, {0, -1, -1, 2, 3}},
};

void PrintTo(const InsertKind& k, std::ostream* os) { *os << k.name; }

class InsertViewTest : public InsertTest,
                       public ::testing::WithParamInterface<std::tuple<ViewCase, InsertKind>> {};

// Every stored point is drawn under the pixel it was picked at, whatever the
// scale and origin of the view; a plain view stores the picks themselves.
TEST_P(InsertViewTest, TheElementLandsUnderThePointer) {
    const auto& [view, kind] = GetParam();
    test_support::redraw_in(view);
    const Pixel press{250, 200}, release{330, 260}, start{360, 230}, stop{250, 150};
    const Pixel at[] = {press, release, start, stop, {press.x, release.y}, {release.x, press.y}};
    choose(*host, kind.row);
    drag(*host, press, release);
    if (kind.row == 3) {
        press_at(*host, start);
        press_at(*host, stop);
    }
    click(*host);
    run_insert();
    ASSERT_EQ(detail_count, static_cast<int16_t>(kind.picked.size()));
    const FigureView v = current_view();
    const bool plain = view.scale == 1.0 && v.dx == 0.0 && v.dy == 0.0;
    for (size_t i = 0; i < kind.picked.size(); ++i) {
        if (kind.picked[i] < 0) continue;
        const Pixel p = at[kind.picked[i]];
        const WorldPoint shown = v.world_of({detail_array[i].x, detail_array[i].y});
        EXPECT_EQ(device_of(shown.x, shown.y), p) << "record " << i;
        if (plain) expect_point(static_cast<int>(i), world_of(p));
    }
    if (kind.row == 4) {  // the radius, drawn at the view's scale, reaches the release
        const double drawn = detail_array[1].x * view.scale * gwindows[1].x_scale;
        EXPECT_NEAR(drawn, std::hypot(release.x - press.x, release.y - press.y), 0.5);
    }
    if (kind.row == 1 || kind.row == 2 || kind.row == 4) {
        const World r = world_of(release);
        EXPECT_GE(ink_near(r.x, r.y), 1) << "drawn through the release";
    }
}

INSTANTIATE_TEST_SUITE_P(ViewsAndKinds, InsertViewTest,
                         ::testing::Combine(::testing::ValuesIn(VIEWS),
                                            ::testing::ValuesIn(INSERT_KINDS)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// ---- from the menu bar -----------------------------------------------------------------

TEST_F(InsertTest, CircleInsertedThroughTheMenuBar) {
    const Pixel insert = cell(3, 1), circle = cell(3, 6);
    // One press is held across the menu: down on INSERT, moved to the circle entry, released
    // there. c_menu takes the place of run_insert, so the menu itself opens the drop-down.
    host->add({Step::idle(), Step::move(insert.x, insert.y), Step::idle(), Step::press(),
               Step::idle(), Step::move(circle.x, circle.y), Step::idle(), Step::release()});
    drag(*host, {300, 200}, {340, 230});
    click(*host, {500, 400});
    // Leave the menu bar: a click in the figure window.
    host->add({Step::idle(), Step::move(320, 300), Step::idle(), Step::press(), Step::idle(),
               Step::release()});
    EXPECT_EQ(c_menu(main_menu), 0);
    EXPECT_EQ(types(), (std::vector<int16_t>{DETAIL_MOVE, DETAIL_CIRCLE}));
    expect_point(0, world_of({300, 200}));
    EXPECT_EQ(twindows[8].hidden, 1);
    EXPECT_EQ(screen_text(STATUS_ROW, 21, 2, TEXT_COLOUR), "2 ");
    EXPECT_EQ(host->steps_left(), 0u);
}

}  // namespace
