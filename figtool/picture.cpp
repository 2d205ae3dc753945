/*
 * Draws a list of shapes with cairo into an SVG, PDF, EPS or PNG file, and writes palette pixels
 * as a PNG. For shapes, an atomic file is opened, a surface made for the format, all shapes
 * gathered into one path and stroked once, and the file committed only when the surface has ended
 * without error. The vector formats reach the file through a stream callback, while a PNG is drawn
 * in memory and encoded at the end. Colour texts and file extensions are also read here, without
 * regard to case.
 */
#include "picture.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "atomic_file.h"
#include "png_file.h"
#include "raster.h"

namespace figtool {

namespace {

struct SurfaceCloser {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextCloser {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceCloser>;
using Context = std::unique_ptr<cairo_t, ContextCloser>;

// A short write is reported to cairo as a write error, which stays in the surface's status until
// finish reads it.
cairo_status_t write_to_stream(void* closure, const unsigned char* data, unsigned int length) {
    FILE* out = static_cast<FILE*>(closure);
    return std::fwrite(data, 1, length, out) == length ? CAIRO_STATUS_SUCCESS
                                                       : CAIRO_STATUS_WRITE_ERROR;
}

// The vector surfaces keep out and may write to it until they are finished, so the stream must
// stay open that long. PNG leaves out alone: finish encodes its pixels.
Surface vector_surface(Format format, FILE* out, const Frame& frame) {
    cairo_surface_t* s = nullptr;
    switch (format) {
        case Format::SVG:
            s = cairo_svg_surface_create_for_stream(write_to_stream, out, frame.width,
                                                    frame.height);
            // Pixels, so that the picture has the asked size on a web page.
            cairo_svg_surface_set_document_unit(s, CAIRO_SVG_UNIT_PX);
            break;
        case Format::PDF:
            s = cairo_pdf_surface_create_for_stream(write_to_stream, out, frame.width,
                                                    frame.height);
            break;
        case Format::EPS:
            s = cairo_ps_surface_create_for_stream(write_to_stream, out, frame.width, frame.height);
            // Must come before anything is drawn on the page.
            cairo_ps_surface_set_eps(s, 1);
            break;
        case Format::PNG:
            s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.width, frame.height);
            break;
    }
    return Surface(s);
}

// Liang-Barsky: the part of the segment inside the rectangle, if any.
bool clip_segment(Point& a, Point& b, double left, double top, double right, double bottom) {
    // The visible part of the segment runs from t0 to t1, as fractions of the way from a to b, and
    // each edge can only narrow it. For a = (0, 5), b = (100, 5) and a rectangle from x 20 to 60
    // and y 0 to 10, the left edge gives t0 = 20 / 100 and the right edge t1 = 60 / 100, so the
    // ends become (20, 5) and (60, 5).
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const std::array<double, 4> p{-dx, dx, -dy, dy};
    const std::array<double, 4> q{a.x - left, right - a.x, a.y - top, bottom - a.y};
    for (size_t i = 0; i < 4; ++i) {
        // Parallel to this edge: wholly inside or wholly outside it. A dot has dx = dy = 0, so it
        // takes this branch for all four edges and comes out unchanged when inside.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this edge, a positive one that it leaves.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // Both new ends are reckoned from the old a, which the next line overwrites.
    const Point start = a;
    a = {start.x + t0 * dx, start.y + t0 * dy};
    b = {start.x + t1 * dx, start.y + t1 * dy};
    return true;
}

// Adds the shapes to the context's path in picture coordinates. Far outside
// the picture nothing is added: cairo's fixed-point coordinates would wrap.
// Joined segments make one polyline.
class PathBuilder {
public:
    // The bounds reach one picture size beyond each side: a width of 100 keeps x from -100 to 200,
    // so that cut ends fall outside the picture. The frame is held by reference and must outlive
    // the builder.
    PathBuilder(cairo_t* cr, const Frame& f)
        : cr_(cr),
          f_(f),
          left_(-f.width),
          top_(-f.height),
          right_(2.0 * f.width),
          bottom_(2.0 * f.height) {}

    void add(const Shape& s) {
        switch (s.kind) {
            case Shape::SEGMENT:
                segment(f_.to_picture(s.a), f_.to_picture(s.b));
                return;
            case Shape::DOT:
                // A segment of no length, which the round caps set in draw turn into a disc as
                // wide as the line.
                segment(f_.to_picture(s.a), f_.to_picture(s.a));
                return;
            case Shape::ELLIPSE:
                curve(s, 0.0, 2 * std::numbers::pi);
                return;
            case Shape::ARC:
                curve(s, s.from, s.to);
                return;
        }
    }

private:
    void segment(Point a, Point b) {
        if (!clip_segment(a, b, left_, top_, right_, bottom_)) return;
        // A segment that starts exactly where the last one ended continues its line, so the corner
        // gets a round join; otherwise a new subpath starts.
        if (!joined_ || a.x != end_.x || a.y != end_.y) cairo_move_to(cr_, a.x, a.y);
        cairo_line_to(cr_, b.x, b.y);
        joined_ = true;
        end_ = b;
    }

    // An ellipse through its parametric angles; y grows downwards in the
    // picture, so the counter-clockwise sweep runs to decreasing angles.
    void curve(const Shape& s, double from, double to) {
        const Point c = f_.to_picture(s.a);
        const double rx = f_.kx * s.b.x, ry = f_.ky * s.b.y;
        // Cleared even when the curve is skipped below, so that the next segment starts with its
        // own move instead of running on from the curve's end.
        joined_ = false;
        // Written as a negation so that a NaN radius is refused too; a zero radius would make the
        // scale below an invalid matrix. The other tests drop a curve whose bounding box misses
        // the picture.
        if (!(rx > 0 && ry > 0) || c.x + rx < 0 || c.x - rx > f_.width || c.y + ry < 0 ||
            c.y - ry > f_.height)
            return;
        // Without a new subpath cairo would draw a line from the current point to the start of the
        // arc.
        cairo_new_sub_path(cr_);
        cairo_save(cr_);
        cairo_translate(cr_, c.x, c.y);
        cairo_scale(cr_, rx, ry);
        cairo_arc_negative(cr_, 0.0, 0.0, 1.0, -from, -to);
        // The path keeps its place when the matrix is restored, and the later stroke then has an
        // even width instead of one stretched by rx and ry.
        cairo_restore(cr_);
    }

    cairo_t* cr_;
    const Frame& f_;
    double left_, top_, right_, bottom_;
    bool joined_ = false;
    Point end_;
};

void draw(cairo_t* cr, Format format, const Frame& frame, const std::vector<Shape>& shapes,
          const Style& style) {
    const bool opaque_by_default = format == Format::PDF || format == Format::EPS;
    const Colour background = style.background.value_or(
        opaque_by_default ? Colour{1.0, 1.0, 1.0, 1.0} : Colour{0.0, 0.0, 0.0, 0.0});
    if (background.a > 0) {
        cairo_set_source_rgba(cr, background.r, background.g, background.b, background.a);
        cairo_paint(cr);
    }
    // Clipping also empties the path, so the rectangle itself is not stroked with the shapes.
    cairo_rectangle(cr, 0, 0, frame.width, frame.height);
    cairo_clip(cr);
    PathBuilder path(cr, frame);
    for (const Shape& s : shapes) path.add(s);
    cairo_set_source_rgba(cr, style.line.r, style.line.g, style.line.b, style.line.a);
    cairo_set_line_width(cr, style.line_width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // One stroke for all shapes, so that where lines cross a translucent colour is laid down once,
    // not twice.
    cairo_stroke(cr);
}

std::string cairo_error(cairo_status_t status) {
    return std::string("cannot draw the picture: ") + cairo_status_to_string(status);
}

// cairo's image pixels (premultiplied alpha) with straight alpha.
pictures::Image straight_pixels(cairo_surface_t* surface) {
    // Pending drawing must reach the pixels before they are read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    pictures::Image image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        // Rows are stride bytes apart, which may be more than four times the width.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint32_t out = p;
            // Alpha 0 would divide by zero, and alpha 255 changes nothing. Otherwise the division
            // is rounded: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128.
            if (a != 0 && a != 255) {
                const auto straight = [a](uint32_t c) { return (c * 255 + a / 2) / a; };
                out = (a << 24) | straight((p >> 16) & 0xFF) << 16 |
                      straight((p >> 8) & 0xFF) << 8 | straight(p & 0xFF);
            }
            image.pixels[static_cast<size_t>(y) * width + x] = out;
        }
    }
    return image;
}

// Ends the surface into the file and puts the file in place.
bool finish(cairo_surface_t* surface, Format format, AtomicFile& file, std::string& error) {
    cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS && format == Format::PNG &&
        !pictures::write_png(file.stream(), straight_pixels(surface), 0.0, error))
        return false;
    // Finishing writes out what a vector surface still holds, so the status is asked again
    // afterwards; an earlier error is kept.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = status == CAIRO_STATUS_WRITE_ERROR ? "write error" : cairo_error(status);
        return false;
    }
    if (!file.commit(std::nullopt, AtomicFile::Sync::No)) {
        error = file.error();
        return false;
    }
    return true;
}

struct NamedColour {
    const char* name;
    uint8_t index;
};

// The editor's sixteen colours, by the names of its palette.
constexpr std::array<NamedColour, 16> palette_names{{
    {"black", 0},
    {"blue", 1},
    {"green", 2},
    {"cyan", 3},
    {"red", 4},
    {"magenta", 5},
    {"brown", 6},
    {"lightgrey", 7},
    {"darkgrey", 8},
    {"lightblue", 9},
    {"lightgreen", 10},
    {"lightcyan", 11},
    {"lightred", 12},
    {"lightmagenta", 13},
    {"yellow", 14},
    {"white", 15},
}};

Colour from_rgb(uint32_t rgb, double alpha = 1.0) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Texts of different lengths are unequal, and only A to Z are folded, whatever the locale.
bool same_text_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

std::optional<Format> format_of(std::string_view path) {
    struct Named {
        const char* extension;
        Format format;
    };
    static constexpr std::array<Named, 4> formats{{{".svg", Format::SVG},
                                                   {".pdf", Format::PDF},
                                                   {".eps", Format::EPS},
                                                   {".png", Format::PNG}}};
    for (const Named& n : formats) {
        const std::string_view ext = n.extension;
        // The path must be longer than the extension: "a.SVG" is an SVG, but ".svg" alone has no
        // format.
        if (path.size() > ext.size() &&
            same_text_ignoring_case(path.substr(path.size() - ext.size()), ext))
            return n.format;
    }
    return std::nullopt;
}

const char* extension_of(Format format) {
    switch (format) {
        case Format::SVG:
            return ".svg";
        case Format::PDF:
            return ".pdf";
        case Format::EPS:
            return ".eps";
        case Format::PNG:
            return ".png";
    }
    return "";
}

std::optional<Colour> parse_colour(std::string_view text) {
    if (same_text_ignoring_case(text, "none") || same_text_ignoring_case(text, "transparent"))
        return Colour{0.0, 0.0, 0.0, 0.0};
    for (const NamedColour& n : palette_names)
        if (same_text_ignoring_case(text, n.name)) return from_rgb(dev::palette_rgb(0x12, n.index));
    if (text.empty() || text[0] != '#') return std::nullopt;
    std::string digits;
    for (char c : text.substr(1)) {
        if (hex_digit(c) < 0) return std::nullopt;
        digits += c;
    }
    // Each digit is doubled: "#1af" becomes 11aaff.
    if (digits.size() == 3)
        digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    uint32_t value = 0;
    // Eight digits just fill the 32 bits; the length was checked above.
    for (char c : digits) value = value * 16 + static_cast<uint32_t>(hex_digit(c));
    if (digits.size() == 6) return from_rgb(value);
    // The last two digits are the alpha: "#ff000080" is red ff0000 with alpha 128 / 255.
    return from_rgb(value >> 8, (value & 0xFF) / 255.0);
}

bool write_picture(const std::string& path, Format format, const Frame& frame,
                   const std::vector<Shape>& shapes, const Style& style, std::string& error) {
    // Declared before the surface, so that the surface is destroyed first, while its stream still
    // exists.
    AtomicFile file;
    if (!file.open(path)) {
        error = file.error();
        return false;
    }
    Surface surface = vector_surface(format, file.stream(), frame);
    {
        // The inner scope ends the context before the surface is finished.
        Context cr(cairo_create(surface.get()));
        draw(cr.get(), format, frame, shapes, style);
    }
    return finish(surface.get(), format, file, error);
}

bool write_pixels_png(const std::string& path, const FigureWindow& window,
                      const std::vector<uint8_t>& pixels, std::string& error) {
    AtomicFile file;
    if (!file.open(path)) {
        error = file.error();
        return false;
    }
    pictures::PaletteImage image{window.width(), window.height(), pixels, {}};
    const int colours = dev::mode_geometry(window.mode).colours;
    // Entries are added in index order, so that a pixel's value finds its own colour.
    for (int i = 0; i < colours; ++i)
        image.palette.push_back(dev::palette_rgb(window.mode, static_cast<uint8_t>(i)));
    if (!pictures::write_png(file.stream(), image, 0.0, error)) return false;
    if (!file.commit(std::nullopt, AtomicFile::Sync::No)) {
        error = file.error();
        return false;
    }
    return true;
}

}  // namespace figtool
