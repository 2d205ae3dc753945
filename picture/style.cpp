// The sizes a picture's style gives its dots and strokes, which the
// picture writers of every format (and the page's, which have no cairo)
// share.
#include <algorithm>

#include "picture.h"

namespace figtool {

double dot_radius(const Style& style) { return std::max(style.line_width / 2, 1.0); }

double stroke_reach(const Style& style) { return dot_radius(style) + 1.0; }

}  // namespace figtool
