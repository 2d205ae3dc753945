// SVG and EPS written as text: one SVG element for each element of the
// figure, EPS in plain PostScript operators.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outline.h"

namespace figtool {

struct Colour;
struct Style;

// The whole file into `out`.
void svg_text(std::string& out, const std::vector<Element>& elements, const Frame& frame,
              const Style& style, std::string_view title);
// EPS is opaque: translucent colours are mixed with what lies under them.
void eps_text(std::string& out, const std::vector<Element>& elements, const Frame& frame,
              const Style& style, std::string_view title);

}  // namespace figtool
