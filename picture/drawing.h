// A figure turned into the shapes the editor draws for it, in world
// coordinates: the editor's own walk over the elements (figure_walk.h), with
// lines, full ellipses, counter-clockwise arcs and dots where the raster
// would draw a single point. Elements the editor cannot draw (an unknown
// type, a coordinate that is not finite) are left out and named.
#pragma once

#include <cstdint>
#include <vector>

#include "figure.h"
#include "figure_walk.h"

namespace figtool {

using figwalk::Point;

struct Shape {
    enum Kind : uint8_t { SEGMENT, ELLIPSE, ARC, DOT };
    Kind kind = DOT;
    Point a;  // SEGMENT start; ELLIPSE and ARC centre; DOT point
    Point b;  // SEGMENT end; ELLIPSE and ARC radii (x, y), both > 0
    // ARC: the ellipse's parametric angles, counter-clockwise (y up) from
    // `from` to `to`, from < to <= from + 2 pi.
    double from = 0.0, to = 0.0;
    // SEGMENT: drawn on from the segment before, with no move between.
    bool continues = false;
};

// An element left out of the drawing, by its index among the elements.
struct LeftOut {
    enum Why : uint8_t { UNKNOWN_TYPE, NOT_FINITE };
    int index = 0;
    int16_t type = 0;
    Why why = UNKNOWN_TYPE;
};

// The scale and offset of the editor's redraw: a stored point p lands at
// (p - origin) * scale + offset.
struct Placement {
    double scale = 1.0;
    double offset_x = 0.0, offset_y = 0.0;
};

// Where the figure's stored points land as the editor draws it for editing
// (p itself), and as its display at its own scale and origin shows it.
Placement as_stored(const FIG_HEADER& header);
Placement as_displayed(const FIG_HEADER& header);

// The elements the editor can draw: the others become type 0, which the
// drawing skips, and are listed in left_out.
std::vector<FIG_DETAIL> drawable_elements(const Figure& figure, std::vector<LeftOut>& left_out);

// SCREEN: every arc call the screen makes, with the construction dots of an
// arc on the way to its finished curve; FINISHED: the finished arcs only.
enum class Construction : uint8_t { SCREEN, FINISHED };

// The shapes of the drawable elements, in drawing order.
std::vector<Shape> figure_shapes(const FIG_HEADER& header, const std::vector<FIG_DETAIL>& elements,
                                 Placement placement, Construction construction);

struct Box {
    double left = 0.0, bottom = 0.0, right = 0.0, top = 0.0;
    bool empty = true;
};

// The smallest box that holds every shape (its curves exactly).
Box shapes_box(const std::vector<Shape>& shapes);

// Whether the editor knows the element type.
constexpr bool is_known_type(int16_t type) {
    return type >= DETAIL_EMPTY && type <= DETAIL_ELLIPSE_CORNER2;
}
// The editor's name of an element type ("move", "draw", ...), nullptr for a
// type the editor does not know.
const char* type_name(int16_t type);

}  // namespace figtool
