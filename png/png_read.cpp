/*
 * Loads a PNG through cairo and copies its surface into an Image, one 32-bit word per pixel. A
 * failed load and an unaccepted pixel format both give nullopt.
 */
#include "png_read.h"

#include <cairo.h>

#include <cstring>
#include <memory>

namespace pictures {

namespace {

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

}  // namespace

std::optional<Image> read_png(const std::string& path) {
    Surface surface(cairo_image_surface_create_from_png(path.c_str()));
    // cairo returns a surface even when loading fails and keeps the error in its status, so this
    // comes before the surface is used.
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
            // Rows lie stride bytes apart, which may exceed 4 * width. A cairo pixel is a
            // native-endian word, so it is copied whole.
            std::memcpy(&p, data + static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x), 4);
            // RGB24 leaves the top byte undefined, so it is made opaque here.
            if (format == CAIRO_FORMAT_RGB24) p |= 0xFF000000u;
            image.pixels[static_cast<size_t>(y) * image.width + x] = p;
        }
    return image;
}

}  // namespace pictures
