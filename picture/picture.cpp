#include "picture.h"


#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "ascii_case.h"
#include "atomic_file.h"
#include "outline.h"
#include "picture_cairo.h"
#include "picture_pdf.h"
#include "png_file.h"
#include "raster.h"
#include "vector_text.h"

namespace figtool {

namespace {

// Where a picture goes: a file replaced whole, or standard output ("-").
// The picture is made in memory first and given whole, so that a file gets
// it in one write and a failure says why. A killed writer's leftover is
// looked for where it would be, not in the whole folder: a picture costs the
// same in a folder of many files.
class Destination {
public:
    explicit Destination(const std::string& path) : path_(path) {}
    bool commit(std::string_view bytes, std::string& error) {
        if (path_ == "-") {
            // figtool gives the reason when it closes standard output.
            if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                std::fflush(stdout) == 0)
                return true;
            error = "write error";
            return false;
        }
        AtomicFile file;
        if (file.open(path_, AtomicFile::Leftovers::AtTheFirstName) && file.write(bytes) &&
            file.commit(AtomicFile::Sync::No))
            return true;
        error = file.error();
        return false;
    }

private:
    std::string path_;
};

// A PNG of the image, made in memory.
template <class Image>
bool png_bytes(const Image& image, double dpi, std::string& bytes, std::string& error) {
    char* data = nullptr;
    size_t size = 0;
    FILE* memory = ::open_memstream(&data, &size);
    if (memory == nullptr) {
        error = std::string("cannot make the PNG: ") + std::strerror(errno);
        return false;
    }
    const bool made = pictures::write_png(memory, image, dpi, error);
    std::fclose(memory);
    if (made) bytes.assign(data, size);
    std::free(data);
    return made;
}

// The elements' coverage of each pixel, as cairo paths: the dots filled,
// then the lines and curves stroked.
void draw(const CairoCalls& c, cairo_t* cr, const Frame& frame,
          const std::vector<Element>& elements, const Style& style) {
    c.rectangle(cr, 0, 0, frame.width, frame.height);
    c.clip(cr);
    c.set_source_rgba(cr, 0.0, 0.0, 0.0, 1.0);
    const double dot = dot_radius(style);
    for (const Element& e : elements) {
        if (e.kind != Element::DOT) continue;
        c.new_sub_path(cr);
        c.arc(cr, e.pieces[0][0].x, e.pieces[0][0].y, dot, 0, 2 * std::numbers::pi);
    }
    c.fill(cr);
    c.set_line_width(cr, style.line_width);
    c.set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    c.set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Opaque lines are stroked one element at a time, which keeps cairo's
    // work for each small; translucent ones in one stroke, so that their
    // crossings are not darker.
    const bool each = style.line.a >= 1.0;
    for (const Element& e : elements) {
        switch (e.kind) {
            case Element::DOT:
                break;
            case Element::POLYLINE:
                for (const std::vector<Point>& run : e.pieces) {
                    c.move_to(cr, run[0].x, run[0].y);
                    for (size_t i = 1; i < run.size(); ++i) c.line_to(cr, run[i].x, run[i].y);
                    if (e.closed) c.close_path(cr);
                }
                break;
            case Element::ELLIPSE:
            case Element::ARC: {
                // y grows downwards in the picture, so the counter-clockwise
                // sweep runs to decreasing angles.
                const bool whole = e.kind == Element::ELLIPSE;
                c.new_sub_path(cr);
                c.save(cr);
                c.translate(cr, e.centre.x, e.centre.y);
                c.scale(cr, e.rx, e.ry);
                c.arc_negative(cr, 0.0, 0.0, 1.0, whole ? 0.0 : -e.from,
                               whole ? -2 * std::numbers::pi : -e.to);
                c.restore(cr);
                if (whole) c.close_path(cr);
                break;
            }
        }
        if (each) c.stroke(cr);
    }
    c.stroke(cr);
}

// Anti-aliasing in 16 steps of coverage, as a renderer sampling each pixel
// 4 x 4 times gives: no eye tells them from 256 on lines, and a picture of
// lines in one colour becomes a palette of at most 16 colours, half a byte
// a pixel.
constexpr int COVERAGE_STEPS = 16;

uint8_t byte_of(double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// The line's colour over the background at each step of coverage, with
// straight alpha (0xAARRGGBB).
std::array<uint32_t, COVERAGE_STEPS> step_colours(const Style& style) {
    const Colour line = style.line;
    const Colour under = style.background.value_or(Colour{0.0, 0.0, 0.0, 0.0});
    std::array<uint32_t, COVERAGE_STEPS> colours{};
    for (int step = 0; step < COVERAGE_STEPS; ++step) {
        const double top = line.a * step / (COVERAGE_STEPS - 1);
        const double alpha = top + under.a * (1.0 - top);
        const auto mix = [&](double l, double u) {
            return alpha > 0 ? (l * top + u * under.a * (1.0 - top)) / alpha : 0.0;
        };
        colours[static_cast<size_t>(step)] =
            uint32_t{byte_of(alpha)} << 24 | uint32_t{byte_of(mix(line.r, under.r))} << 16 |
            uint32_t{byte_of(mix(line.g, under.g))} << 8 | byte_of(mix(line.b, under.b));
    }
    return colours;
}

// cairo's coverage (an A8 image) in the colours of its steps.
pictures::Image coloured_pixels(const CairoCalls& c, cairo_surface_t* surface, const Style& style) {
    c.surface_flush(surface);
    const int width = c.image_surface_get_width(surface);
    const int height = c.image_surface_get_height(surface);
    const int stride = c.image_surface_get_stride(surface);
    const unsigned char* data = c.image_surface_get_data(surface);
    const std::array<uint32_t, COVERAGE_STEPS> colours = step_colours(style);
    pictures::Image image{width, height,
                          std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const int step = (row[x] * (COVERAGE_STEPS - 1) + 127) / 255;
            image.pixels[static_cast<size_t>(y) * width + x] = colours[static_cast<size_t>(step)];
        }
    }
    return image;
}

// The elements drawn by cairo into pixels; false with error set when cairo
// cannot be loaded or cannot draw.
bool drawn_pixels(const Frame& frame, const std::vector<Element>& elements, const Style& style,
                  pictures::Image& image, std::string& error) {
    Cairo cairo;
    if (!cairo.load(error)) return false;
    const CairoCalls& c = cairo.calls();
    cairo_surface_t* surface = c.image_surface_create(CAIRO_FORMAT_A8, frame.width, frame.height);
    cairo_t* cr = c.create(surface);
    draw(c, cr, frame, elements, style);
    cairo_status_t status = c.status(cr);
    c.destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS) status = c.surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS)
        image = coloured_pixels(c, surface, style);
    else
        error = std::string("cannot draw the picture: ") + c.status_to_string(status);
    c.surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS;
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
        if (path.size() > ext.size() &&
            ascii::equal_ignoring_case(path.substr(path.size() - ext.size()), ext))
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
    if (ascii::equal_ignoring_case(text, "none") || ascii::equal_ignoring_case(text, "transparent"))
        return Colour{0.0, 0.0, 0.0, 0.0};
    for (const NamedColour& n : palette_names)
        if (ascii::equal_ignoring_case(text, n.name))
            return from_rgb(dev::palette_rgb(0x12, n.index));
    if (text.empty() || text[0] != '#') return std::nullopt;
    std::string digits;
    for (char c : text.substr(1)) {
        if (hex_digit(c) < 0) return std::nullopt;
        digits += c;
    }
    if (digits.size() == 3)
        digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) value = value * 16 + static_cast<uint32_t>(hex_digit(c));
    if (digits.size() == 6) return from_rgb(value);
    return from_rgb(value >> 8, (value & 0xFF) / 255.0);
}

bool write_picture(const std::string& path, Format format, const Frame& frame,
                   const std::vector<Shape>& shapes, const Picture& picture, std::string& error) {
    Destination out(path);
    const Style& style = picture.style;
    const std::vector<Element> elements = picture_elements(shapes, frame, stroke_reach(style));
    std::string text;
    if (format == Format::PNG) {
        pictures::Image image;
        if (!drawn_pixels(frame, elements, style, image, error) ||
            !png_bytes(image, picture.dpi, text, error))
            return false;
    } else if (format == Format::SVG)
        svg_text(text, elements, frame, style, picture.title);
    else if (format == Format::EPS)
        eps_text(text, elements, frame, style, picture.title);
    else if (!pdf_text(text, elements, frame, style, picture.title, error))
        return false;
    return out.commit(text, error);
}

bool write_pixels_png(const std::string& path, const FigureWindow& window,
                      const std::vector<uint8_t>& pixels, double dpi, std::string& error) {
    Destination out(path);
    pictures::PaletteImage image{window.width(), window.height(), pixels, {}};
    const int colours = dev::mode_geometry(window.mode).colours;
    for (int i = 0; i < colours; ++i)
        image.palette.push_back(dev::palette_rgb(window.mode, static_cast<uint8_t>(i)));
    std::string bytes;
    return png_bytes(image, dpi, bytes, error) && out.commit(bytes, error);
}

}  // namespace figtool
