// The page's picture writers without picture.cpp, which draws PNG pixels
// with cairo and which the browser build cannot compile: the two sizes of
// a style that the text writers take from it, as picture.cpp gives them.
// The page test compares the page's SVG with figtool's byte for byte, so
// the two cannot drift apart unnoticed.
#include <algorithm>

#include "picture.h"

namespace figtool {

double dot_radius(const Style& style) { return std::max(style.line_width / 2, 1.0); }

double stroke_reach(const Style& style) { return dot_radius(style) + 1.0; }

}  // namespace figtool
