// The pixels an element covers, computed from its records off the screen,
// are exactly the pixels the figure window's drawing gives it (an arc's
// construction dots aside), in every view; computing them leaves the
// screen and the pen as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editor_support.h"
#include "element_view.h"
#include "session.h"

namespace {

using Records = std::vector<FIG_DETAIL>;

// Narrows to float, the precision a record stores, so the tables below can use plain double
// literals. For a circle's second record x carries the radius and y stays 0.
FIG_DETAIL rec(int16_t type, double x, double y = 0.0) {
    return {type, static_cast<float>(x), static_cast<float>(y)};
}

using ViewCase = test_support::RedrawView;

// Each view runs against every entry of KINDS, giving 3 x 4 = 12 cases. One third has no exact
// binary value, so a rounding difference between computing and drawing has a chance to show.
const ViewCase VIEWS[] = {
    {"plain", 0.0f, 0.0f, 1.0, 0.0, 0.0},
    {"scale_2_about_an_origin", 0.1f, -0.05f, 2.0, 0.1f, -0.05f},
    {"display_at_a_third", 0.2f, 0.1f, 1.0 / 3.0, 0.0, 0.0},
};

// One element per entry: polyline, circle, arc, ellipse. The test reads r[0] and r[1] to recognise
// the arc, so an entry needs at least two records.
const Records KINDS[] = {
    {rec(DETAIL_MOVE, -0.2, 0.1), rec(DETAIL_DRAW, 0.2, 0.1), rec(DETAIL_DRAW, 0.2, -0.1),
     rec(DETAIL_DRAW, -0.23, -0.07)},
    {rec(DETAIL_MOVE, 0.03, -0.02), rec(DETAIL_CIRCLE, 0.13)},
    {rec(DETAIL_MOVE, 0.0, 0.0), rec(DETAIL_ARC_CORNER1, -0.12, 0.12),
     rec(DETAIL_ARC_CORNER2, 0.12, -0.12), rec(DETAIL_ARC_START, 0.2, 0.05),
     rec(DETAIL_ARC_END, -0.2, -0.1)},
    {rec(DETAIL_ELLIPSE_CORNER1, -0.21, 0.13), rec(DETAIL_ELLIPSE_CORNER2, 0.17, -0.09)},
};

class ElementPixelsTest : public test_support::EditorTest<> {};

// Scans window 1 from one pixel inside each edge, so its border is never counted. Any nonzero
// pixel counts, whatever its colour, and each position appears once.
std::vector<DevicePixel> inked_inside_border() {
    const GWINDOW& w = gwindows[1];
    std::vector<DevicePixel> out;
    for (int y = w.dev_top + 1; y < w.dev_bottom; ++y)
        for (int x = w.dev_left + 1; x < w.dev_right; ++x)
            if (test_support::pixel(x, y) != 0)
                out.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
    return out;
}

// Takes copies because it sorts them; the callers' lists keep their order. Lengths are compared
// too, so a pixel listed twice on one side only makes the lists differ.
bool same_pixels(std::vector<DevicePixel> a, std::vector<DevicePixel> b) {
    const auto order = [](const DevicePixel& p, const DevicePixel& q) {
        return p.y < q.y || (p.y == q.y && p.x < q.x);
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const DevicePixel& p, const DevicePixel& q) { return p.x == q.x && p.y == q.y; });
}

TEST_F(ElementPixelsTest, TheComputedPixelsAreTheDrawnOnes) {
    for (const ViewCase& v : VIEWS)
        for (size_t k = 0; k < std::size(KINDS); ++k) {
            SCOPED_TRACE(testing::Message() << v.name << " kind " << k);
            const Records& r = KINDS[k];
            // With no records in the figure, the redraw leaves only what the window shows by
            // itself, which is later subtracted from the drawn pixels.
            detail_count = 0;
            test_support::redraw_in(v);
            const std::vector<DevicePixel> mark = inked_inside_border();  // the origin mark
            std::copy(r.begin(), r.end(), detail_array);
            detail_count = static_cast<int16_t>(r.size());
            const auto screen_before = dev::machine().screen.pixels();
            // An own copy of the pixels, so the later comparison does not depend on whether
            // pixels() refers to the live screen.
            const std::vector<uint8_t> kept(screen_before.begin(), screen_before.end());
            const double pen[] = {pen_x, pen_y};
            // Must come before the redraw below: the screen still shows the empty figure, so any
            // drawing done here would change it.
            const std::vector<DevicePixel> computed = covered_pixels(r, current_view());
            const auto screen_after = dev::machine().screen.pixels();
            EXPECT_TRUE(std::equal(kept.begin(), kept.end(), screen_after.begin()))
                << "the screen is untouched";
            EXPECT_EQ(pen_x, pen[0]);
            EXPECT_EQ(pen_y, pen[1]);
            redraw_in_last_view();
            std::vector<DevicePixel> drawn;
            for (const DevicePixel& p : inked_inside_border())
                if (std::none_of(mark.begin(), mark.end(),
                                 [&p](const DevicePixel& m) { return m.x == p.x && m.y == p.y; }))
                    drawn.push_back(p);
            // Without this, an element that covers nothing and draws nothing would pass as a
            // match.
            ASSERT_FALSE(computed.empty());
            // Pixels where the element crosses the origin mark count as the
            // mark's on the screen: compare off it.
            std::vector<DevicePixel> computed_off_mark;
            for (const DevicePixel& p : computed)
                if (std::none_of(mark.begin(), mark.end(),
                                 [&p](const DevicePixel& m) { return m.x == p.x && m.y == p.y; }))
                    computed_off_mark.push_back(p);
            if (r[0].type == DETAIL_MOVE && r[1].type == DETAIL_ARC_CORNER1) {
                // A drawing of the arc's records also leaves its construction
                // dots (a pixel or two), which are not the element's.
                std::vector<DevicePixel> dots;
                for (const DevicePixel& p : drawn)
                    if (std::none_of(computed.begin(), computed.end(), [&p](const DevicePixel& c) {
                            return c.x == p.x && c.y == p.y;
                        }))
                        dots.push_back(p);
                EXPECT_LE(dots.size(), 3u);
                // Drawn pixels less the dots are those also computed. With 200 drawn and 2 dots,
                // 198 must have been computed off the mark, so a computed pixel that was not drawn
                // fails here.
                EXPECT_EQ(drawn.size() - dots.size(), computed_off_mark.size()) << "the arc itself";
                continue;
            }
            EXPECT_TRUE(same_pixels(computed_off_mark, drawn))
                << computed_off_mark.size() << " computed, " << drawn.size() << " drawn";
        }
}

}  // namespace
