// Pictures of a figure's shapes as SVG, PDF, EPS or PNG: SVG, EPS and PDF
// written as text, PNG drawn with cairo (loaded on first use), all from the
// same picture elements; and the editor's own pixels as a PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing.h"
#include "figure_window.h"
#include "frame.h"
#include "replace_file.h"

namespace figtool {

enum class Format { SVG, PDF, EPS, PNG };

// The format named by a file's extension (letters in any case), or nothing.
std::optional<Format> format_of(std::string_view path);
// The extension of a format, with its dot.
const char* extension_of(Format format);

struct Colour {
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
};

// "#rgb", "#rrggbb", "#rrggbbaa", a colour of the editor's palette by name
// ("black", "blue", ... "white") or "none" / "transparent".
std::optional<Colour> parse_colour(std::string_view text);

struct Style {
    Colour line{0.0, 0.0, 0.0, 1.0};
    // Unset: transparent for SVG and PNG, white for PDF and EPS.
    std::optional<Colour> background;
    double line_width = 1.0;
};

// What a picture is drawn with besides its shapes: the style, the title
// (the figure's name; SVG, PDF, EPS) and the resolution a PNG carries.
struct Picture {
    Style style;
    std::string title;
    double dpi = 96.0;
};

// Draws the shapes into a picture of the format at path ("-": standard
// output); false with error set when it could not be written (an existing
// file is then left as it was).
bool write_picture(const std::string& path, Format format, const Frame& frame,
                   const std::vector<Shape>& shapes, const Picture& picture, std::string& error);

// The radius of a single point's dot: half the line, and at least 1, so
// that a point shows.
double dot_radius(const Style& style);
// How far outside the picture a stroke of the style can still show.
double stroke_reach(const Style& style);

// Writes the figure window's palette indices (row by row) as a palette PNG
// in the colours of the window's video mode, at path ("-": standard output).
bool write_pixels_png(const std::string& path, const FigureWindow& window,
                      const std::vector<uint8_t>& pixels, double dpi, std::string& error);

}  // namespace figtool
