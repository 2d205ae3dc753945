// The pointer as a colour image at the window's scale: the standard arrow at
// scales 1, 2 and 4, pixel for pixel, with its hot spot.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "cursor_image.h"
#include "device.h"

namespace {

constexpr uint32_t CLEAR = 0x00000000u, BLACK = 0xFF000000u, WHITE = 0xFFFFFFFFu;

// The arrow as it should look: '.' clear, '#' black, 'o' white.
constexpr std::array<std::string_view, 16> arrow = {
    "##..............", "#o#.............", "#oo#............", "#ooo#...........",
    "#oooo#..........", "#ooooo#.........", "#oooooo#........", "#ooooooo#.......",
    "#oooooooo#......", "#ooooo#####.....", "#oo#oo#.........", "#o#.#oo#........",
    "##..#oo#........", ".....#oo#.......", ".....#oo#.......", "......##........",
};

uint32_t expected(char pixel) { return pixel == '.' ? CLEAR : pixel == '#' ? BLACK : WHITE; }

struct ScaleCase {
    int scale;
    int hot;  // both coordinates: the arrow's hot spot is (1, 1)
};

class CursorImageScales : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CursorImageScales, ArrowIsDrawnPixelForPixel) {
    const auto [scale, hot] = GetParam();
    const dev::CursorImage image = dev::cursor_image(dev::pointer_shapes()[0], scale);
    ASSERT_EQ(image.width, 16 * scale);
    ASSERT_EQ(image.height, 16 * scale);
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(256 * scale * scale));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            ASSERT_EQ(
                image.pixels[static_cast<size_t>(y * image.width + x)],
                expected(arrow[static_cast<size_t>(y / scale)][static_cast<size_t>(x / scale)]))
                << "scale " << scale << " pixel " << x << "," << y;
    EXPECT_EQ(image.hot_x, hot);
    EXPECT_EQ(image.hot_y, hot);
    // The hot spot lies on the arrow's tip, inside the pointer.
    EXPECT_NE(image.pixels[static_cast<size_t>(image.hot_y * image.width + image.hot_x)], CLEAR);
}

INSTANTIATE_TEST_SUITE_P(Scales, CursorImageScales,
                         ::testing::Values(ScaleCase{1, 1}, ScaleCase{2, 3}, ScaleCase{4, 6}));

// The four mask combinations, an inverted pixel among them, and a hot spot
// outside the shape.
TEST(CursorImage, MaskCombinationsAndClampedHotSpot) {
    dev::PointerShape shape{};
    shape.screen_mask.fill(0xFFFF);
    shape.screen_mask[0] = 0x3FFF;  // columns 0 and 1 opaque
    shape.cursor_mask[0] = 0x6000;  // column 1 white, column 2 inverted
    shape.hot_x = 20;
    shape.hot_y = -3;
    const dev::CursorImage image = dev::cursor_image(shape, 2);
    const std::array<uint32_t, 4> row0 = {BLACK, WHITE, WHITE, CLEAR};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(image.pixels[static_cast<size_t>(x)], row0[static_cast<size_t>(x / 2)]) << x;
        EXPECT_EQ(image.pixels[static_cast<size_t>(image.width + x)],
                  row0[static_cast<size_t>(x / 2)])
            << x;
    }
    EXPECT_EQ(image.pixels[static_cast<size_t>(2 * image.width)], CLEAR);
    EXPECT_EQ(image.hot_x, 31);
    EXPECT_EQ(image.hot_y, 1);
    EXPECT_EQ(dev::cursor_image(shape, 0).width, 16);
}

}  // namespace
