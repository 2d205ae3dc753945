// The editor's drawing walk, producing shapes instead of pixels.
#include "drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "figure_walk.h"

namespace figtool {

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;

double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// The shape the device's ellipse draws in the rectangle of two corners: the
// ellipse, or the line or point a flat rectangle gives.
void add_ellipse(std::vector<Shape>& out, Point c1, Point c2) {
    const Point centre{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2};
    const Point radii{std::abs(c2.x - c1.x) / 2, std::abs(c2.y - c1.y) / 2};
    if (radii.x > 0 && radii.y > 0)
        out.push_back({Shape::ELLIPSE, centre, radii});
    else if (radii.x > 0 || radii.y > 0)
        out.push_back({Shape::SEGMENT, c1, c2});
    else
        out.push_back({Shape::DOT, centre, centre});
}

using enum figwalk::ArcPoint;

// The device's arc: counter-clockwise from the ray through the start point
// to the ray through the end point; nothing for a flat rectangle or a point
// at the centre; on one ray, only the ellipse's point on it.
void add_arc(std::vector<Shape>& out, const figwalk::ArcPoints& arc) {
    const Point c1 = arc[CORNER1], c2 = arc[CORNER2];
    const Point centre{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2};
    const Point radii{std::abs(c2.x - c1.x) / 2, std::abs(c2.y - c1.y) / 2};
    if (!(radii.x > 0 && radii.y > 0)) return;
    const Point s{arc[START].x - centre.x, arc[START].y - centre.y};
    const Point e{arc[END].x - centre.x, arc[END].y - centre.y};
    const double s_length = std::hypot(s.x, s.y), e_length = std::hypot(e.x, e.y);
    // At the centre, as the raster judges it (a billionth of a pixel of the
    // editor's window), whatever the radius.
    constexpr double AT_CENTRE = 1e-12;
    if (s_length < AT_CENTRE || e_length < AT_CENTRE) return;
    const double from = std::atan2(s.y / radii.y, s.x / radii.x);
    const bool one_ray =
        std::abs(cross(s, e)) <= 1e-12 * s_length * e_length && s.x * e.x + s.y * e.y > 0;
    if (one_ray) {
        const Point p{centre.x + radii.x * std::cos(from), centre.y + radii.y * std::sin(from)};
        out.push_back({Shape::DOT, p, p});
        return;
    }
    double to = std::atan2(e.y / radii.y, e.x / radii.x);
    if (to <= from) to += TWO_PI;
    out.push_back({Shape::ARC, centre, radii, from, to});
}

bool is_finite(const FIG_DETAIL& d) { return std::isfinite(d.x) && std::isfinite(d.y); }

}  // namespace

Placement as_stored(const FIG_HEADER& header) { return {1.0, header.origin_x, header.origin_y}; }

Placement as_displayed(const FIG_HEADER& header) { return {header.scale, 0.0, 0.0}; }

const char* type_name(int16_t type) {
    static constexpr std::array<const char*, 11> names{
        "empty",          "none",        "move",      "draw",    "circle",
        "arc-corner1",    "arc-corner2", "arc-start", "arc-end", "ellipse-corner1",
        "ellipse-corner2"};
    if (!is_known_type(type)) return nullptr;
    return names[static_cast<size_t>(type + 1)];
}

std::vector<FIG_DETAIL> drawable_elements(const Figure& figure, std::vector<LeftOut>& left_out) {
    std::vector<FIG_DETAIL> elements = figure.elements;
    for (size_t i = 0; i < elements.size(); ++i) {
        FIG_DETAIL& d = elements[i];
        if (d.type == DETAIL_EMPTY || d.type == 0) continue;
        LeftOut::Why why;
        if (!is_known_type(d.type))
            why = LeftOut::UNKNOWN_TYPE;
        else if (!is_finite(d))
            why = LeftOut::NOT_FINITE;
        else
            continue;
        left_out.push_back({static_cast<int>(i), d.type, why});
        d.type = 0;
    }
    return elements;
}

namespace {

// The walk's shapes as figtool draws them. With the construction, every arc
// call of the screen (its dots included); without, the finished arcs only.
struct ShapesSink {
    std::vector<Shape>& out;
    bool construction;
    Point pen;

    bool drawing = false;  // the last record drew a line

    void move(Point p) {
        pen = p;
        drawing = false;
    }
    void draw(Point p) {
        out.push_back({Shape::SEGMENT, pen, p, 0.0, 0.0, drawing});
        pen = p;
        drawing = true;
    }
    void ellipse(Point c1, Point c2) {
        add_ellipse(out, c1, c2);
        drawing = false;
    }
    void arc(const figwalk::ArcPoints& a, int16_t type) {
        if (construction || type == DETAIL_ARC_END) add_arc(out, a);
        drawing = false;
    }
    void unknown(int, int16_t) {}
};

}  // namespace

std::vector<Shape> figure_shapes(const FIG_HEADER& header, const std::vector<FIG_DETAIL>& elements,
                                 Placement placement, Construction construction) {
    const figwalk::Transform t{header.origin_x,    header.origin_y, placement.offset_x,
                               placement.offset_y, placement.scale, placement.scale};
    std::vector<Shape> out;
    // Each figure is drawn as by a freshly started editor, right after its
    // origin mark.
    ShapesSink sink{out, construction == Construction::SCREEN,
                    figwalk::pen_after_origin_mark(header.origin_x, header.origin_y), false};
    figwalk::Carried carried;
    figwalk::walk_details(elements.data(), static_cast<int>(elements.size()), t, carried, sink);
    return out;
}

namespace {

void include(Box& box, Point p) {
    if (box.empty) {
        box = {p.x, p.y, p.x, p.y, false};
        return;
    }
    box.left = std::min(box.left, p.x);
    box.right = std::max(box.right, p.x);
    box.bottom = std::min(box.bottom, p.y);
    box.top = std::max(box.top, p.y);
}

Point on_ellipse(const Shape& s, double angle) {
    return {s.a.x + s.b.x * std::cos(angle), s.a.y + s.b.y * std::sin(angle)};
}

}  // namespace

Box shapes_box(const std::vector<Shape>& shapes) {
    Box box;
    for (const Shape& s : shapes) {
        switch (s.kind) {
            case Shape::SEGMENT:
                include(box, s.a);
                include(box, s.b);
                break;
            case Shape::DOT:
                include(box, s.a);
                break;
            case Shape::ELLIPSE:
                include(box, {s.a.x - s.b.x, s.a.y - s.b.y});
                include(box, {s.a.x + s.b.x, s.a.y + s.b.y});
                break;
            case Shape::ARC: {
                include(box, on_ellipse(s, s.from));
                include(box, on_ellipse(s, s.to));
                // The ends of the axes that the sweep passes.
                const double quarter = std::numbers::pi / 2;
                for (double a = std::ceil(s.from / quarter) * quarter; a < s.to; a += quarter)
                    include(box, on_ellipse(s, a));
                break;
            }
        }
    }
    return box;
}

}  // namespace figtool
