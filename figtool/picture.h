// Pictures drawn with cairo: the shapes of a figure as SVG, PDF, EPS or PNG,
// one drawing for all four, lines as paths and curves as curves; and the
// editor's own pixels as a PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing.h"
#include "figure_window.h"
#include "frame.h"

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

// Draws the shapes into a picture file of the format; false with error set
// when it could not be written (an existing file is then left as it was).
bool write_picture(const std::string& path, Format format, const Frame& frame,
                   const std::vector<Shape>& shapes, const Style& style, std::string& error);

// Writes the figure window's palette indices (row by row) as a palette PNG
// in the colours of the window's video mode.
bool write_pixels_png(const std::string& path, const FigureWindow& window,
                      const std::vector<uint8_t>& pixels, std::string& error);

}  // namespace figtool
