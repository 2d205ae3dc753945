// Zingl's plotEllipseRect as he gives it, walking the whole border in 128-bit
// arithmetic: the reference that the raster's clipped walk must agree with.
#pragma once

#include <cstdint>
#include <utility>

namespace test_support {

// Calls plot(x, y) for each pixel of the ellipse inscribed in the inclusive
// rectangle (x0, y0)-(x1, y1), four at a time, as the loop finds them.
template <class Plot>
void zingl_ellipse(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Plot&& plot) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    __int128 a = x1 - x0, b = y1 - y0, b1 = b & 1;
    __int128 dx = 4 * (1 - a) * b * b, dy = 4 * (b1 + 1) * a * a;
    __int128 err = dx + dy + b1 * a * a, e2;
    int64_t left = x0, right = x1;
    int64_t lower = y0 + static_cast<int64_t>((b + 1) / 2),
            upper = lower - static_cast<int64_t>(b1);
    a = 8 * a * a;
    b1 = 8 * b * b;
    do {
        plot(right, lower);
        plot(left, lower);
        plot(left, upper);
        plot(right, upper);
        e2 = 2 * err;
        if (e2 <= dy) {
            ++lower;
            --upper;
            err += dy += a;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++left;
            --right;
            err += dx += b1;
        }
    } while (left <= right);
    while (lower - upper <= b) {
        plot(left - 1, lower);
        plot(right + 1, lower++);
        plot(left - 1, upper);
        plot(right + 1, upper--);
    }
}

}  // namespace test_support
