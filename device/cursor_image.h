// The pointer shape as a colour image at a whole-number scale, so that the
// pointer keeps its size against a screen shown enlarged.
#pragma once

#include <cstdint>
#include <vector>

#include "host.h"

namespace dev {

struct CursorImage {
    int width = 0, height = 0;     // 16 x scale each
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top to bottom
    int hot_x = 0, hot_y = 0;
};

// Each mask pixel becomes a scale x scale block: screen 0 cursor 0 black,
// screen 0 cursor 1 white, screen 1 cursor 0 transparent; an inverted pixel
// (both 1), which a colour image cannot show, is white. The hot spot
// (clamped to the shape) goes to the middle of its block. A scale below 1
// counts as 1.
CursorImage cursor_image(const PointerShape& shape, int scale);

// True when two shapes draw the same pointer (masks and hot spot), so a
// host makes a new cursor only for a new shape.
bool same_shape(const PointerShape& a, const PointerShape& b);

}  // namespace dev
