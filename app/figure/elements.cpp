// Splitting records into elements, and the edits on whole elements.
#include "elements.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// Record types alone decide where an element starts and ends; coordinates play no part.
// split_elements walks the records once, asking element_from at each position, and the resulting
// Elements are index ranges into that same span. The other functions take those ranges on trust,
// so after records are removed or inserted the elements must be split again. Selections are copied
// out into new vectors, while translate and reshape write into the caller's records. For a
// reshape, box_of comes first: its box supplies the centre to turn or mirror about.
constexpr std::array<int16_t, 5> ARC_RECORDS{DETAIL_MOVE, DETAIL_ARC_CORNER1, DETAIL_ARC_CORNER2,
                                             DETAIL_ARC_START, DETAIL_ARC_END};

// The length test comes first, so a sequence cut off by the end of the records is a mismatch and
// nothing past the end is read.
bool types_follow(std::span<const FIG_DETAIL> records, size_t at, std::span<const int16_t> types) {
    if (at + types.size() > records.size()) return false;
    for (size_t i = 0; i < types.size(); ++i)
        if (records[at + i].type != types[i]) return false;
    return true;
}

// The element starting at record i, if one does.
std::optional<Element> element_from(std::span<const FIG_DETAIL> records, size_t i) {
    auto element = [i](size_t count, ElementKind kind) {
        return Element{static_cast<int16_t>(i), static_cast<int16_t>(count), kind};
    };
    const int16_t type = records[i].type;
    if (type == DETAIL_ELLIPSE_CORNER1) {
        constexpr std::array<int16_t, 2> corners{DETAIL_ELLIPSE_CORNER1, DETAIL_ELLIPSE_CORNER2};
        if (types_follow(records, i, corners)) return element(2, ElementKind::ellipse);
        return std::nullopt;
    }
    // A move in the last position has no following record to decide its kind, so it starts
    // nothing.
    if (type != DETAIL_MOVE || i + 1 >= records.size()) return std::nullopt;
    const int16_t next = records[i + 1].type;
    if (next == DETAIL_CIRCLE) return element(2, ElementKind::circle);
    // An arc with a missing or misplaced record fails here and then finds no draws below either,
    // so its move starts no element.
    if (types_follow(records, i, ARC_RECORDS)) return element(ARC_RECORDS.size(), ElementKind::arc);
    size_t end = i + 1;
    while (end < records.size() && records[end].type == DETAIL_DRAW) ++end;
    // end counts past the draws: for a move at 4 with draws at 5 and 6 it stops at 7, giving a
    // count of 3. Still at i + 1 means there was no draw.
    if (end == i + 1) return std::nullopt;
    return element(end - i, ElementKind::polyline);
}

// The range is half open: first 4 with count 3 holds 4, 5 and 6. An empty choice holds nothing.
bool chosen_holds(std::span<const Element> chosen, size_t index) {
    return std::any_of(chosen.begin(), chosen.end(), [index](const Element& e) {
        return index >= static_cast<size_t>(e.first) &&
               index < static_cast<size_t>(e.first + e.count);
    });
}

// Each record is tested once against the whole choice, so the output keeps figure order whatever
// the order of chosen, and an element chosen twice still yields its records once.
std::vector<FIG_DETAIL> records_where(std::span<const FIG_DETAIL> records,
                                      std::span<const Element> chosen, bool in_chosen) {
    std::vector<FIG_DETAIL> out;
    for (size_t i = 0; i < records.size(); ++i)
        if (chosen_holds(chosen, i) == in_chosen) out.push_back(records[i]);
    return out;
}

WorldPoint point_of(const FIG_DETAIL& d) { return {d.x, d.y}; }

// The point of the arc's circle in the direction of p from the centre (the
// centre itself when p is on it).
WorldPoint arc_end(WorldPoint centre, double radius, WorldPoint p) {
    // The stored point gives only a direction and may lie off the circle: with the centre at (0,
    // 0), radius 5 and p at (6, 8), the length is 10 and the result (3, 4).
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    const double length = std::hypot(dx, dy);
    if (length == 0.0) return centre;
    return {centre.x + radius * dx / length, centre.y + radius * dy / length};
}

// Halves round away from zero: with step 5, 7 goes to 5, 7.5 to 10 and -7.5 to -10. The step must
// not be zero, as it divides.
double nearest_multiple(double v, double step) { return std::round(v / step) * step; }

}  // namespace

std::vector<Element> split_elements(std::span<const FIG_DETAIL> records) {
    std::vector<Element> elements;
    for (size_t i = 0; i < records.size();) {
        const std::optional<Element> e = element_from(records, i);
        if (!e) {
            // A record that starts no element is stepped over singly, so a valid element right
            // after it is still found.
            ++i;
            continue;
        }
        elements.push_back(*e);
        // Jumping over the whole run keeps the elements in ascending order and free of overlap.
        i += static_cast<size_t>(e->count);
    }
    return elements;
}

// The split runs from the start because a record in the middle of an element, such as a draw, does
// not tell where its element begins. A negative index, or one past the end, matches nothing.
std::optional<Element> element_at(std::span<const FIG_DETAIL> records, int16_t index) {
    for (const Element& e : split_elements(records))
        if (index >= e.first && index < e.first + e.count) return e;
    return std::nullopt;
}

std::vector<FIG_DETAIL> without_elements(std::span<const FIG_DETAIL> records,
                                         std::span<const Element> chosen) {
    return records_where(records, chosen, false);
}

std::vector<FIG_DETAIL> records_of(std::span<const FIG_DETAIL> records,
                                   std::span<const Element> chosen) {
    return records_where(records, chosen, true);
}

void translate(std::span<FIG_DETAIL> records, double dx, double dy) {
    for (FIG_DETAIL& d : records) {
        // The centre is in the move record before this one, so the circle still moves with the
        // rest.
        if (d.type == DETAIL_CIRCLE) continue;  // x is the radius
        d.x = static_cast<float>(d.x + dx);
        d.y = static_cast<float>(d.y + dy);
    }
}

std::vector<SnapPoint> snap_anchors(std::span<const FIG_DETAIL> records, const Element& e) {
    const auto r = records.subspan(static_cast<size_t>(e.first), static_cast<size_t>(e.count));
    // i counts within the element; adding e.first turns it into an index into the whole figure.
    const auto stored = [&e, &r](size_t i) {
        return SnapPoint{point_of(r[i]), static_cast<int16_t>(e.first + static_cast<int>(i))};
    };
    switch (e.kind) {
        case ElementKind::polyline: {
            std::vector<SnapPoint> points;
            for (size_t i = 0; i < r.size(); ++i) points.push_back(stored(i));
            return points;
        }
        case ElementKind::circle:
            return {stored(0)};
        case ElementKind::arc: {
            const WorldPoint centre = point_of(r[0]);
            // Half the width between the corners, which relies on the first corner being the left
            // one; reshape restores that order. Widening to double first keeps the subtraction
            // from rounding to float.
            const double radius = (static_cast<double>(r[2].x) - r[1].x) / 2.0;
            return {stored(0),
                    {arc_end(centre, radius, point_of(r[3])), -1},
                    {arc_end(centre, radius, point_of(r[4])), -1}};
        }
        case ElementKind::ellipse:
            return {{{(static_cast<double>(r[0].x) + r[1].x) / 2.0,
                      (static_cast<double>(r[0].y) + r[1].y) / 2.0},
                     -1},
                    stored(0),
                    stored(1)};
    }
    return {};
}

std::vector<WorldPoint> snap_points(std::span<const FIG_DETAIL> records, const Element& e) {
    std::vector<WorldPoint> points;
    for (const SnapPoint& p : snap_anchors(records, e)) points.push_back(p.at);
    return points;
}

// With no elements the result is empty rather than a box at zero, since the first point taken sets
// all four edges.
std::optional<RecordBox> box_of(std::span<const FIG_DETAIL> records,
                                std::span<const Element> elements) {
    std::optional<RecordBox> box;
    auto take = [&box](double x, double y) {
        if (!box) {
            box = RecordBox{x, y, x, y};
            return;
        }
        box->left = std::min(box->left, x);
        box->right = std::max(box->right, x);
        box->bottom = std::min(box->bottom, y);
        box->top = std::max(box->top, y);
    };
    for (const Element& e : elements) {
        const auto r = records.subspan(static_cast<size_t>(e.first), static_cast<size_t>(e.count));
        switch (e.kind) {
            case ElementKind::polyline:
                for (const FIG_DETAIL& d : r) take(d.x, d.y);
                break;
            case ElementKind::circle: {
                // A negative stored radius would otherwise swap the two corners' roles; the size
                // is what counts.
                const double radius = std::abs(static_cast<double>(r[1].x));
                take(r[0].x - radius, r[0].y - radius);
                take(r[0].x + radius, r[0].y + radius);
                break;
            }
            case ElementKind::arc:
                // The corners bound the arc's full circle, so the box can be larger than the part
                // that is drawn.
                take(r[1].x, r[1].y);
                take(r[2].x, r[2].y);
                break;
            case ElementKind::ellipse:
                take(r[0].x, r[0].y);
                take(r[1].x, r[1].y);
                break;
        }
    }
    return box;
}

namespace {

// A point turned or mirrored about the box's centre, in doubles; a mirror
// takes the sum of the box's edges so that an edge lands on the other.
WorldPoint reshaped(double x, double y, Reshape how, const RecordBox& b) {
    // For a box from (0, 0) to (4, 2) the centre is (2, 1), and a clockwise turn takes the corner
    // (4, 2) to (3, -1).
    const double cx = (b.left + b.right) / 2.0, cy = (b.bottom + b.top) / 2.0;
    switch (how) {
        case Reshape::turn_clockwise:
            return {cx + (y - cy), cy - (x - cx)};
        case Reshape::turn_anticlockwise:
            return {cx - (y - cy), cy + (x - cx)};
        case Reshape::mirror_across:
            // With edges at 1 and 4, x = 1 becomes 5 - 1 = 4 and x = 4 becomes 1.
            return {(b.left + b.right) - x, y};
        case Reshape::mirror_down:
            return {x, (b.bottom + b.top) - y};
    }
    return {x, y};
}

// Two corners as the top-left and the bottom-right one.
void order_corners(FIG_DETAIL& first, FIG_DETAIL& second) {
    // Copied first: the packed records' coordinates are never bound to references.
    const float x1 = first.x, x2 = second.x, y1 = first.y, y2 = second.y;
    // A quarter turn leaves the old corners on the other diagonal: (0, 2) and (4, 0) turned
    // clockwise about (2, 1) become (3, 3) and (1, -1), which are stored as (1, 3) and (3, -1).
    const float left = std::min(x1, x2), right = std::max(x1, x2);
    const float top = std::max(y1, y2), bottom = std::min(y1, y2);
    first.x = left;
    first.y = top;
    second.x = right;
    second.y = bottom;
}

}  // namespace

// The span holds just this element's records, indexed from 0, and e serves only for its kind.
// Passing one box for several elements turns or mirrors them as a group, keeping their positions
// relative to each other.
void reshape(std::span<FIG_DETAIL> element, const Element& e, Reshape how, const RecordBox& box) {
    for (FIG_DETAIL& d : element) {
        if (d.type == DETAIL_CIRCLE) continue;  // x is the radius
        const WorldPoint p = reshaped(d.x, d.y, how, box);
        d.x = static_cast<float>(p.x);
        d.y = static_cast<float>(p.y);
    }
    // A turn keeps the direction in which an arc runs, while a mirror reverses it, so only mirrors
    // exchange the end points.
    const bool mirror = how == Reshape::mirror_across || how == Reshape::mirror_down;
    if (e.kind == ElementKind::arc) {
        order_corners(element[1], element[2]);
        if (mirror) std::swap(element[3], element[4]);
        // The swap moved the types with the points; each keeps its place.
        element[3].type = DETAIL_ARC_START;
        element[4].type = DETAIL_ARC_END;
    }
    if (e.kind == ElementKind::ellipse) order_corners(element[0], element[1]);
}

WorldPoint snap_to_grid(WorldPoint p, double step) {
    return {nearest_multiple(p.x, step), nearest_multiple(p.y, step)};
}

std::optional<WorldPoint> nearest_within(WorldPoint p, std::span<const WorldPoint> candidates,
                                         double reach) {
    std::optional<WorldPoint> best;
    double best_distance = reach;
    for (const WorldPoint& c : candidates) {
        const double d = std::hypot(c.x - p.x, c.y - p.y);
        // The limit starts at reach and is inclusive, so a first candidate exactly that far away
        // is accepted. Afterwards only a strictly nearer one replaces the best, which leaves ties
        // with the earlier candidate.
        if (d > best_distance || (best && d == best_distance)) continue;
        best = c;
        best_distance = d;
    }
    return best;
}
