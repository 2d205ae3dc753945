// Elements of a figure: the runs of records that make one drawn thing, and
// the edits made on whole elements (delete, move, copy) with the snapping of
// picked points to a grid or to the points a figure already has.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "records.h"

enum class ElementKind : uint8_t { polyline, circle, arc, ellipse };

// Records first to first + count - 1 of the array.
struct Element {
    int16_t first = 0;
    int16_t count = 0;
    ElementKind kind = ElementKind::polyline;
    bool operator==(const Element&) const = default;
};

// The elements as the insert commands write them: a polyline is a move and
// the draws that follow it (at least one), a circle a move and a circle
// record, an arc a move and its four arc records in order, an ellipse its two
// corners. Any other record (empty, unknown, out of order, a lone move)
// belongs to no element, so no edit ever touches it.
std::vector<Element> split_elements(std::span<const FIG_DETAIL> records);

// The element holding record index, if any.
std::optional<Element> element_at(std::span<const FIG_DETAIL> records, int16_t index);

struct WorldPoint {
    double x = 0.0, y = 0.0;
    bool operator==(const WorldPoint&) const = default;
};

// The records without the chosen elements, in their order.
std::vector<FIG_DETAIL> without_elements(std::span<const FIG_DETAIL> records,
                                         std::span<const Element> chosen);
// The records of the chosen elements, in figure order.
std::vector<FIG_DETAIL> records_of(std::span<const FIG_DETAIL> records,
                                   std::span<const Element> chosen);
// Moves every point of the records by (dx, dy); a circle's radius stays.
void translate(std::span<FIG_DETAIL> records, double dx, double dy);

// The points an element can be snapped to: a polyline's vertices, a
// circle's centre, an arc's centre and its two ends, an ellipse's centre
// and its two stored corners.
std::vector<WorldPoint> snap_points(std::span<const FIG_DETAIL> records, const Element& e);
// The same points, each with the index of the record that stores it, or
// -1 for a point computed from several (an arc's end, an ellipse's centre).
struct SnapPoint {
    WorldPoint at;
    int16_t record = -1;
};
std::vector<SnapPoint> snap_anchors(std::span<const FIG_DETAIL> records, const Element& e);

// A quarter turn (clockwise as the screen shows it: y grows upwards) or a
// mirror image.
enum class Reshape : uint8_t { turn_clockwise, turn_anticlockwise, mirror_across, mirror_down };

// The box of what the elements draw, in record units: a polyline's
// vertices, a circle's centre and radius, an arc's and an ellipse's corners.
struct RecordBox {
    double left = 0.0, bottom = 0.0, right = 0.0, top = 0.0;
};
std::optional<RecordBox> box_of(std::span<const FIG_DETAIL> records,
                                std::span<const Element> elements);

// The element's records turned or mirrored about the centre of box. A
// circle keeps its radius; an arc's and an ellipse's corners stay the
// top-left and the bottom-right one; a mirrored arc swaps its start and end
// so that it still runs counter-clockwise over the mirrored points. A
// mirror maps the box onto itself exactly.
void reshape(std::span<FIG_DETAIL> element, const Element& e, Reshape how, const RecordBox& box);

// The grid point nearest to p, the grid's points at whole multiples of step.
WorldPoint snap_to_grid(WorldPoint p, double step);
// The candidate nearest to p within reach (Euclidean), if any; the first
// of equally near ones.
std::optional<WorldPoint> nearest_within(WorldPoint p, std::span<const WorldPoint> candidates,
                                         double reach);
