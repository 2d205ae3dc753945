// PNG files of 32-bit pixels (0xAARRGGBB, alpha 0 or 255), written and read
// through cairo; and the raster's screen as such pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "raster.h"

namespace pictures {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // row by row, 0xAARRGGBB
};

// A rectangle of the screen in the colours its mode shows; the pixels
// whose index is `clear` (when not -1) are made fully transparent.
Image screen_image(const dev::Raster& screen, int left, int top, int width, int height,
                   int clear = -1);

// false, with the reason on standard error, when the file cannot be written.
bool write_png(const std::string& path, const Image& image);
// nullopt when the file cannot be read as a PNG.
std::optional<Image> read_png(const std::string& path);

}  // namespace pictures
