// World mapping from keyword/value pairs and the scale factors it ends with.
#include <cmath>
#include <string>
#include <vector>

#include "test_support.h"

using namespace test_support;

namespace {

// The members run min_x, max_x, min_y, max_y, so a table row {2, 5, -2, 4} means x from 2 to 5 and
// y from -2 to 4.
struct Extents {
    double min_x, max_x, min_y, max_y;
};

// x 0 to 1, y 0 to 2: aspect 0.5, centre (0.5, 1).
constexpr Extents start{0, 1, 0, 2};

class Mapping : public ScreenTest {
protected:
    // Writes the record directly, without any check; the scale factors and the last position are
    // left as they were.
    void set_extents(int16_t window, const Extents& e) {
        GWINDOW& w = gwindows[window];
        w.min_x = e.min_x;
        w.max_x = e.max_x;
        w.min_y = e.min_y;
        w.max_y = e.max_y;
    }
    static void expect_extents(const GWINDOW& w, const Extents& e) {
        EXPECT_DOUBLE_EQ(w.min_x, e.min_x);
        EXPECT_DOUBLE_EQ(w.max_x, e.max_x);
        EXPECT_DOUBLE_EQ(w.min_y, e.min_y);
        EXPECT_DOUBLE_EQ(w.max_y, e.max_y);
    }
};

// Gives the true number of pairs both as the stated count and as the count available; the error
// tests pass the two separately so that they can differ.
int16_t map(int16_t window, const std::vector<MapPair>& pairs) {
    const auto n = static_cast<int16_t>(pairs.size());
    return c_map_gwindow_pairs(window, n, pairs.data(), n);
}

struct MapCase {
    const char* name;
    Extents from;
    std::vector<MapPair> pairs;
    Extents to;
};

const MapCase map_cases[] = {
    {"four edges",
     start,
     {{"left", -0.5}, {"right", 0.5}, {"top", 0.3}, {"bottom", -0.3}},
     {-0.5, 0.5, -0.3, 0.3}},
    {"reversed edges", start, {{"left", 1}, {"right", 0}, {"top", 0}, {"bottom", 1}}, {1, 0, 1, 0}},
    {"left and width", start, {{"left", 2}, {"width", 3}}, {2, 5, -2, 4}},
    {"right and center x", start, {{"right", 4}, {"center x", 1}}, {-2, 4, -5, 7}},
    {"center x and width", start, {{"center x", 0}, {"width", 4}}, {-2, 2, -3, 5}},
    {"right and width", start, {{"right", 2}, {"width", 1}}, {1, 2, 0, 2}},
    {"top and height", start, {{"top", 10}, {"height", 4}}, {-0.5, 1.5, 6, 10}},
    {"bottom and center y", start, {{"bottom", 1}, {"center y", 3}}, {-0.5, 1.5, 1, 5}},
    {"bottom and height", start, {{"bottom", 1}, {"height", 3}}, {-0.25, 1.25, 1, 4}},
    {"top and center y", start, {{"top", 3}, {"center y", 2}}, {0, 1, 1, 3}},
    {"only right keeps the proportions", start, {{"right", 3}}, {2, 3, 0, 2}},
    // The width follows the height as it stands once the top is stored.
    {"only top keeps the proportions", start, {{"top", 5}}, {-0.75, 1.75, 0, 5}},
    {"only center y", start, {{"center y", 4}}, {0, 1, 3, 5}},
    {"keyword in capitals", start, {{"CENTER X", 5}}, {4.5, 5.5, 0, 2}},
    {"a keyword given twice keeps its last value",
     start,
     {{"left", 5}, {"left", 1}, {"right", 2}},
     {1, 2, 0, 2}},
    {"aspect alone", {-1, 1, -2, 2}, {{"aspect", 2}}, {-4, 4, -2, 2}},
    {"center x and aspect", start, {{"center x", 1}, {"aspect", 1}}, {0, 2, 0, 2}},
    {"x edges and aspect", start, {{"left", -1}, {"right", 1}, {"aspect", 2}}, {-1, 1, 0.5, 1.5}},
    {"width alone", start, {{"width", 4}}, {-1.5, 2.5, -3, 5}},
    {"width and aspect", start, {{"width", 4}, {"aspect", 2}}, {-1.5, 2.5, 0, 2}},
    {"height alone", start, {{"height", 4}}, {0, 1, -1, 3}},
    // Height and aspect: y from the height, then x from it and the aspect.
    {"height and aspect", start, {{"height", 4}, {"aspect", 2}}, {-3.5, 4.5, -1, 3}},
    {"left, height and aspect", start, {{"left", 1}, {"height", 4}, {"aspect", 2}}, {1, 9, -1, 3}},
    {"right, height and aspect",
     start,
     {{"right", 0}, {"height", 2}, {"aspect", 1}},
     {-2, 0, 0, 2}},
    {"center x, height and aspect",
     start,
     {{"center x", 2}, {"height", 2}, {"aspect", 3}},
     {-1, 5, 0, 2}},
    {"view only", start, {{"view", 3.9}}, start},
    {"view distance only", start, {{"VIEW DISTANCE", 7.5}}, start},
    // Degenerate extents have no ratio: 1 is taken.
    {"from degenerate extents", {0, 2, 0, 0}, {{"left", 0}, {"right", 4}}, {0, 4, -2, 2}},
};

TEST_F(Mapping, KeywordsSolveTheExtentsAndTheScaleFollows) {
    GWINDOW& w = gwindows[1];
    for (const MapCase& c : map_cases) {
        SCOPED_TRACE(c.name);
        set_extents(1, c.from);
        // Values other than -1, so that the reset made by a successful mapping shows.
        w.last_x = w.last_y = 5;
        EXPECT_EQ(map(1, c.pairs), 1);
        expect_extents(w, c.to);
        // For left 2 and width 3 the factors are 639 / 3 = 213 and 479 / 6. Reversed edges give
        // negative ones: 639 / (0 - 1) = -639. The cases with a view alone must also end with
        // factors that fit their extents.
        EXPECT_DOUBLE_EQ(w.x_scale, 639 / (c.to.max_x - c.to.min_x));
        EXPECT_DOUBLE_EQ(w.y_scale, 479 / (c.to.max_y - c.to.min_y));
        EXPECT_EQ(w.last_x, -1);
        EXPECT_EQ(w.last_y, -1);
    }
}

TEST_F(Mapping, TheStartUpMappingKeepsTheDefaultExtents) {
    const GWINDOW& w = gwindows[1];
    // Left and right fix the width at 1 and bottom fixes min_y, which leaves max_y to the old
    // ratio.
    EXPECT_EQ(c_map_gwindow(1, 3, "left", 0.0, "right", 1.0, "bottom", 0.0), 1);
    EXPECT_EQ(w.min_x, 0.0);
    EXPECT_EQ(w.max_x, 1.0);
    EXPECT_EQ(w.min_y, 0.0);
    EXPECT_NEAR(w.max_y, 0.98108, 1e-5);
    EXPECT_DOUBLE_EQ(w.x_scale, 639.0);
    // 0.98108 is a rounded figure: an error of 1e-5 in the height shifts the factor, about 488.2,
    // by about 0.005, which 1e-2 still covers.
    EXPECT_NEAR(w.y_scale, 479 / 0.98108, 1e-2);
}

TEST_F(Mapping, ViewAndViewDistanceAreStoredOnly) {
    GWINDOW& w = gwindows[2];
    const GWINDOW before = w;
    EXPECT_EQ(c_map_gwindow(2, 2, "view", 3.9, "view distance", 12.5), 1);
    EXPECT_EQ(w.view, 3);
    EXPECT_EQ(w.view_distance, 12.5);
    EXPECT_STREQ(w.view_name, "front");
    EXPECT_NEAR(w.max_y, before.max_y, 1e-15);
    EXPECT_NEAR(w.max_x, before.max_x, 1e-15);
    struct ViewCase {
        double value;
        int16_t view;
    };
    // Truncated toward zero; values past the 16-bit range are held at its ends.
    for (const ViewCase& c :
         {ViewCase{-2.7, -2}, ViewCase{7, 7}, ViewCase{1e9, 32767}, ViewCase{-1e9, -32768}}) {
        c_map_gwindow(2, 1, "view", c.value);
        EXPECT_EQ(w.view, c.view) << c.value;
    }
}

struct MapError {
    const char* name;
    int16_t window;
    // The stated count, passed beside the real size of pairs. Counts of 0 and 5 are refused, and
    // so is one larger than that size.
    int16_t npairs;
    std::vector<MapPair> pairs;
    const char* message;
    // Extents of window 1 after the call, also where the case names another window.
    Extents after;
};

// Pairs are handled in order and edges are stored at once, so an error can leave the extents
// partly changed: left 0.25 stays when the next keyword, rite, is refused. Keywords appear in the
// message in lower case and cut to 20 characters. Width, height and aspect together are refused
// after the width has given x -0.5 to 1.5. Equal x edges make a width of 0 and so a height of 0
// around 1; aspect 0 makes 1 / 0, an infinite height.
const MapError map_errors[] = {
    {"window 0", 0, 1, {{"left", 5}}, "c_map_gwindow: window 0 out of range\n", start},
    {"window 16", 16, 1, {{"left", 5}}, "c_map_gwindow: window 16 out of range\n", start},
    {"no pairs", 1, 0, {{"left", 5}}, "c_map_gwindow: 0 npairs out of range\n", start},
    {"five pairs",
     1,
     5,
     {{"left", 5}, {"right", 6}, {"top", 1}, {"bottom", 0}, {"view", 1}},
     "c_map_gwindow: 5 npairs out of range\n",
     start},
    {"more pairs counted than given",
     1,
     3,
     {{"left", 5}, {"right", 6}},
     "c_map_gwindow: 3 npairs out of range\n",
     start},
    {"free window", 9, 1, {{"left", 5}}, "c_map_gwindow: window 9 undefined\n", start},
    {"two blanks",
     1,
     1,
     {{"Center  X", 1}},
     "c_map_gwindow:  unrecognized keyword 'center  x'\n",
     start},
    {"one letter off",
     1,
     1,
     {{"centre x", 1}},
     "c_map_gwindow:  unrecognized keyword 'centre x'\n",
     start},
    {"20 characters and more",
     1,
     1,
     {{"LEFTLEFTLEFTLEFTLEFTLEFT", 1}},
     "c_map_gwindow:  unrecognized keyword 'leftleftleftleftleft'\n",
     start},
    {"a bad keyword after a good one",
     1,
     2,
     {{"left", 0.25}, {"rite", 1}},
     "c_map_gwindow:  unrecognized keyword 'rite'\n",
     {0.25, 1, 0, 2}},
    {"three of x",
     1,
     3,
     {{"left", 3}, {"right", 4}, {"width", 1}},
     "c_map_gwindow:  conflicting x specifications\n",
     {3, 4, 0, 2}},
    {"four of x",
     1,
     4,
     {{"left", 3}, {"right", 4}, {"center x", 1}, {"width", 1}},
     "c_map_gwindow:  conflicting x specifications\n",
     {3, 4, 0, 2}},
    {"three of y",
     1,
     3,
     {{"top", 5}, {"bottom", 4}, {"height", 1}},
     "c_map_gwindow:  conflicting y specifications\n",
     {0, 1, 4, 5}},
    {"width and aspect with y given",
     1,
     4,
     {{"width", 2}, {"aspect", 1}, {"top", 1}, {"bottom", -1}},
     "c_map_gwindow:  overspecified arguments\n",
     {0, 1, -1, 1}},
    {"height and aspect with x given",
     1,
     4,
     {{"height", 2}, {"aspect", 1}, {"left", 0}, {"right", 3}},
     "c_map_gwindow:  overspecified arguments\n",
     {0, 3, 0, 2}},
    {"width, height and aspect",
     1,
     3,
     {{"width", 2}, {"height", 2}, {"aspect", 1}},
     "c_map_gwindow:  overspecified arguments\n",
     {-0.5, 1.5, 0, 2}},
    {"equal x edges",
     1,
     2,
     {{"left", 1}, {"right", 1}},
     "Illegal extents for window 1: max_x = 1.000000e+00, min_x = 1.000000e+00, max_y  = "
     "1.000000e+00, min_y = 1.000000e+00",
     {1, 1, 1, 1}},
    {"aspect 0 gives an infinite height",
     1,
     3,
     {{"left", 0}, {"right", 1}, {"aspect", 0}},
     "Illegal extents for window 1: max_x = 1.000000e+00, min_x = 0.000000e+00, max_y  = inf, "
     "min_y = -inf",
     {0, 1, -INFINITY, INFINITY}},
};

TEST_F(Mapping, ErrorsAreReportedAndKeepTheScaleFactors) {
    for (const MapError& c : map_errors) {
        SCOPED_TRACE(c.name);
        // A fresh host and screen for each case keep altered extents and unused answers from
        // reaching the next one.
        install_scripted_host();
        c_open_screen();
        set_extents(1, start);
        // Gives window 1 known factors, 639 and 479 / 2 = 239.5, which the failed call must leave
        // in place.
        c_scale_gwindow(1);
        gwindows[1].last_x = 7;
        const auto before = gwindows;
        answer_errors();
        EXPECT_EQ(c_map_gwindow_pairs(c.window, c.npairs, c.pairs.data(),
                                      static_cast<int>(c.pairs.size())),
                  0);
        EXPECT_STREQ(error_text, c.message);
        const GWINDOW& w = gwindows[1];
        EXPECT_EQ(w.min_x, c.after.min_x);
        EXPECT_EQ(w.max_x, c.after.max_x);
        EXPECT_EQ(w.min_y, c.after.min_y);
        EXPECT_EQ(w.max_y, c.after.max_y);
        // The factors still belong to the extents before the call, even where the extents
        // themselves have changed, and last_x is not reset to -1 as it is on success.
        EXPECT_EQ(w.x_scale, before[1].x_scale);
        EXPECT_EQ(w.y_scale, before[1].y_scale);
        EXPECT_EQ(w.last_x, 7);
        for (int i = 2; i < NUM_WINDOWS; ++i)
            EXPECT_TRUE(same_gwindow(gwindows[i], before[i])) << i;
    }
}

// Two errors, hence two answers. Neither call gets as far as storing a value, so here the extents
// stay too, unlike with a bad keyword after a good one.
TEST_F(Mapping, ArgumentErrorsLeaveTheRecordWhole) {
    const GWINDOW before = gwindows[1];
    answer_errors(2);
    c_map_gwindow(1, 0, "left", 4.0);
    c_map_gwindow(1, 1, "sideways", 4.0);
    EXPECT_TRUE(same_gwindow(gwindows[1], before));
}

TEST_F(Mapping, ScaleGwindowChecksTheExtents) {
    GWINDOW& w = gwindows[3];
    set_extents(3, {-1, 1, 2, 2});
    answer_errors();
    EXPECT_EQ(c_scale_gwindow(3), 0);
    EXPECT_STREQ(error_text,
                 "Illegal extents for window 3: max_x = 1.000000e+00, min_x = -1.000000e+00, "
                 "max_y  = 2.000000e+00, min_y = 2.000000e+00");
    // Bad y extents also keep the x factor from being written: x alone would give 639 / 2, yet
    // x_scale is 0.
    EXPECT_EQ(w.x_scale, 0.0);
    set_extents(3, {-1, 1, 2, 1});  // reversed y: a mirrored picture
    EXPECT_EQ(c_scale_gwindow(3), 1);
    // The factors are 639 / 2 = 319.5 and, for the reversed y, 479 / (1 - 2) = -479.
    EXPECT_DOUBLE_EQ(w.x_scale, 319.5);
    EXPECT_DOUBLE_EQ(w.y_scale, -479.0);
    // No such window: refused without a message (no input steps are left).
    EXPECT_EQ(c_scale_gwindow(16), 0);
}

}  // namespace
