/*
 * Builds a whole SVG or EPS document by appending to a string, with the elements in their given
 * order, so later ones paint over earlier ones. svg_text puts the line's colour, width and round
 * ends on one group, from which the outlines inherit them; eps_text sets them once in the graphics
 * state, after a prolog of short operators. Both write coordinates through append_number and take
 * the size of dots from dot_radius. Arcs part ways: SVG gets end points, EPS gets angles in
 * degrees.
 */
#include "vector_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "picture.h"
#include "picture_text.h"

namespace figtool {

namespace {

void number(std::string& out, double v) { append_number(out, v); }

void point(std::string& out, Point p, char between) {
    number(out, p.x);
    out += between;
    number(out, p.y);
}

std::string hex_colour(const Colour& c) {
    const auto byte = [](double v) {
        // Clamped first, so that a channel never needs more than two hex digits and the text fits
        // its eight bytes with the final null. 0.5 gives 127.5, rounded to 128, or 80.
        return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return text.data();
}

// A run of four sides along the axes, turning at each corner, that ends
// where it began.
bool is_rectangle(const std::vector<Point>& p) {
    // The comparisons are exact: a run that misses its start by a rounding error is drawn as a
    // polygon or polyline instead.
    if (p.size() != 5 || p[4].x != p[0].x || p[4].y != p[0].y) return false;
    std::array<bool, 4> across{};
    for (size_t i = 0; i < 4; ++i) {
        // A side of no length is neither flat nor upright, so a run with a repeated corner is
        // turned down.
        const bool flat = p[i].y == p[i + 1].y && p[i].x != p[i + 1].x;
        const bool upright = p[i].x == p[i + 1].x && p[i].y != p[i + 1].y;
        if (!flat && !upright) return false;
        across[i] = flat;
        // Sides must alternate, which rules out a run that doubles back along one axis. (0,0)
        // (4,0) (4,3) (0,3) (0,0) gives flat, upright, flat, upright and passes.
        if (i > 0 && across[i] == across[i - 1]) return false;
    }
    return true;
}

// The point of the curve at a world angle, in the picture (y down).
Point on_curve(const Element& e, double angle) {
    // The sine is subtracted because y grows downwards: a quarter turn gives centre.y - ry, the
    // top of the ellipse.
    return {e.centre.x + e.rx * std::cos(angle), e.centre.y - e.ry * std::sin(angle)};
}

void svg_polyline(std::string& out, const Element& e) {
    // A single run gets the plainest element that can hold it, tried from line through rectangle
    // to polygon or polyline.
    if (e.pieces.size() == 1) {
        const std::vector<Point>& p = e.pieces[0];
        if (p.size() == 2) {
            out += "<line x1=\"";
            number(out, p[0].x);
            out += "\" y1=\"";
            number(out, p[0].y);
            out += "\" x2=\"";
            number(out, p[1].x);
            out += "\" y2=\"";
            number(out, p[1].y);
            out += "\"/>\n";
            return;
        }
        if (is_rectangle(p)) {
            // Three corners are enough, since the first and third are the ends of a diagonal. The
            // minimum and maximum are needed because the run may start at any corner and go either
            // way round, while SVG wants the top left corner and positive sizes.
            const double l = std::min({p[0].x, p[1].x, p[2].x}),
                         t = std::min({p[0].y, p[1].y, p[2].y});
            const double r = std::max({p[0].x, p[1].x, p[2].x}),
                         b = std::max({p[0].y, p[1].y, p[2].y});
            out += "<rect x=\"";
            number(out, l);
            out += "\" y=\"";
            number(out, t);
            out += "\" width=\"";
            number(out, r - l);
            out += "\" height=\"";
            number(out, b - t);
            out += "\"/>\n";
            return;
        }
        out += e.closed ? "<polygon points=\"" : "<polyline points=\"";
        // A polygon closes itself, so the last point of a closed run, counted on to repeat the
        // first, is left out.
        const size_t n = e.closed ? p.size() - 1 : p.size();
        for (size_t i = 0; i < n; ++i) {
            if (i > 0) out += ' ';
            point(out, p[i], ',');
        }
        out += "\"/>\n";
        return;
    }
    // A line cut into pieces by the picture's edge: still one element.
    out += "<path d=\"";
    for (const std::vector<Point>& run : e.pieces) {
        for (size_t i = 0; i < run.size(); ++i) {
            // Each run starts with its own M, which lifts the pen over the gap. The address tells
            // the first run from the others, as only that one needs no space before it.
            out += i == 0 ? (&run == &e.pieces.front() ? "M" : " M") : " L";
            point(out, run[i], ' ');
        }
    }
    out += "\"/>\n";
}

// Appends to a path whose current point is the arc's start. The first flag picks the longer way
// round when the sweep is over half a turn; without it, an arc of 270 degrees would come out as
// one of 90 between the same ends.
void svg_arc_to(std::string& out, const Element& e, double sweep, Point to) {
    out += " A";
    number(out, e.rx);
    out += ' ';
    number(out, e.ry);
    // Counter-clockwise as seen: the negative-angle direction of SVG.
    out += sweep > std::numbers::pi ? " 0 1 0 " : " 0 0 0 ";
    point(out, to, ' ');
}

void svg_element(std::string& out, const Element& e, const Style& style, const std::string& ink) {
    switch (e.kind) {
        case Element::POLYLINE:
            svg_polyline(out, e);
            return;
        case Element::DOT:
            out += "<circle cx=\"";
            number(out, e.pieces[0][0].x);
            out += "\" cy=\"";
            number(out, e.pieces[0][0].y);
            out += "\" r=\"";
            number(out, dot_radius(style));
            out += "\" fill=\"" + ink + "\" stroke=\"none\"/>\n";
            return;
        case Element::ELLIPSE:
            // Equal radii are compared exactly, and the same test below must choose the matching
            // attributes.
            if (e.rx == e.ry) {
                out += "<circle cx=\"";
            } else {
                out += "<ellipse cx=\"";
            }
            number(out, e.centre.x);
            out += "\" cy=\"";
            number(out, e.centre.y);
            if (e.rx == e.ry) {
                out += "\" r=\"";
                number(out, e.rx);
            } else {
                out += "\" rx=\"";
                number(out, e.rx);
                out += "\" ry=\"";
                number(out, e.ry);
            }
            out += "\"/>\n";
            return;
        case Element::ARC: {
            out += "<path d=\"M";
            point(out, on_curve(e, e.from), ' ');
            const double sweep = e.to - e.from;
            // One arc command cannot turn a whole turn: halves then.
            if (sweep >= 2 * std::numbers::pi - 1e-9) {
                // A whole turn ends where it starts, and SVG draws nothing for an arc between
                // equal points. Going by way of the opposite point gives two arcs with distinct
                // ends.
                svg_arc_to(out, e, sweep / 2, on_curve(e, e.from + sweep / 2));
                svg_arc_to(out, e, sweep / 2, on_curve(e, e.to));
            } else {
                svg_arc_to(out, e, sweep, on_curve(e, e.to));
            }
            out += "\"/>\n";
            return;
        }
    }
}

void opacity(std::string& out, const char* attribute, double alpha) {
    // Full opacity is SVG's default, so the attribute is left out.
    if (alpha >= 1.0) return;
    out += ' ';
    out += attribute;
    out += "=\"";
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%.3g", alpha);
    out += text.data();
    out += '"';
}

}  // namespace

void svg_text(std::string& out, const std::vector<Element>& elements, const Frame& frame,
              const Style& style, std::string_view title) {
    out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "width=\"";
    out += std::to_string(frame.width) + "px\" height=\"" + std::to_string(frame.height) +
           "px\" viewBox=\"0 0 " + std::to_string(frame.width) + " " +
           std::to_string(frame.height) + "\">\n";
    // The title is the only free text in the document, so it alone goes through xml_text.
    if (!title.empty()) out += "<title>" + xml_text(title) + "</title>\n";
    if (style.background && style.background->a > 0) {
        out += "<rect width=\"100%\" height=\"100%\" fill=\"" + hex_colour(*style.background) + '"';
        opacity(out, "fill-opacity", style.background->a);
        out += "/>\n";
    }
    const std::string ink = hex_colour(style.line);
    out += "<g fill=\"none\" stroke=\"" + ink + '"';
    opacity(out, "stroke-opacity", style.line.a);
    out += " stroke-width=\"";
    number(out, style.line_width);
    out += "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    for (const Element& e : elements) svg_element(out, e, style, ink);
    out += "</g>\n</svg>\n";
}

namespace {

// EPS has no transparency: a translucent colour is mixed with what lies
// under it, the background or, where there is none, the white page.
Colour mixed(const Colour& c, const Colour& under) {
    // Black at 0.5 over white gives 0.5 in each channel. The result is opaque and can serve as the
    // colour under another mix.
    const auto mix = [&](double top, double bottom) { return c.a * top + (1.0 - c.a) * bottom; };
    return {mix(c.r, under.r), mix(c.g, under.g), mix(c.b, under.b), 1.0};
}

}  // namespace

namespace {

void eps_colour(std::string& out, const Colour& c) {
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "%.3g %.3g %.3g setrgbcolor\n", c.r, c.g, c.b);
    out += text.data();
}

void eps_point(std::string& out, Point p, const char* op) {
    point(out, p, ' ');
    out += op;
}

// "from to rx ry cx cy": the operands of the prolog's curve operators, the
// world's angles in degrees (y grows down here: the world's angle a is -a).
void eps_curve(std::string& out, const Element& e, double from, double to) {
    const auto degrees = [](double a) { return -a * 180.0 / std::numbers::pi; };
    // A whole turn from 0 leaves the angles out, because the prolog's e puts 0 and -360 under the
    // other operands itself.
    if (from != 0.0 || to != 2 * std::numbers::pi) {
        number(out, degrees(from));
        out += ' ';
        number(out, degrees(to));
        out += ' ';
    }
    number(out, e.rx);
    out += ' ';
    number(out, e.ry);
    out += ' ';
    point(out, e.centre, ' ');
}

// Short names for what every element does. c draws the arc of a unit
// circle under a scale and puts the matrix back, so that the stroke's
// width stays even.
constexpr const char* EPS_PROLOG =
    "/m /moveto load def /l /lineto load def /s /stroke load def /n /newpath load def\n"
    "/c { newpath matrix currentmatrix 7 1 roll translate scale 0 0 1 5 -2 roll arcn "
    "setmatrix } bind def\n"
    "/a { c stroke } bind def\n"
    "/e { 0 -360 6 2 roll c closepath stroke } bind def\n"
    "/d { newpath 0 360 arc fill } bind def\n";

}  // namespace

void eps_text(std::string& out, const std::vector<Element>& elements, const Frame& frame,
              const Style& style, std::string_view title) {
    const std::string w = std::to_string(frame.width), h = std::to_string(frame.height);
    out += "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " + w + " " + h +
           "\n%%HiResBoundingBox: 0 0 " + w + " " + h + "\n";
    if (!title.empty()) out += "%%Title: " + comment_text(title) + "\n";
    out += "%%Creator: figtool\n%%LanguageLevel: 2\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n";
    out += "save\n";
    // The prolog's c finds from, to, rx, ry, cx, cy on the stack and rolls the saved matrix
    // beneath them. translate and scale use up the last four, and the angles are then rolled above
    // 0 0 1 for arcn. arcn runs towards smaller angles, which suits the negated degrees: a world
    // arc from 0 to 90 goes from 0 to -90.
    out += EPS_PROLOG;
    const Colour page{1.0, 1.0, 1.0, 1.0};
    const Colour background = style.background.value_or(page);
    // What the line is mixed with must be the colour really painted, so a translucent background
    // is first mixed with the page.
    const Colour under = background.a > 0 ? mixed(background, page) : page;
    if (background.a > 0) {
        eps_colour(out, under);
        out += "0 0 " + w + " " + h + " rectfill\n";
    }
    // Moves the origin to the top left and turns y down, so that a picture's point (x, y) lands at
    // height h - y and the elements' coordinates can be written unchanged.
    out += "0 " + h + " translate 1 -1 scale\n";
    eps_colour(out, mixed(style.line, under));
    number(out, style.line_width);
    out += " setlinewidth 1 setlinecap 1 setlinejoin\n";
    // A fully transparent line would have been mixed into exactly the colour under it, so its
    // elements are left out.
    if (style.line.a > 0) {
        for (const Element& e : elements) {
            switch (e.kind) {
                case Element::POLYLINE:
                    // One n and one s enclose all the runs, each opened by its own m, so a line
                    // cut into pieces is still stroked once.
                    out += 'n';
                    for (const std::vector<Point>& run : e.pieces)
                        for (size_t i = 0; i < run.size(); ++i) {
                            out += ' ';
                            eps_point(out, run[i], i == 0 ? " m" : " l");
                        }
                    out += " s\n";
                    break;
                case Element::DOT:
                    point(out, e.pieces[0][0], ' ');
                    out += ' ';
                    number(out, dot_radius(style));
                    out += " d\n";
                    break;
                case Element::ELLIPSE:
                    // These exact values are what make eps_curve write just the four operands e
                    // expects.
                    eps_curve(out, e, 0.0, 2 * std::numbers::pi);
                    out += " e\n";
                    break;
                case Element::ARC:
                    eps_curve(out, e, e.from, e.to);
                    out += " a\n";
                    break;
            }
        }
    }
    // restore undoes the save before the prolog, dropping the flipped axes, colours and short
    // names before the page is shown.
    out += "restore\nshowpage\n%%EOF\n";
}

}  // namespace figtool
