// An arc's first drawing and its redraw. Inserting draws the finished arc
// alone; a redraw walks the arc's records, whose arc calls after the second
// corner and after the start point each draw the ellipse's pixel on their
// ray (the drawing of records as the editor defines it). The redraw
// therefore shows the first drawing and one dot more, on the ray towards
// the second corner, and nothing else changes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor_support.h"

namespace {

using dev::Step;
using test_support::cell;
using test_support::Pixel;

class ArcRedrawTest : public test_support::EditorTest<> {
protected:
    // Inside the window's border, which the redraw's clearing wipes.
    std::vector<int16_t> window_pixels() const {
        const GWINDOW& g = gwindows[1];
        std::vector<int16_t> p;
        for (int y = g.dev_top + 1; y < g.dev_bottom; ++y)
            for (int x = g.dev_left + 1; x < g.dev_right; ++x)
                p.push_back(test_support::pixel(x, y));
        return p;
    }
    Pixel at(size_t index) const {
        const GWINDOW& g = gwindows[1];
        const int w = g.dev_right - g.dev_left - 1;
        return {static_cast<int16_t>(g.dev_left + 1 + static_cast<int>(index) % w),
                static_cast<int16_t>(g.dev_top + 1 + static_cast<int>(index) / w)};
    }
};

TEST_F(ArcRedrawTest, RedrawAddsOnlyTheDotTowardsTheSecondCorner) {
    // ARC is the third entry of the INSERT drop-down (window 8, columns 2
    // to 13 from row 3).
    const Pixel entry = cell(3, 2 + 3);
    const Pixel centre{360, 280}, radius{380, 280}, east{400, 280}, north{360, 240};
    host->add({Step::idle(), Step::move(entry.x, entry.y), Step::idle(), Step::press(),
               Step::idle(), Step::release()});
    host->add({Step::idle(), Step::move(centre.x, centre.y), Step::press(),
               Step::move(radius.x, radius.y), Step::release()});
    for (const Pixel p : {east, north})
        host->add({Step::idle(), Step::move(p.x, p.y), Step::press(), Step::release()});
    host->add({Step::idle(), Step::move(100, 400), Step::press(), Step::release()});
    c_position_twindow(8, 2, 3, 13, 10);
    c_set_twindow(8, 1, 1);
    insert_command();
    ASSERT_EQ(detail_count, 5);
    const std::vector<int16_t> first = window_pixels();

    redraw_figure(1.0, current_figure.origin_x, current_figure.origin_y);
    const std::vector<int16_t> again = window_pixels();
    ASSERT_EQ(first.size(), again.size());
    std::vector<Pixel> added, lost;
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i] == again[i]) continue;
        (first[i] == 0 ? added : lost).push_back(at(i));
    }
    EXPECT_TRUE(lost.empty());
    // The ellipse's pixel 20 pixels from the centre at -45 degrees.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], (Pixel{374, 294}));
}

}  // namespace
