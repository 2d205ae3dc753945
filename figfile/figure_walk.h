// The one walk from a figure's records to what the editor draws for them:
// pen moves and lines, ellipses in the rectangle of two corners, the
// device's arc calls and the records of unknown types. The editor's raster
// and figtool's pictures are its two sinks.
//
// A sink offers:
//   move(Point p), draw(Point p)       the pen: a move, a line from the pen to p
//   ellipse(Point c1, Point c2)        the ellipse inscribed in the rectangle
//   arc(const ArcPoints& a, int16_t t) the device's arc call after a record of
//                                      arc type t (the finished arc after
//                                      DETAIL_ARC_END; the earlier calls are
//                                      the screen's construction dots)
//   unknown(int index, int16_t type)   a record of a type the editor does not know
#pragma once

#include <array>
#include <cstdint>

#include "records.h"

namespace figwalk {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

// A stored point p lands at (p - origin) * scale + offset.
struct Transform {
    double origin_x = 0.0, origin_y = 0.0;
    double offset_x = 0.0, offset_y = 0.0;
    double scale_x = 1.0, scale_y = 1.0;
    Point operator()(const FIG_DETAIL& d) const {
        return {(d.x - origin_x) * scale_x + offset_x, (d.y - origin_y) * scale_y + offset_y};
    }
};

// Kept from one drawing to the next (zero when the editor starts): the
// centre of a following circle and the first corner of a following ellipse.
struct Carried {
    Point move_point;
    Point ellipse_corner;
};

enum ArcPoint { CORNER1, CORNER2, START, END };
// First corner, second corner, start point, end point.
using ArcPoints = std::array<Point, 4>;

// Half the length of each stroke of the origin mark, in world units.
constexpr double MARK_HALF = 0.025;

// Records 0 to n - 1 through the transform. The arc points live for one
// walk and start at zero.
template <class Sink>
void walk_details(const FIG_DETAIL* records, int n, const Transform& t, Carried& carried,
                  Sink& sink) {
    ArcPoints arc{};
    // An arc record sets its own point and every later one of the arc.
    const auto set_arc = [&](int first, const FIG_DETAIL& d) {
        const Point p = t(d);
        for (int i = first; i <= END; ++i) arc[static_cast<size_t>(i)] = p;
        sink.arc(arc, d.type);
    };
    for (int i = 0; i < n; ++i) {
        const FIG_DETAIL& d = records[i];
        switch (d.type) {
            case DETAIL_EMPTY:
            case 0:
                break;
            case DETAIL_MOVE:
                carried.move_point = t(d);
                sink.move(carried.move_point);
                break;
            case DETAIL_DRAW:
                sink.draw(t(d));
                break;
            case DETAIL_CIRCLE: {
                // x is the radius: the origin is not subtracted.
                const double rx = t.scale_x * d.x, ry = t.scale_y * d.x;
                const Point c = carried.move_point;
                sink.ellipse({c.x - rx, c.y + ry}, {c.x + rx, c.y - ry});
                break;
            }
            case DETAIL_ARC_CORNER1:
                set_arc(CORNER1, d);
                break;
            case DETAIL_ARC_CORNER2:
                set_arc(CORNER2, d);
                break;
            case DETAIL_ARC_START:
                set_arc(START, d);
                break;
            case DETAIL_ARC_END:
                set_arc(END, d);
                break;
            case DETAIL_ELLIPSE_CORNER1:
                carried.ellipse_corner = t(d);
                break;
            case DETAIL_ELLIPSE_CORNER2:
                sink.ellipse(carried.ellipse_corner, t(d));
                break;
            default:
                sink.unknown(i, d.type);
                break;
        }
    }
}

// The origin mark: a horizontal stroke, then a vertical one, centred on the
// origin's own world position (no transform). The pen stays at the top of
// the vertical stroke, where a figure that draws before it moves begins.
template <class Sink>
void walk_origin_mark(double ox, double oy, Sink& sink) {
    sink.move({ox - MARK_HALF, oy});
    sink.draw({ox + MARK_HALF, oy});
    sink.move({ox, oy - MARK_HALF});
    sink.draw({ox, oy + MARK_HALF});
}

// Where the pen is after the origin mark.
inline Point pen_after_origin_mark(double ox, double oy) {
    struct Pen {
        Point at;
        void move(Point p) { at = p; }
        void draw(Point p) { at = p; }
    } pen;
    walk_origin_mark(ox, oy, pen);
    return pen.at;
}

}  // namespace figwalk
