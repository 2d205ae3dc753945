#include "png_file.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <unordered_map>

#include "dynload.h"
#include "frame_convert.h"

namespace pictures {

namespace {

// The pixels in the form they are stored in: one byte per sample (libpng
// packs samples of fewer bits), the palette and its alphas for a palette.
struct Rows {
    int width = 0, height = 0;
    int colour_type = PNG_COLOR_TYPE_RGBA;
    int bit_depth = 8;
    const uint8_t* const* rows = nullptr;
    const png_color* palette = nullptr;
    int palette_size = 0;
    const png_byte* alphas = nullptr;  // of the first alpha_count entries
    int alpha_count = 0;
    double dpi = 0.0;
};

// The libpng calls the writer makes, typed by libpng's own declarations.
struct PngCalls {
    decltype(&::png_create_write_struct) create_write_struct;
    decltype(&::png_create_info_struct) create_info_struct;
    decltype(&::png_destroy_write_struct) destroy_write_struct;
    decltype(&::png_set_longjmp_fn) set_longjmp_fn;
    decltype(&::png_longjmp) longjmp;
    decltype(&::png_get_error_ptr) get_error_ptr;
    decltype(&::png_init_io) init_io;
    decltype(&::png_set_IHDR) set_IHDR;
    decltype(&::png_set_compression_level) set_compression_level;
    decltype(&::png_set_PLTE) set_PLTE;
    decltype(&::png_set_tRNS) set_tRNS;
    decltype(&::png_set_filter) set_filter;
    decltype(&::png_set_pHYs) set_pHYs;
    decltype(&::png_write_info) write_info;
    decltype(&::png_set_packing) set_packing;
    decltype(&::png_write_image) write_image;
    decltype(&::png_write_end) write_end;
};

#define PNG_TEXT(n) #n
#define PNG_NUMBER(n) PNG_TEXT(n)
// The library the headers are of, as the dynamic linker knows it.
constexpr const char* PNG_LIBRARY =
    "libpng" PNG_NUMBER(PNG_LIBPNG_VER_DLLNUM) ".so." PNG_NUMBER(PNG_LIBPNG_VER_SONUM);

using LoadedPng = dynload::Loaded<PngCalls>;

void take_png(void* library, PngCalls& c, std::string& missing) {
    dynload::find(library, "png_create_write_struct", c.create_write_struct, missing);
    dynload::find(library, "png_create_info_struct", c.create_info_struct, missing);
    dynload::find(library, "png_destroy_write_struct", c.destroy_write_struct, missing);
    dynload::find(library, "png_set_longjmp_fn", c.set_longjmp_fn, missing);
    dynload::find(library, "png_longjmp", c.longjmp, missing);
    dynload::find(library, "png_get_error_ptr", c.get_error_ptr, missing);
    dynload::find(library, "png_init_io", c.init_io, missing);
    dynload::find(library, "png_set_IHDR", c.set_IHDR, missing);
    dynload::find(library, "png_set_compression_level", c.set_compression_level, missing);
    dynload::find(library, "png_set_PLTE", c.set_PLTE, missing);
    dynload::find(library, "png_set_tRNS", c.set_tRNS, missing);
    dynload::find(library, "png_set_filter", c.set_filter, missing);
    dynload::find(library, "png_set_pHYs", c.set_pHYs, missing);
    dynload::find(library, "png_write_info", c.write_info, missing);
    dynload::find(library, "png_set_packing", c.set_packing, missing);
    dynload::find(library, "png_write_image", c.write_image, missing);
    dynload::find(library, "png_write_end", c.write_end, missing);
}

// libpng, loaded by the first PNG of the run (and kept for the others).
const LoadedPng& png_library() {
    static const LoadedPng loaded = dynload::load<PngCalls>(
        PNG_LIBRARY, "cannot write a PNG without libpng", "cannot write a PNG", take_png);
    return loaded;
}

// Called by libpng only once it is loaded.
void keep_message(png_structp png, png_const_charp message) {
    const PngCalls& calls = png_library().calls;
    auto* error = static_cast<std::array<char, 200>*>(calls.get_error_ptr(png));
    std::snprintf(error->data(), error->size(), "%s", message);
    calls.longjmp(png, 1);
}

void no_warning(png_structp, png_const_charp) {}

// libpng reports its errors by a long jump: nothing here has a destructor.
bool write_rows(FILE* out, const Rows& r, const PngCalls& calls, std::array<char, 200>& error) {
    png_structp png =
        calls.create_write_struct(PNG_LIBPNG_VER_STRING, &error, keep_message, no_warning);
    if (png == nullptr) return false;
    png_infop info = calls.create_info_struct(png);
    if (info == nullptr || setjmp(*calls.set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) {
        calls.destroy_write_struct(&png, &info);
        return false;
    }
    calls.init_io(png, out);
    calls.set_IHDR(png, info, static_cast<png_uint_32>(r.width), static_cast<png_uint_32>(r.height),
                   r.bit_depth, r.colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
    // zlib's default level: on a picture of lines, a third of the best
    // level's time for one or two per cent more bytes.
    calls.set_compression_level(png, 6);
    if (r.palette != nullptr) {
        calls.set_PLTE(png, info, r.palette, r.palette_size);
        if (r.alpha_count > 0) calls.set_tRNS(png, info, r.alphas, r.alpha_count, nullptr);
    }
    // Indices and packed samples compress best unfiltered; bytes of grey,
    // colour and alpha with the filter libpng finds best for each row.
    calls.set_filter(png, PNG_FILTER_TYPE_BASE,
                     r.palette != nullptr || r.bit_depth < 8 ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
    if (r.dpi > 0) {
        const auto per_metre = static_cast<png_uint_32>(std::lround(r.dpi / 0.0254));
        calls.set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    }
    calls.write_info(png, info);
    if (r.bit_depth < 8) calls.set_packing(png);
    calls.write_image(png, const_cast<png_bytepp>(r.rows));
    calls.write_end(png, info);
    calls.destroy_write_struct(&png, &info);
    return true;
}

bool write(FILE* out, Rows rows, const std::vector<const uint8_t*>& row_starts,
           std::string& error) {
    rows.rows = row_starts.data();
    const LoadedPng& library = png_library();
    if (!library.error.empty()) {
        error = library.error;
        return false;
    }
    std::array<char, 200> message{};
    if (write_rows(out, rows, library.calls, message) && std::fflush(out) == 0 && !std::ferror(out))
        return true;
    error = std::ferror(out) || message[0] == '\0'
                ? "write error"
                : std::string("cannot write the PNG: ") + message.data();
    return false;
}

// An image in the smallest of the forms a PNG can hold it in exactly: a
// palette of at most 256 colours (with their alphas), at 1, 2, 4 or 8 bits
// as their number allows; grey, or grey and alpha; colour, with alpha only
// when a pixel is not opaque.
struct Reduced {
    int colour_type = PNG_COLOR_TYPE_RGBA;
    int bit_depth = 8;
    std::vector<uint8_t> pixels;  // row by row, one byte per sample
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;  // of the palette's first entries
};

constexpr uint8_t alpha_of(uint32_t p) { return static_cast<uint8_t>(p >> 24); }
constexpr uint8_t red_of(uint32_t p) { return static_cast<uint8_t>(p >> 16); }
constexpr uint8_t green_of(uint32_t p) { return static_cast<uint8_t>(p >> 8); }
constexpr uint8_t blue_of(uint32_t p) { return static_cast<uint8_t>(p); }

// A fully transparent pixel has no colour.
constexpr uint32_t stored(uint32_t p) { return alpha_of(p) == 0 ? 0 : p; }

Reduced reduced(const Image& image) {
    // The colours, while there are few enough for a palette; runs of one
    // colour, the most of a picture of lines, are looked up once.
    std::unordered_map<uint32_t, int> colours;
    bool opaque = true, grey = true;
    uint32_t last = 0;
    bool have_last = false;
    for (const uint32_t raw : image.pixels) {
        const uint32_t p = stored(raw);
        if (have_last && p == last) continue;
        last = p;
        have_last = true;
        opaque = opaque && alpha_of(p) == 255;
        grey = grey && red_of(p) == green_of(p) && green_of(p) == blue_of(p);
        if (colours.size() <= 256) colours.emplace(p, 0);
    }
    Reduced r;
    const size_t count = image.pixels.size();
    const bool few = colours.size() <= 256;
    int depth = 8;
    if (few)
        depth = colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
    // Opaque greys that need all 8 bits are grey bytes, without a palette.
    if (few && !(grey && opaque && depth == 8)) {
        // The translucent entries first, so that the alphas stop where the
        // opaque ones begin; each group in the order of its values.
        std::vector<uint32_t> entries;
        for (const auto& [colour, index] : colours) entries.push_back(colour);
        std::sort(entries.begin(), entries.end(), [](uint32_t a, uint32_t b) {
            const bool a_opaque = alpha_of(a) == 255, b_opaque = alpha_of(b) == 255;
            return a_opaque != b_opaque ? b_opaque : a < b;
        });
        for (size_t i = 0; i < entries.size(); ++i) {
            const uint32_t e = entries[i];
            colours[e] = static_cast<int>(i);
            r.palette.push_back({red_of(e), green_of(e), blue_of(e)});
            if (alpha_of(e) != 255) r.alphas.push_back(alpha_of(e));
        }
        r.colour_type = PNG_COLOR_TYPE_PALETTE;
        r.bit_depth = depth;
        r.pixels.resize(count);
        last = stored(image.pixels.empty() ? 0 : image.pixels[0]);
        uint8_t index = static_cast<uint8_t>(colours[last]);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = stored(image.pixels[i]);
            if (p != last) {
                last = p;
                index = static_cast<uint8_t>(colours[p]);
            }
            r.pixels[i] = index;
        }
        return r;
    }
    const int samples = (grey ? 1 : 3) + (opaque ? 0 : 1);
    r.colour_type = grey ? (opaque ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_GRAY_ALPHA)
                         : (opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA);
    r.pixels.resize(count * samples);
    uint8_t* out = r.pixels.data();
    for (const uint32_t raw : image.pixels) {
        const uint32_t p = stored(raw);
        if (grey) {
            *out++ = blue_of(p);
        } else {
            *out++ = red_of(p);
            *out++ = green_of(p);
            *out++ = blue_of(p);
        }
        if (!opaque) *out++ = alpha_of(p);
    }
    return r;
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
    const Reduced r = reduced(image);
    const size_t row_bytes = r.pixels.size() / std::max(image.height, 1);
    std::vector<const uint8_t*> rows(static_cast<size_t>(image.height));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = r.pixels.data() + y * row_bytes;
    return write(
        out,
        {image.width, image.height, r.colour_type, r.bit_depth, nullptr,
         r.palette.empty() ? nullptr : r.palette.data(), static_cast<int>(r.palette.size()),
         r.alphas.data(), static_cast<int>(r.alphas.size()), dpi},
        rows, error);
}

bool write_png(FILE* out, const PaletteImage& image, double dpi, std::string& error) {
    // Through its colours: the smallest form is the palette of the colours
    // the picture uses, at the fewest bits that number needs.
    Image colours{image.width, image.height, std::vector<uint32_t>(image.indices.size())};
    for (size_t i = 0; i < image.indices.size(); ++i) {
        const uint8_t index = image.indices[i];
        colours.pixels[i] =
            0xFF000000u | (index < image.palette.size() ? image.palette[index] & 0xFFFFFF : 0);
    }
    return write_png(out, colours, dpi, error);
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
