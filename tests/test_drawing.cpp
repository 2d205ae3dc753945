// Drawing the figure: where transformed points land, the kept move point
// and ellipse corner, arcs, unknown elements and the origin mark.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "editor_support.h"
#include "session.h"

namespace {

using test_support::answer_error;
using test_support::count_colour;
using test_support::device_of;
using test_support::ink_near;
using test_support::LINE_COLOUR;
using test_support::MARK_COLOUR;
using test_support::Pixel;
using test_support::pixel;

class DrawingTest : public test_support::EditorTest<> {
protected:
    void set_figure(std::initializer_list<FIG_DETAIL> records) {
        detail_count = 0;
        for (const FIG_DETAIL& d : records) detail_array[detail_count++] = d;
    }
    // Draws records on a cleared figure window.
    void draw_alone(const std::vector<FIG_DETAIL>& v, double scale = 1.0) {
        c_clear_window(1, GRAPHICS);
        draw_details(v.data(), static_cast<int16_t>(v.size()), current_figure.origin_x,
                     current_figure.origin_y, scale, scale, editing_session.carried);
    }
};

struct TransformCase {
    const char* command;
    double scale;
    bool offset_is_origin;  // else (0, 0)
    // Where the stored segment (0.15, -0.1) to (0.25, -0.1) lands.
    double x1, x2, y;
};

class TransformTest : public DrawingTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(TransformTest, SegmentLandsWhereTheCommandPutsIt) {
    const TransformCase& c = GetParam();
    current_figure.origin_x = 0.1f;
    current_figure.origin_y = 0.05f;
    current_figure.scale = 0.1f;
    set_figure({{DETAIL_MOVE, 0.15f, -0.1f}, {DETAIL_DRAW, 0.25f, -0.1f}});
    const double ox = current_figure.origin_x, oy = current_figure.origin_y;
    redraw_figure(c.scale, c.offset_is_origin ? ox : 0.0, c.offset_is_origin ? oy : 0.0);

    EXPECT_GE(ink_near(c.x1, c.y, LINE_COLOUR), 1);
    EXPECT_GE(ink_near(c.x2, c.y, LINE_COLOUR), 1);
    const Pixel a = device_of(c.x1, c.y), b = device_of(c.x2, c.y);
    EXPECT_GE(count_colour(a.x, a.y - 1, b.x, a.y + 1, LINE_COLOUR), b.x - a.x);
    if (c.scale != 1.0) {
        EXPECT_EQ(ink_near(0.2, -0.1), 0) << "drawn untransformed";
    }
    // The mark stays at the origin's own place.
    EXPECT_GE(ink_near(ox - 0.015, oy, MARK_COLOUR), 1);
}

INSTANTIATE_TEST_SUITE_P(Commands, TransformTest,
                         ::testing::Values(TransformCase{"redraw", 1.0, true, 0.15, 0.25, -0.1},
                                           // origin + 2 (p - origin)
                                           TransformCase{"scale", 2.0, true, 0.2, 0.4, -0.25},
                                           // 0.1 (p - origin), the origin at the window's centre
                                           TransformCase{"display", 0.1, false, 0.005, 0.015,
                                                         -0.015}),
                         [](const auto& info) { return std::string(info.param.command); });

TEST_F(DrawingTest, CircleRadiusFollowsTheScale) {
    set_figure({{DETAIL_MOVE, 0.0f, 0.0f}, {DETAIL_CIRCLE, 0.1f, 0.0f}});
    redraw_figure(2.0, 0.0, 0.0);
    for (auto [x, y] : {std::pair{0.2, 0.0}, {-0.2, 0.0}, {0.0, 0.2}, {0.0, -0.2}})
        EXPECT_GE(ink_near(x, y, LINE_COLOUR), 1) << x << ", " << y;
    EXPECT_EQ(ink_near(0.1, 0.0, LINE_COLOUR), 0);
}

TEST_F(DrawingTest, UnknownTypeIsReportedAndTheDrawingGoesOn) {
    answer_error(*host);
    draw_alone({{DETAIL_MOVE, -0.3f, 0.1f}, {12, 0.0f, 0.0f}, {DETAIL_DRAW, 0.3f, 0.1f}});
    EXPECT_STREQ(error_text, "Unknown FIG_DETAIL type 12");
    EXPECT_EQ(host->steps_left(), 0u);
    EXPECT_GE(ink_near(0.0, 0.1), 1);
    EXPECT_GE(ink_near(0.29, 0.1), 1);
}

// A damaged figure full of unknown types asks for one key per drawing, not
// one per record: the report names the first type and how many there were.
TEST_F(DrawingTest, UnknownTypesAreReportedOncePerDrawing) {
    std::vector<FIG_DETAIL> records{{DETAIL_MOVE, -0.3f, -0.1f}};
    for (int i = 0; i < 98; ++i) records.push_back({static_cast<int16_t>(i % 2 ? 40 : 13), 0, 0});
    records.push_back({DETAIL_DRAW, 0.3f, -0.1f});
    for (int drawing = 0; drawing < 2; ++drawing) {
        SCOPED_TRACE(drawing);
        std::memset(error_text, 0, sizeof error_text);
        answer_error(*host);
        draw_alone(records);
        EXPECT_STREQ(error_text, "Unknown FIG_DETAIL type 13: 98 records of unknown types");
        EXPECT_EQ(host->steps_left(), 0u) << "one key answers the drawing";
        EXPECT_GE(ink_near(0.29, -0.1), 1) << "the records after them are drawn";
    }
}

TEST_F(DrawingTest, EmptyAndZeroTypesAreSkippedSilently) {
    c_clear_window(1, GRAPHICS);
    const auto cleared = test_support::snapshot();
    // A report would wait for a key, and the empty script would throw.
    draw_alone({{DETAIL_EMPTY, 0.1f, 0.1f}, {0, 0.2f, 0.2f}});
    EXPECT_EQ(test_support::count_differences(cleared, test_support::snapshot()), 0);
}

// A circle or an ellipse's second corner uses the point kept from an earlier
// drawing: (0, 0) at program start.
struct KeptCase {
    const char* name;
    std::vector<FIG_DETAIL> earlier;  // drawn first, in a call of its own
    FIG_DETAIL record;
    std::vector<std::pair<double, double>> ring;  // points the outline passes
};

class KeptPointTest : public DrawingTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptPointTest, LaterRecordUsesTheKeptPoint) {
    const KeptCase& c = GetParam();
    if (!c.earlier.empty())
        draw_details(c.earlier.data(), static_cast<int16_t>(c.earlier.size()), 0.0, 0.0, 1.0, 1.0,
                     editing_session.carried);
    draw_alone({c.record});
    for (auto [x, y] : c.ring) EXPECT_GE(ink_near(x, y), 1) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Records, KeptPointTest,
    ::testing::Values(
        KeptCase{"CircleAtStart", {}, {DETAIL_CIRCLE, 0.1f, 0.0f}, {{0.1, 0.0}, {0.0, -0.1}}},
        KeptCase{"CircleAfterMove",
                 {{DETAIL_MOVE, 0.2f, 0.1f}},
                 {DETAIL_CIRCLE, 0.05f, 0.0f},
                 {{0.25, 0.1}, {0.15, 0.1}, {0.2, 0.15}}},
        KeptCase{"EllipseAtStart", {}, {DETAIL_ELLIPSE_CORNER2, 0.2f, -0.1f}, {{0.1, 0.0}}},
        KeptCase{"EllipseAfterCorner",
                 {{DETAIL_ELLIPSE_CORNER1, -0.3f, 0.2f}},
                 {DETAIL_ELLIPSE_CORNER2, -0.1f, 0.0f},
                 {{-0.3, 0.1}, {-0.1, 0.1}, {-0.2, 0.2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawingTest, TheSessionsResetForgetsTheKeptPoints) {
    const FIG_DETAIL move{DETAIL_MOVE, 0.2f, 0.1f};
    draw_details(&move, 1, 0.0, 0.0, 1.0, 1.0, editing_session.carried);
    reset_editing_session();
    draw_alone({{DETAIL_CIRCLE, 0.1f, 0.0f}});
    EXPECT_GE(ink_near(0.1, 0.0), 1);
    EXPECT_EQ(ink_near(0.3, 0.1), 0);
}

TEST_F(DrawingTest, ArcRunsCounterClockwiseFromStartToEnd) {
    // Centre (0, 0), radius 0.2, from the ray to the east to the ray north.
    draw_alone({{DETAIL_MOVE, 0.0f, 0.0f},
                {DETAIL_ARC_CORNER1, -0.2f, 0.2f},
                {DETAIL_ARC_CORNER2, 0.2f, -0.2f},
                {DETAIL_ARC_START, 0.3f, 0.0f},
                {DETAIL_ARC_END, 0.0f, 0.05f}});
    const double d = 0.2 * 0.7071;
    EXPECT_GE(ink_near(d, d), 1);
    EXPECT_EQ(ink_near(-d, -d), 0);
    EXPECT_EQ(ink_near(-d, d), 0);
}

// Arc points not given in the call are zero: a lone first corner, start or
// end leaves a rectangle of no size.
TEST_F(DrawingTest, LoneArcElementsDrawNothing) {
    for (int16_t type : {DETAIL_ARC_CORNER1, DETAIL_ARC_START, DETAIL_ARC_END}) {
        c_clear_window(1, GRAPHICS);
        const auto before = test_support::snapshot();
        const FIG_DETAIL record{type, 0.2f, 0.1f};
        draw_details(&record, 1, 0.0, 0.0, 1.0, 1.0, editing_session.carried);
        EXPECT_EQ(test_support::count_differences(before, test_support::snapshot()), 0) << type;
    }
}

TEST_F(DrawingTest, OriginMarkIsDrawnAndErasedOverTheFigure) {
    current_figure.origin_x = 0.2f;
    current_figure.origin_y = -0.1f;
    // A line through the origin, longer than the mark.
    set_figure({{DETAIL_MOVE, 0.1f, -0.1f}, {DETAIL_DRAW, 0.3f, -0.1f}});
    redraw_figure(1.0, current_figure.origin_x, current_figure.origin_y);
    EXPECT_GE(ink_near(0.2, -0.085, MARK_COLOUR), 1);
    EXPECT_GE(ink_near(0.21, -0.1, LINE_COLOUR), 1);  // the line is drawn over the mark

    const int16_t colour_before = dev::machine().screen.get_color();
    draw_origin_mark(0);
    EXPECT_EQ(dev::machine().screen.get_color(), colour_before);
    EXPECT_EQ(ink_near(0.2, -0.085), 0);
    EXPECT_EQ(ink_near(0.21, -0.1), 0);               // wiped with the stroke
    EXPECT_GE(ink_near(0.26, -0.1, LINE_COLOUR), 1);  // beyond the stroke

    redraw_figure(1.0, current_figure.origin_x, current_figure.origin_y);
    EXPECT_GE(ink_near(0.21, -0.1, LINE_COLOUR), 1);
    EXPECT_GE(ink_near(0.2, -0.085, MARK_COLOUR), 1);
}

TEST_F(DrawingTest, EmptyFigureRedrawsAsTheMarkAlone) {
    c_move(-0.3, 0.2, 0.0);
    c_draw(0.3, -0.2, 0.0);
    detail_count = 0;
    redraw_figure(1.0, 0.0, 0.0);
    // Inside the window's edge rows, which the text frames share.
    const GWINDOW& g = gwindows[1];
    const int top = g.dev_top + 1, bottom = g.dev_bottom - 1;
    const int area = (g.dev_right - g.dev_left + 1) * (bottom - top + 1);
    const int inked = area - count_colour(g.dev_left, top, g.dev_right, bottom, 0);
    EXPECT_EQ(inked, count_colour(g.dev_left, top, g.dev_right, bottom, MARK_COLOUR));
    EXPECT_GT(inked, 60);  // two strokes of about 32 pixels
    EXPECT_EQ(test_support::screen_text(1, 34, 14, 15), "FIGURES EDITOR");
    EXPECT_EQ(test_support::screen_text(30, 21, 2, 15), "0 ");
}

}  // namespace
