// Handles of elements and the records with one moved.
#include "handles.h"

#include <algorithm>
#include <cmath>

namespace {

WorldPoint point_of(const FIG_DETAIL& d) { return {d.x, d.y}; }

// Coordinates are narrowed to float here, so a point computed in double is compared later only as
// the record holds it.
FIG_DETAIL at(int16_t type, double x, double y) {
    return {type, static_cast<float>(x), static_cast<float>(y)};
}

bool same_point(const FIG_DETAIL& a, const FIG_DETAIL& b) { return a.x == b.x && a.y == b.y; }

// The first record of the polyline at each distinct point.
std::vector<size_t> distinct_vertices(std::span<const FIG_DETAIL> r) {
    std::vector<size_t> out;
    // Quadratic in the number of records, and a closing record adds nothing: a triangle stored as
    // A, B, C, A gives 0, 1, 2.
    for (size_t i = 0; i < r.size(); ++i) {
        const bool seen =
            std::any_of(out.begin(), out.end(), [&](size_t j) { return same_point(r[j], r[i]); });
        if (!seen) out.push_back(i);
    }
    return out;
}

// The outline INSERT writes for the box of two opposite corners.
std::vector<FIG_DETAIL> rectangle_from(WorldPoint a, WorldPoint b) {
    const double l = std::min(a.x, b.x), r = std::max(a.x, b.x);
    // Y grows upwards in record units, so the top edge is the larger y.
    const double t = std::max(a.y, b.y), bo = std::min(a.y, b.y);
    return {at(DETAIL_MOVE, l, t), at(DETAIL_DRAW, r, t), at(DETAIL_DRAW, r, bo),
            at(DETAIL_DRAW, l, bo), at(DETAIL_DRAW, l, t)};
}

// Corners of a box from its top-left and bottom-right: top-left, top-right,
// bottom-right, bottom-left.
std::vector<WorldPoint> box_corners(const FIG_DETAIL& tl, const FIG_DETAIL& br) {
    return {{tl.x, tl.y}, {br.x, tl.y}, {br.x, br.y}, {tl.x, br.y}};
}

// Where the arc draws the end that points at p: on its circle, in the
// direction of p from the centre.
WorldPoint arc_end(const FIG_DETAIL& centre, double r, const FIG_DETAIL& p) {
    const double dx = p.x - centre.x, dy = p.y - centre.y, d = std::hypot(dx, dy);
    // A point on the centre gives no direction, and the division below would be by zero.
    if (d == 0.0) return point_of(centre);
    // With the centre at (0, 0), r = 5 and p = (6, 8), d is 10 and the end lies at (3, 4).
    return {centre.x + r * dx / d, centre.y + r * dy / d};
}

// Records 1 and 2 are the left and right corners of the arc's box, so x from 2 to 8 gives a radius
// of 3.
double arc_radius(std::span<const FIG_DETAIL> r) { return (r[2].x - r[1].x) / 2.0; }

// A polyline of five records as INSERT's rectangle writes them: a closed,
// axis-aligned outline from its top-left corner.
bool is_rectangle(std::span<const FIG_DETAIL> r) {
    if (r.size() != 5 || r[0].type != DETAIL_MOVE) return false;
    for (size_t i = 1; i < 5; ++i)
        if (r[i].type != DETAIL_DRAW) return false;
    // Rebuilding the outline from two opposite corners and comparing it exactly rejects another
    // starting corner or direction.
    const std::vector<FIG_DETAIL> outline = rectangle_from(point_of(r[0]), point_of(r[2]));
    for (size_t i = 0; i < 5; ++i)
        if (!same_point(outline[i], r[i])) return false;
    // A flat outline would pass the comparison too; it is handled as a plain polyline instead.
    return r[0].x != r[2].x && r[0].y != r[2].y;
}

}  // namespace

std::vector<WorldPoint> handles_of(std::span<const FIG_DETAIL> records, const Element& e) {
    // The element must lie wholly inside records, as subspan does not check its range.
    const auto r = records.subspan(static_cast<size_t>(e.first), static_cast<size_t>(e.count));
    switch (e.kind) {
        case ElementKind::polyline: {
            if (is_rectangle(r)) return box_corners(r[0], r[2]);
            std::vector<WorldPoint> out;
            for (size_t i : distinct_vertices(r)) out.push_back(point_of(r[i]));
            return out;
        }
        case ElementKind::circle:
            // A circle's second record holds the radius in x, not a position: centre x 3 and
            // radius 2 put the handle at x 5.
            return {{r[0].x + static_cast<double>(r[1].x), r[0].y}};
        case ElementKind::ellipse:
            return box_corners(r[0], r[1]);
        case ElementKind::arc: {
            const double radius = arc_radius(r);
            return {point_of(r[0]), arc_end(r[0], radius, r[3]), arc_end(r[0], radius, r[4])};
        }
    }
    return {};
}

std::optional<std::vector<FIG_DETAIL>> moved_handle(std::span<const FIG_DETAIL> records,
                                                    const Element& e, size_t handle, WorldPoint p) {
    const auto r = records.subspan(static_cast<size_t>(e.first), static_cast<size_t>(e.count));
    const std::vector<WorldPoint> handles = handles_of(records, e);
    // This also turns away an element without handles, before the modulo below would divide by
    // zero.
    if (handle >= handles.size()) return std::nullopt;
    std::vector<FIG_DETAIL> out(r.begin(), r.end());
    // Among four corners this pairs 0 with 2 and 1 with 3; only the rectangle and ellipse cases
    // use it.
    const WorldPoint opposite = handles[(handle + 2) % handles.size()];
    switch (e.kind) {
        case ElementKind::polyline: {
            if (is_rectangle(r)) {
                if (p.x == opposite.x || p.y == opposite.y) return std::nullopt;
                // The corners are sorted again, so a corner may be dragged past its opposite; the
                // handle's number can then name another corner.
                return rectangle_from(p, opposite);
            }
            // The handle number indexes the same list that handles_of built, so both must keep one
            // order.
            const FIG_DETAIL vertex = r[distinct_vertices(r)[handle]];
            for (FIG_DETAIL& d : out)
                if (same_point(d, vertex)) {
                    d.x = static_cast<float>(p.x);
                    d.y = static_cast<float>(p.y);
                }
            return out;
        }
        case ElementKind::circle: {
            // Only the distance counts: centre (1, 1) and p (4, 5) give radius 5, and the handle
            // returns to (6, 1).
            const double radius = std::hypot(p.x - r[0].x, p.y - r[0].y);
            // Tested after narrowing, since a tiny nonzero double can become zero in the record.
            if (static_cast<float>(radius) == 0.0f) return std::nullopt;
            out[1].x = static_cast<float>(radius);
            return out;
        }
        case ElementKind::ellipse: {
            if (p.x == opposite.x || p.y == opposite.y) return std::nullopt;
            out[0] =
                at(DETAIL_ELLIPSE_CORNER1, std::min(p.x, opposite.x), std::max(p.y, opposite.y));
            out[1] =
                at(DETAIL_ELLIPSE_CORNER2, std::max(p.x, opposite.x), std::min(p.y, opposite.y));
            return out;
        }
        case ElementKind::arc: {
            if (handle == 0) {  // the centre, its box along; the ends keep their points
                const double radius = arc_radius(r);
                out[0] = at(DETAIL_MOVE, p.x, p.y);
                out[1] = at(DETAIL_ARC_CORNER1, p.x - radius, p.y + radius);
                out[2] = at(DETAIL_ARC_CORNER2, p.x + radius, p.y - radius);
                // An end on the new centre would leave the arc no direction for it.
                if (same_point(out[3], out[0]) || same_point(out[4], out[0])) return std::nullopt;
                return out;
            }
            FIG_DETAIL& end = out[handle == 1 ? 3 : 4];
            // The point is stored as given, off the circle or not; arc_end projects it when
            // handles are asked for, so the radius stays.
            end.x = static_cast<float>(p.x);
            end.y = static_cast<float>(p.y);
            if (same_point(end, r[0])) return std::nullopt;
            return out;
        }
    }
    return std::nullopt;
}
