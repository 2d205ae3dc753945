// What INSERT shows of a pick while the pickers follow the pointer: the
// shape the pick would insert (a segment, a rectangle, a circle with its
// radius, an ellipse, an arc's ray and sweep), snapped as the insert snaps
// it, and the point where a pick would land while a snap is on. Drawn over
// the figure and taken away without a trace.
#pragma once

#include <cstdint>
#include <vector>

#include "records.h"
#include "session.h"

// The records a pick would give for the shape, from the press to the
// pointer (both record points, as snap_pick gives them); a circle's and an
// arc's radius drawn as a segment. Empty when the pick would yield nothing.
std::vector<FIG_DETAIL> preview_records(const InsertPreview& preview, double press_x,
                                        double press_y, double x, double y);

// The pickers show the shape's preview while the object lives.
class ShapePreview {
public:
    explicit ShapePreview(PreviewShape shape);
    ~ShapePreview();
    ShapePreview(const ShapePreview&) = delete;
    ShapePreview& operator=(const ShapePreview&) = delete;
    // An arc's centre and radius, then its start, once picked.
    void set_arc_centre(double cx, double cy, double r);
    void set_arc_start(double sx, double sy);
};
