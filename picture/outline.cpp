#include "outline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace figtool {

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;
// How far a curve's polyline may stray from the curve, in picture units.
constexpr double TOLERANCE = 0.25;
// Deepest halving of a curve's sweep: past it a piece is a chord anyway.
constexpr int MAX_DEPTH = 200;

struct Rect {
    double left, top, right, bottom;
    bool meets(double l, double t, double r, double b) const {
        return r >= left && l <= right && b >= top && t <= bottom;
    }
};

// Liang-Barsky: the part of the segment inside the rectangle, if any. A
// cut end is put on the edge that cut it exactly: from a far end the sum
// would lose the edge's place.
bool clip_segment(Point& a, Point& b, const Rect& r) {
    double t0 = 0.0, t1 = 1.0;
    int edge0 = -1, edge1 = -1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const std::array<double, 4> p{-dx, dx, -dy, dy};
    const std::array<double, 4> q{a.x - r.left, r.right - a.x, a.y - r.top, r.bottom - a.y};
    const std::array<double, 4> edge{r.left, r.right, r.top, r.bottom};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0 && t > t0) {
            t0 = t;
            edge0 = i;
        } else if (p[i] > 0 && t < t1) {
            t1 = t;
            edge1 = i;
        }
        if (t0 > t1) return false;
    }
    // Ends inside stay exactly as they were, so that joined lines stay joined.
    const Point start = a;
    const auto cut = [&](Point& end, double t, int i) {
        end = {start.x + t * dx, start.y + t * dy};
        (i < 2 ? end.x : end.y) = edge[static_cast<size_t>(i)];
    };
    if (edge0 >= 0) cut(a, t0, edge0);
    if (edge1 >= 0) cut(b, t1, edge1);
    return true;
}

// A curve far larger than the picture, walked near the point of it that
// faces the picture's centre. That point is held as a unit vector u0 of the
// ellipse's circle, not as an angle (an angle near a right angle cannot
// hold the point's place to a pixel once the radius is large); the points
// of the walk are u0 turned by an offset d, found from u0 plus differences
// that keep their precision however large the radii are.
class FarCurve {
public:
    FarCurve(const Shape& s, const Frame& f, const Rect& clip) : clip_(clip) {
        const Point centre_world{(f.width / 2.0 - f.dx) / f.kx, (f.dy - f.height / 2.0) / f.ky};
        const double ux = (centre_world.x - s.a.x) / s.b.x, uy = (centre_world.y - s.a.y) / s.b.y;
        const double length = std::hypot(ux, uy);
        u0_ = length > 0 ? Point{ux / length, uy / length} : Point{1.0, 0.0};
        rx_ = f.kx * s.b.x;
        ry_ = f.ky * s.b.y;
        base_ = f.to_picture({s.a.x + s.b.x * u0_.x, s.a.y + s.b.y * u0_.y});
    }

    // A parametric angle of the ellipse as an offset from u0, in [-pi, pi].
    double offset(double angle) const {
        const double cx = std::cos(angle), cy = std::sin(angle);
        return std::atan2(u0_.x * cy - u0_.y * cx, u0_.x * cx + u0_.y * cy);
    }

    // Appends the visible runs of the sweep from offset d0 to d1 (d0 < d1).
    void walk(double d0, double d1, std::vector<std::vector<Point>>& runs) {
        runs_ = &runs;
        open_ = false;
        piece(d0, point(d0), d1, point(d1), 0);
    }

private:
    Point point(double d) const {
        // u0 turned by d, less u0: cos d - 1 as -2 sin^2(d / 2).
        const double h = std::sin(d / 2), c = -2.0 * h * h, sd = std::sin(d);
        const double ox = c * u0_.x - sd * u0_.y, oy = sd * u0_.x + c * u0_.y;
        return {base_.x + rx_ * ox, base_.y - ry_ * oy};
    }

    void piece(double d0, Point p0, double d1, Point p1, int depth) {
        const double w = d1 - d0;
        // The piece lies within this distance of its chord.
        const double sag =
            std::max(rx_, ry_) * 2.0 * std::pow(std::sin(std::min(w, TWO_PI) / 4), 2);
        const double l = std::min(p0.x, p1.x) - sag, r = std::max(p0.x, p1.x) + sag;
        const double t = std::min(p0.y, p1.y) - sag, b = std::max(p0.y, p1.y) + sag;
        if (!clip_.meets(l, t, r, b)) {
            open_ = false;
            return;
        }
        if ((sag <= TOLERANCE && w <= std::numbers::pi / 2) || depth >= MAX_DEPTH) {
            chord(p0, p1);
            return;
        }
        const double dm = d0 + w / 2;
        const Point pm = point(dm);
        piece(d0, p0, dm, pm, depth + 1);
        piece(dm, pm, d1, p1, depth + 1);
    }

    // Consecutive chords share their ends: a run goes on while no chord
    // was cut.
    void chord(Point a, Point b) {
        const Point start = a, end = b;
        if (!clip_segment(a, b, clip_)) {
            open_ = false;
            return;
        }
        if (!open_ || a.x != start.x || a.y != start.y) runs_->push_back({a});
        runs_->back().push_back(b);
        open_ = b.x == end.x && b.y == end.y;
    }

    const Rect& clip_;
    Point u0_;
    double rx_ = 0.0, ry_ = 0.0;
    Point base_;
    std::vector<std::vector<Point>>* runs_ = nullptr;
    bool open_ = false;
};

class Builder {
public:
    Builder(const Frame& f, double reach)
        : f_(f),
          near_{-reach, -reach, f.width + reach, f.height + reach},
          room_{-double(f.width) - reach, -double(f.height) - reach, 2.0 * f.width + reach,
                2.0 * f.height + reach} {}

    void add(const Shape& s) {
        switch (s.kind) {
            case Shape::SEGMENT:
                segment(s);
                return;
            case Shape::DOT:
                dot(f_.to_picture(s.a));
                return;
            case Shape::ELLIPSE:
                curve(s, 0.0, TWO_PI, Element::ELLIPSE);
                return;
            case Shape::ARC:
                curve(s, s.from, s.to, Element::ARC);
                return;
        }
    }

    std::vector<Element> done() {
        close_polyline();
        return std::move(out_);
    }

private:
    void segment(const Shape& s) {
        if (!s.continues) close_polyline();
        Point a = f_.to_picture(s.a), b = f_.to_picture(s.b);
        if (!clip_segment(a, b, near_)) {
            cut_ = true;
            return;
        }
        if (!polyline_) {
            polyline_ = true;
            line_ = Element{Element::POLYLINE, {}, false, {}, 0, 0, 0, 0};
            first_ = a;
            cut_ = false;
        }
        if (cut_ || line_.pieces.empty() || a.x != line_.pieces.back().back().x ||
            a.y != line_.pieces.back().back().y)
            line_.pieces.push_back({a});
        line_.pieces.back().push_back(b);
        cut_ = false;
    }

    void close_polyline() {
        if (!polyline_) return;
        polyline_ = false;
        const std::vector<Point>& only = line_.pieces.front();
        // Lines of no length: a point, drawn as a dot.
        if (line_.pieces.size() == 1 && std::all_of(only.begin(), only.end(), [&](Point p) {
                return p.x == first_.x && p.y == first_.y;
            })) {
            out_.push_back({Element::DOT, {{first_}}, false, first_, 0, 0, 0, 0});
            return;
        }
        line_.closed = line_.pieces.size() == 1 && only.size() > 2 && only.back().x == first_.x &&
                       only.back().y == first_.y;
        out_.push_back(std::move(line_));
    }

    void dot(Point p) {
        close_polyline();
        if (p.x < near_.left || p.x > near_.right || p.y < near_.top || p.y > near_.bottom) return;
        out_.push_back({Element::DOT, {{p}}, false, p, 0, 0, 0, 0});
    }

    void curve(const Shape& s, double from, double to, Element::Kind kind) {
        close_polyline();
        const Point c = f_.to_picture(s.a);
        const double rx = f_.kx * s.b.x, ry = f_.ky * s.b.y;
        if (!(rx > 0 && ry > 0) || !near_.meets(c.x - rx, c.y - ry, c.x + rx, c.y + ry)) return;
        // Within the room round the picture a renderer draws the curve
        // itself; beyond it, its visible part as a polyline.
        if (room_.left <= c.x - rx && c.x + rx <= room_.right && room_.top <= c.y - ry &&
            c.y + ry <= room_.bottom) {
            out_.push_back({kind, {}, false, c, rx, ry, from, to});
            return;
        }
        Element e{Element::POLYLINE, {}, false, {}, 0, 0, 0, 0};
        FarCurve far(s, f_, near_);
        if (kind == Element::ELLIPSE) {
            far.walk(-std::numbers::pi, std::numbers::pi, e.pieces);
        } else {
            const double d0 = far.offset(from);
            double d1 = d0 + (to - from);
            // The sweep runs from d0 for (to - from); split it where it
            // passes the far side, so that each part stays within one turn.
            far.walk(d0, std::min(d1, std::numbers::pi), e.pieces);
            if (d1 > std::numbers::pi) far.walk(-std::numbers::pi, d1 - TWO_PI, e.pieces);
        }
        if (!e.pieces.empty()) out_.push_back(std::move(e));
    }

    const Frame& f_;
    Rect near_, room_;
    std::vector<Element> out_;
    bool polyline_ = false, cut_ = false;
    Element line_;
    Point first_;
};

}  // namespace

std::vector<Element> picture_elements(const std::vector<Shape>& shapes, const Frame& frame,
                                      double reach) {
    Builder b(frame, reach);
    for (const Shape& s : shapes) b.add(s);
    return b.done();
}

}  // namespace figtool
