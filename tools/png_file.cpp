// cairo keeps ARGB32 premultiplied; with alpha only 0 or 255 that is the
// straight value, once fully transparent pixels are all zero.
#include "png_file.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "frame_convert.h"

namespace pictures {

namespace {

// Lets Surface release the cairo surface on every return, the early ones included. cairo reports a
// failed creation through a surface in an error state, not a null pointer, so the callers check
// the status.
struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

}  // namespace

// The colours come from the screen's present mode, so call this before the mode changes. Pixels
// equal to clear become 0, fully transparent; the others take their table colour.
Image screen_image(const dev::Raster& screen, int left, int top, int width, int height, int clear) {
    const dev::ColourTable colours = dev::colour_table(screen.config().mode);
    Image image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int index = screen.pixel(left + x, top + y);
            // Rows lie one after another without padding: at width 48, x 2 of row 1 is element 50.
            image.pixels[static_cast<size_t>(y) * width + x] =
                index == clear ? 0u : colours[static_cast<uint8_t>(index)];
        }
    return image;
}

bool write_png(const std::string& path, const Image& image) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "%s: no image of %d x %d\n", path.c_str(), image.width, image.height);
        return false;
    }
    // cairo asks for a flush before its pixels are touched directly and for mark_dirty after, or
    // it may work from stale contents.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    // The stride is in bytes and may exceed 4 * width, so rows are found by it, not by the width.
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
            // A pixel such as 0x00FF0000 is stored as 0. Partial alpha is not premultiplied here,
            // so callers must pass alpha 0 or 255 only.
            if ((p >> 24) == 0) p = 0;
            std::memcpy(data + static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x), &p, 4);
        }
    cairo_surface_mark_dirty(surface.get());
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), cairo_status_to_string(status));
        return false;
    }
    return true;
}

// Gives nullopt for a file cairo cannot read and for any format but the two with 32-bit pixels,
// which the 4-byte copies below rely on.
std::optional<Image> read_png(const std::string& path) {
    Surface surface(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    const cairo_format_t format = cairo_image_surface_get_format(surface.get());
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return std::nullopt;
    Image image{cairo_image_surface_get_width(surface.get()),
                cairo_image_surface_get_height(surface.get()),
                {}};
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = 0;
            std::memcpy(&p, data + static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x), 4);
            // RGB24 leaves the top byte undefined; setting it makes the pixel opaque, so
            // 0x00123456 becomes 0xFF123456.
            if (format == CAIRO_FORMAT_RGB24) p |= 0xFF000000u;
            image.pixels[static_cast<size_t>(y) * image.width + x] = p;
        }
    return image;
}

}  // namespace pictures
