// Where the library's pen puts a world point on a window's axis: the
// distance from the window's first pixel, in pixels, turned into a pixel.
#pragma once

#include <cmath>
#include <cstdint>

namespace dev {

// d + 0.5 truncated, limited to +-32000 so that far points still clip
// properly; an undefined distance (NaN) is taken as pixel 0.
inline int16_t pen_pixel(double d) {
    constexpr double PEN_LIMIT = 32000.0;
    double v = d + 0.5;
    if (std::isnan(v)) return 0;
    if (v > PEN_LIMIT) v = PEN_LIMIT;
    if (v < -PEN_LIMIT) v = -PEN_LIMIT;
    return static_cast<int16_t>(v);
}

}  // namespace dev
