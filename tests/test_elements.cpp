// The elements of a figure's records and the edits on them, without a
// screen: how records split into elements (damaged ones belong to none),
// removing, copying and moving whole elements, and snapping points.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "elements.h"

namespace {

using Records = std::vector<FIG_DETAIL>;

// The defaults suit cases where only the record type matters, such as the damaged sequences in the
// split table.
FIG_DETAIL rec(int16_t type, float x = 0.0f, float y = 0.0f) { return {type, x, y}; }

// Centre (0.1, 0.2), then a record whose x is the radius, 0.05, and not a position.
const Records CIRCLE{rec(DETAIL_MOVE, 0.1f, 0.2f), rec(DETAIL_CIRCLE, 0.05f)};
const Records LINES{rec(DETAIL_MOVE, -0.1f, 0.0f), rec(DETAIL_DRAW, 0.1f, 0.0f),
                    rec(DETAIL_DRAW, 0.1f, 0.1f)};
// The corners span -0.1 to 0.1, a radius of 0.1 about the centre. The start and end points lie
// outside that circle on purpose: they only give directions.
const Records ARC{rec(DETAIL_MOVE, 0.0f, 0.0f), rec(DETAIL_ARC_CORNER1, -0.1f, 0.1f),
                  rec(DETAIL_ARC_CORNER2, 0.1f, -0.1f), rec(DETAIL_ARC_START, 0.3f, 0.0f),
                  rec(DETAIL_ARC_END, 0.0f, 0.2f)};
const Records ELLIPSE{rec(DETAIL_ELLIPSE_CORNER1, -0.2f, 0.1f),
                      rec(DETAIL_ELLIPSE_CORNER2, 0.2f, -0.1f)};

Records join(std::initializer_list<Records> parts) {
    Records out;
    for (const Records& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Compares bytes, which suits records that are copied unchanged. Moved records have rounded
// coordinates and are compared field by field instead. The size check comes first, so memcmp never
// reads past the shorter list.
bool same(const Records& a, const Records& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

// Each expected element is the index of its first record, its number of records and its kind.
struct SplitCase {
    const char* name;
    Records records;
    std::vector<Element> elements;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, RecordsSplitIntoTheElementsTheInsertCommandsWrite) {
    EXPECT_EQ(split_elements(GetParam().records), GetParam().elements);
}

using K = ElementKind;

// In the first case the parts hold 3, 2, 5 and 2 records, so the elements start at 0, 3, 5 and 10.
// Records that belong to nothing still take up an index: after a lone move the circle starts at 1,
// and after two stray records the ellipse starts at 2.
INSTANTIATE_TEST_SUITE_P(
    Figures, SplitTest,
    ::testing::Values(
        SplitCase{"each_kind",
                  join({LINES, CIRCLE, ARC, ELLIPSE}),
                  {{0, 3, K::polyline}, {3, 2, K::circle}, {5, 5, K::arc}, {10, 2, K::ellipse}}},
        SplitCase{"two_polylines_meet_at_a_move",
                  join({LINES, LINES}),
                  {{0, 3, K::polyline}, {3, 3, K::polyline}}},
        SplitCase{"a_lone_move_left_by_a_cancelled_arc_is_no_element",
                  join({{rec(DETAIL_MOVE)}, CIRCLE}),
                  {{1, 2, K::circle}}},
        SplitCase{"unknown_and_empty_records_belong_to_nothing",
                  join({{rec(42), rec(DETAIL_EMPTY)}, ELLIPSE, {rec(0)}}),
                  {{2, 2, K::ellipse}}},
        SplitCase{"a_stray_draw_after_a_circle_is_not_part_of_it",
                  join({CIRCLE, {rec(DETAIL_DRAW)}}),
                  {{0, 2, K::circle}}},
        SplitCase{"an_arc_out_of_order_is_no_element",
                  Records{rec(DETAIL_MOVE), rec(DETAIL_ARC_CORNER2), rec(DETAIL_ARC_CORNER1),
                          rec(DETAIL_ARC_START), rec(DETAIL_ARC_END)},
                  {}},
        SplitCase{"a_cut_off_arc_is_no_element",
                  Records{rec(DETAIL_MOVE), rec(DETAIL_ARC_CORNER1), rec(DETAIL_ARC_CORNER2)},
                  {}},
        SplitCase{"an_ellipse_corner_alone_is_no_element",
                  Records{rec(DETAIL_ELLIPSE_CORNER2), rec(DETAIL_ELLIPSE_CORNER1)},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The figure holds the lines at 0 to 2, the unknown record at 3, the circle at 4 and 5 and the arc
// from 6. The selection names the circle before the lines, so that neither removing nor copying
// may rely on ascending order.
TEST(ElementEdits, RemovingAndCopyingTakeWholeElementsAndLeaveOtherRecords) {
    const Records unknown{rec(42, 1.0f, 2.0f)};
    const Records figure = join({LINES, unknown, CIRCLE, ARC});
    const std::vector<Element> all = split_elements(figure);
    // Stops the test before all[0] and all[1] are read from a list that is too short.
    ASSERT_EQ(all.size(), 3u);
    const std::vector<Element> circle_and_lines{all[1], all[0]};
    EXPECT_TRUE(same(without_elements(figure, circle_and_lines), join({unknown, ARC})));
    EXPECT_TRUE(same(records_of(figure, circle_and_lines), join({LINES, CIRCLE})))
        << "copies keep figure order whatever the order chosen";
}

TEST(ElementEdits, MovingShiftsEveryPointButACirclesRadius) {
    Records moved = join({CIRCLE, ARC, ELLIPSE, LINES});
    // The two shifts differ in size and sign, so swapped axes or a lost sign would show. The
    // records change in place, hence the second join as a reference with the same indexes.
    translate(moved, 0.25, -0.5);
    const Records original = join({CIRCLE, ARC, ELLIPSE, LINES});
    for (size_t i = 0; i < moved.size(); ++i) {
        SCOPED_TRACE(i);
        // The unary plus yields a temporary value. EXPECT_EQ takes references, which cannot bind
        // to the fields of a packed record.
        EXPECT_EQ(+moved[i].type, +original[i].type);
        if (original[i].type == DETAIL_CIRCLE) {
            EXPECT_EQ(+moved[i].x, +original[i].x);
            EXPECT_EQ(+moved[i].y, +original[i].y);
        } else {
            EXPECT_FLOAT_EQ(+moved[i].x, +original[i].x + 0.25f);
            EXPECT_FLOAT_EQ(+moved[i].y, +original[i].y - 0.5f);
        }
    }
}

struct PointsCase {
    const char* name;
    Records records;
    std::vector<WorldPoint> points;
};

class SnapPointsTest : public ::testing::TestWithParam<PointsCase> {};

// Points are matched by index, so the order in which they are offered is part of what is tested.
// The two size checks keep the indexing in range.
TEST_P(SnapPointsTest, EachKindOffersItsPoints) {
    const Records& r = GetParam().records;
    const std::vector<Element> elements = split_elements(r);
    ASSERT_EQ(elements.size(), 1u);
    const std::vector<WorldPoint> points = snap_points(r, elements[0]);
    ASSERT_EQ(points.size(), GetParam().points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // The tolerance is needed because the records hold floats while the expected points are
        // doubles: 0.1f is not exactly 0.1.
        EXPECT_NEAR(points[i].x, GetParam().points[i].x, 1e-6) << i;
        EXPECT_NEAR(points[i].y, GetParam().points[i].y, 1e-6) << i;
    }
}

// The ellipse's centre is the middle of its corners: (-0.2 + 0.2) / 2 = 0 across and (0.1 - 0.1) /
// 2 = 0 up. For the arc, the end point (0, 0.2) is brought in to (0, 0.1).
INSTANTIATE_TEST_SUITE_P(
    Kinds, SnapPointsTest,
    ::testing::Values(
        PointsCase{"polyline_vertices", LINES, {{-0.1, 0}, {0.1, 0}, {0.1, 0.1}}},
        PointsCase{"circle_centre", CIRCLE, {{0.1, 0.2}}},
        // radius 0.1; the ends lie on the circle toward the angle points
        PointsCase{"arc_centre_and_ends", ARC, {{0, 0}, {0.1, 0}, {0, 0.1}}},
        PointsCase{"ellipse_centre_and_corners", ELLIPSE, {{0, 0}, {-0.2, 0.1}, {0.2, -0.1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Snap, ToTheNearestGridPoint) {
    struct Case {
        WorldPoint in, out;
    };
    // With a step of 0.025 the turning point is 0.0125: 0.012 goes to 0 and 0.013 to 0.025. On the
    // negative side, -0.038 is 1.52 steps out and goes to two steps, -0.05. A point already on the
    // grid stays.
    const Case cases[] = {
        {{0.012, -0.012}, {0.0, 0.0}},
        {{0.013, 0.037}, {0.025, 0.025}},
        {{-0.038, 0.1}, {-0.05, 0.1}},
        {{0.05, -0.05}, {0.05, -0.05}},
    };
    for (const Case& c : cases) {
        const WorldPoint p = snap_to_grid(c.in, 0.025);
        EXPECT_NEAR(p.x, c.out.x, 1e-12) << c.in.x;
        EXPECT_NEAR(p.y, c.out.y, 1e-12) << c.in.y;
    }
}

// The reach is inclusive: a point exactly 0.02 away is taken, one at 0.0201 is not. An empty list
// gives no result even with a reach of 1.0, so callers must test the result before using it.
TEST(Snap, ToTheNearestPointWithinReachOnly) {
    const std::vector<WorldPoint> points{{0.0, 0.0}, {0.1, 0.0}, {0.05, 0.04}};
    EXPECT_EQ(nearest_within({0.09, 0.0}, points, 0.02), (WorldPoint{0.1, 0.0}));
    EXPECT_EQ(nearest_within({0.05, 0.03}, points, 0.02), (WorldPoint{0.05, 0.04}));
    EXPECT_EQ(nearest_within({0.0, 0.02}, points, 0.02), (WorldPoint{0.0, 0.0})) << "at reach";
    EXPECT_FALSE(nearest_within({0.0, 0.0201}, points, 0.02)) << "beyond reach";
    EXPECT_FALSE(nearest_within({0.0, 0.0}, {}, 1.0));
}

}  // namespace
