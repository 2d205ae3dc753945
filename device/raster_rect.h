// The raster's rectangles of pixels, its clipped fills and its background
// colour: shared by its drawing and its text cells.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dev::raster_rect {

struct Rect {
    int left, top, right, bottom;  // inclusive; empty when right < left or bottom < top
    bool empty() const { return right < left || bottom < top; }
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

inline Rect intersect(Rect a, Rect b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Fills a rectangle (inclusive) clipped to clip; true when a pixel was written.
inline bool fill_clipped(std::vector<uint8_t>& pixels, int pitch, Rect r, Rect clip,
                         uint8_t colour) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    r = intersect(r, clip);
    if (r.empty()) return false;
    uint8_t* first = pixels.data() + static_cast<size_t>(r.top) * pitch + r.left;
    const size_t rows = static_cast<size_t>(r.bottom - r.top) + 1;
    if (r.left == r.right) {  // a column: one store a row beats a call a row
        for (size_t i = 0; i < rows; ++i) first[i * pitch] = colour;
        return true;
    }
    const size_t span = static_cast<size_t>(r.right - r.left) + 1;
    if (span == static_cast<size_t>(pitch)) {  // whole rows lie end to end
        std::memset(first, colour, span * rows);
        return true;
    }
    for (size_t i = 0; i < rows; ++i) std::memset(first + i * pitch, colour, span);
    return true;
}

// The background colour's low byte, limited to the mode's colours.
inline uint8_t background_index(int32_t colour, int colours) {
    return static_cast<uint8_t>(std::min<int>(colour & 0xFF, std::max(0, colours - 1)));
}

}  // namespace dev::raster_rect
