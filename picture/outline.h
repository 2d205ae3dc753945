// A figure's shapes as the elements of a picture, in picture coordinates
// (y down): joined lines as polylines, ellipses and arcs as curves, single
// points as dots. Everything is clipped to the picture with room round it:
// segments exactly, curves too large to hand over as curves (whose
// coordinates would overflow what a renderer can hold) as the polylines
// of their visible parts, within a quarter pixel.
#pragma once

#include <vector>

#include "drawing.h"
#include "frame.h"

namespace figtool {

struct Element {
    enum Kind : uint8_t { POLYLINE, ELLIPSE, ARC, DOT };
    Kind kind = DOT;
    // POLYLINE: runs of joined points; closed: a run that ends where it
    // began. DOT: pieces[0][0].
    std::vector<std::vector<Point>> pieces;
    bool closed = false;
    // ELLIPSE and ARC: centre and radii in the picture; ARC from `from` to
    // `to`, the world's counter-clockwise angles of the ellipse.
    Point centre;
    double rx = 0.0, ry = 0.0, from = 0.0, to = 0.0;
};

// The elements of the shapes that show in the picture, in drawing order;
// `reach` is how far outside the picture a stroke can still show.
std::vector<Element> picture_elements(const std::vector<Shape>& shapes, const Frame& frame,
                                      double reach);

}  // namespace figtool
