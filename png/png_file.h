// PNG files, written through libpng: 32-bit pixels (0xAARRGGBB, straight
// alpha) or palette indices, each in the smallest form the picture allows.
// And the raster's screen as such pixels.
#pragma once

#include <cstdint>
#include <cstdio>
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

// One palette index per pixel, row by row; the palette's colours 0xRRGGBB.
struct PaletteImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;
    std::vector<uint32_t> palette;  // at most 256
};

// A rectangle of the screen in the colours its mode shows; the pixels
// whose index is `clear` (when not -1) are made fully transparent.
Image screen_image(const dev::Raster& screen, int left, int top, int width, int height,
                   int clear = -1);

// Writes the image into the stream; dpi > 0 is stored as its resolution.
// false with error set when it could not be written.
bool write_png(FILE* out, const Image& image, double dpi, std::string& error);
bool write_png(FILE* out, const PaletteImage& image, double dpi, std::string& error);

// false, with the reason on standard error, when the file cannot be written.
bool write_png(const std::string& path, const Image& image);

}  // namespace pictures
