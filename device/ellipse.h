// The border of an ellipse inscribed in a pixel rectangle, as Alois Zingl's
// plotEllipseRect draws it, restricted to a clip rectangle. The work grows
// with the part of the border inside the clip rectangle, not with the size
// of the ellipse, so a rectangle reaching far past the screen costs what its
// visible part costs.
#pragma once

#include <cstdint>
#include <functional>

namespace dev {

// The largest distance of a corner from the origin, and the largest side of
// the rectangle, in pixels. The error terms then fit in 128 bits.
inline constexpr int64_t kEllipseMaxCoordinate = int64_t{1} << 31;

struct PixelRect {
    int64_t left, top, right, bottom;  // inclusive
};

// Calls plot(x, y) for each pixel of the border of the ellipse inscribed in
// the inclusive rectangle (x1, y1)-(x2, y2) (corners in any order, sides at
// least 1) that lies in clip. A pixel may come more than once.
void ellipse_border(int64_t x1, int64_t y1, int64_t x2, int64_t y2, PixelRect clip,
                    const std::function<void(int64_t x, int64_t y)>& plot);

// Calls span(y, left, right) for each row of clip that the ellipse covers,
// with the part inside clip of the row's run from its leftmost to its
// rightmost border pixel.
void ellipse_spans(int64_t x1, int64_t y1, int64_t x2, int64_t y2, PixelRect clip,
                   const std::function<void(int64_t y, int64_t left, int64_t right)>& span);

}  // namespace dev
