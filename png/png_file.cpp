#include "png_file.h"

#include <png.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "frame_convert.h"

namespace pictures {

namespace {

struct Rows {
    int width = 0, height = 0;
    int colour_type = PNG_COLOR_TYPE_RGBA;
    const uint8_t* const* rows = nullptr;
    const png_color* palette = nullptr;
    int palette_size = 0;
    double dpi = 0.0;
};

void keep_message(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::array<char, 200>*>(png_get_error_ptr(png));
    std::snprintf(error->data(), error->size(), "%s", message);
    png_longjmp(png, 1);
}

void no_warning(png_structp, png_const_charp) {}

// libpng reports its errors by a long jump: nothing here has a destructor.
bool write_rows(FILE* out, const Rows& r, std::array<char, 200>& error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, keep_message, no_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(r.width), static_cast<png_uint_32>(r.height),
                 8, r.colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // zlib's fast levels: a picture of lines is written in a fraction of
    // the default level's time, a few per cent larger.
    png_set_compression_level(png, 3);
    if (r.palette != nullptr) {
        png_set_PLTE(png, info, r.palette, r.palette_size);
        // Palette images compress best unfiltered.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    if (r.dpi > 0) {
        const auto per_metre = static_cast<png_uint_32>(std::lround(r.dpi / 0.0254));
        png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(r.rows));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write(FILE* out, Rows rows, const std::vector<const uint8_t*>& row_starts,
           std::string& error) {
    rows.rows = row_starts.data();
    std::array<char, 200> message{};
    if (write_rows(out, rows, message) && std::fflush(out) == 0 && !std::ferror(out)) return true;
    error = std::ferror(out) || message[0] == '\0'
                ? "write error"
                : std::string("cannot write the PNG: ") + message.data();
    return false;
}

}  // namespace

Image screen_image(const dev::Raster& screen, int left, int top, int width, int height, int clear) {
    const dev::ColourTable colours = dev::colour_table(screen.config().mode);
    Image image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int index = screen.pixel(left + x, top + y);
            image.pixels[static_cast<size_t>(y) * width + x] =
                index == clear ? 0u : colours[static_cast<uint8_t>(index)];
        }
    return image;
}

bool write_png(FILE* out, const Image& image, double dpi, std::string& error) {
    std::vector<uint8_t> bytes(static_cast<size_t>(image.width) * image.height * 4);
    std::vector<const uint8_t*> rows(static_cast<size_t>(image.height));
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i];
        const uint8_t alpha = static_cast<uint8_t>(p >> 24);
        // A fully transparent pixel has no colour.
        const uint32_t rgb = alpha == 0 ? 0 : p;
        bytes[4 * i] = static_cast<uint8_t>(rgb >> 16);
        bytes[4 * i + 1] = static_cast<uint8_t>(rgb >> 8);
        bytes[4 * i + 2] = static_cast<uint8_t>(rgb);
        bytes[4 * i + 3] = alpha;
    }
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = bytes.data() + y * 4 * image.width;
    return write(out, {image.width, image.height, PNG_COLOR_TYPE_RGBA, nullptr, nullptr, 0, dpi},
                 rows, error);
}

bool write_png(FILE* out, const PaletteImage& image, double dpi, std::string& error) {
    std::vector<png_color> palette;
    for (uint32_t c : image.palette)
        palette.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                           static_cast<png_byte>(c)});
    std::vector<const uint8_t*> rows(static_cast<size_t>(image.height));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = image.indices.data() + y * image.width;
    return write(out,
                 {image.width, image.height, PNG_COLOR_TYPE_PALETTE, nullptr, palette.data(),
                  static_cast<int>(palette.size()), dpi},
                 rows, error);
}

bool write_png(const std::string& path, const Image& image) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::string error;
    const bool written = write_png(out, image, 0.0, error);
    if (std::fclose(out) != 0 && written) error = "write error";
    if (!written || !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace pictures
