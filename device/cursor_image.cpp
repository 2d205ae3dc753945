// The pointer shape drawn at a whole-number scale.
#include "cursor_image.h"

#include <algorithm>
#include <cstddef>

namespace dev {

namespace {

// Enlarges a 16 x 16 two-mask pointer into ARGB pixels. cursor_image walks the target pixels, and
// colour_at picks one of these three colours from the two mask bits of the source pixel.
constexpr uint32_t transparent = 0x00000000u;
constexpr uint32_t black = 0xFF000000u;
constexpr uint32_t white = 0xFFFFFFFFu;

uint32_t colour_at(const PointerShape& shape, int row, int column) {
    // Bit 15 is the leftmost pixel: column 0 tests 0x8000, column 15 tests 0x0001.
    const unsigned bit = 0x8000u >> column;
    const bool screen = (shape.screen_mask[static_cast<size_t>(row)] & bit) != 0;
    const bool cursor = (shape.cursor_mask[static_cast<size_t>(row)] & bit) != 0;
    if (cursor) return white;
    return screen ? transparent : black;
}

// At scale 3 a hot spot of 7 gives 7 * 3 + 1 = 22, the middle of the block 21 to 23.
int scaled_hot_spot(int16_t hot, int scale) {
    return std::clamp<int>(hot, 0, 15) * scale + scale / 2;
}

}  // namespace

CursorImage cursor_image(const PointerShape& shape, int scale) {
    scale = std::max(scale, 1);
    CursorImage image;
    image.width = image.height = 16 * scale;
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    // Dividing by the scale maps back to the mask: at scale 3, x 0 to 2 read column 0.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                         static_cast<size_t>(x)] = colour_at(shape, y / scale, x / scale);
    image.hot_x = scaled_hot_spot(shape.hot_x, scale);
    image.hot_y = scaled_hot_spot(shape.hot_y, scale);
    return image;
}

bool same_shape(const PointerShape& a, const PointerShape& b) {
    return a.screen_mask == b.screen_mask && a.cursor_mask == b.cursor_mask && a.hot_x == b.hot_x &&
           a.hot_y == b.hot_y;
}

}  // namespace dev
