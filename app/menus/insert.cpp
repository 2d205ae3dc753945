// INSERT: lines, rectangles, arcs, circles and ellipses picked with the left
// button, drawn at once and appended to the figure.
#include <array>
#include <cmath>

#include "device.h"
#include "editor.h"
#include "element_view.h"
#include "insert_preview.h"
#include "session.h"

namespace {

constexpr int16_t BORDER_ONLY = 2;

constexpr const char* LINE_PROMPT =
    "INSERT LINE:      Press and release Left Button for each line segment.";
constexpr const char* RECTANGLE_PROMPT =
    "INSERT RECTANGLE:      Press and release Left Button for rectangle.";
constexpr const char* ARC_CENTRE_PROMPT =
    "INSERT ARC:      Press Left Button for center and for radius.";
constexpr const char* ARC_START_PROMPT = "INSERT ARC:      Press for start angle.";
constexpr const char* ARC_STOP_PROMPT = "INSERT ARC:      Press for stop angle.";
constexpr const char* CIRCLE_PROMPT =
    "INSERT CIRCLE:      Press Left Button for center and for radius.";
constexpr const char* ELLIPSE_PROMPT =
    "INSERT ELLIPSE:      Press and release Left Button for bounding rectangle.";

struct Point {
    double x, y;
};

// Line picking, kept in the editing session between calls and commands.
LinePicks& picks = editing_session.line_picks;
int16_t& line_pending = picks.pending;
double& last_end_x = picks.last_end_x;
double& last_end_y = picks.last_end_y;
double& pick_start_x = picks.start_x;
double& pick_start_y = picks.start_y;
double& pick_end_x = picks.end_x;
double& pick_end_y = picks.end_y;

// After an element's records were appended from count_before: one the
// figure could not hold whole does not stay on the screen, and in a view at
// another scale or offset the figure window is drawn again as the records
// stand (their float rounding scaled up may move a pixel).
void show_as_stored(int16_t count_before, int records) {
    const FigureView v = current_view();
    const bool whole = detail_count - count_before == records;
    if (whole && v.scale == 1.0 && v.dx == 0.0 && v.dy == 0.0) return;
    redraw_in_last_view();
}

// Picks come back as record points (snap_pick turns them back through the
// view); what is drawn at once is where the figure window shows them.
Point shown(double x, double y) {
    const FigureView v = current_view();
    if (v.scale == 1.0 && v.dx == 0.0 && v.dy == 0.0) return {x, y};
    const WorldPoint w = v.world_of({x, y});
    return {w.x, w.y};
}

void prompt(const char* text) {
    c_clear_window(STATUS_WINDOW, TEXT);
    c_write(STATUS_WINDOW, text);
}

struct Rect {
    double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0;
};

bool pick_rectangle(Rect& r) {
    if (c_get_rectangle(MOUSE_LEFT, WORLD, &r.left, &r.right, &r.top, &r.bottom) < 1) return false;
    snap_pick(&r.left, &r.top);
    snap_pick(&r.right, &r.bottom);
    return true;
}

// The square around a circle of radius r about (cx, cy), as ellipse corners.
struct Square {
    double x1, y1, x2, y2;
};

Square square_about(double cx, double cy, double r) { return {cx - r, cy + r, cx + r, cy - r}; }

// An ellipse of record corners, where the figure window shows them.
void draw_ellipse(const Square& s) {
    const Point a = shown(s.x1, s.y1), b = shown(s.x2, s.y2);
    dev::machine().screen.ellipse(BORDER_ONLY, a.x, a.y, b.x, b.y);
}

void pen_move(Point p) {
    const Point q = shown(p.x, p.y);
    c_move(q.x, q.y, 0.0);
}

void pen_draw(Point p) {
    const Point q = shown(p.x, p.y);
    c_draw(q.x, q.y, 0.0);
}

int16_t insert_line() {
    prompt(LINE_PROMPT);
    const ShapePreview shown_while_picked(PreviewShape::segment);
    double x = 0.0, y = 0.0;
    for (int16_t first = 1;; first = 0) {
        const int16_t result = next_line_point(first, &x, &y);
        if (result == 0) break;
        const int16_t count_before = detail_count;
        if (result == 1) {
            pen_move({x, y});
            append_detail(DETAIL_MOVE, x, y);
        } else {
            pen_draw({x, y});
            append_detail(DETAIL_DRAW, x, y);
            show_as_stored(count_before, 1);
        }
    }
    show_status();
    return 1;
}

// The closed outline of a rectangle, from its top-left corner.
std::array<Point, 5> outline(const Rect& r) {
    return {{{r.left, r.top},
             {r.right, r.top},
             {r.right, r.bottom},
             {r.left, r.bottom},
             {r.left, r.top}}};
}

int16_t insert_rectangle() {
    prompt(RECTANGLE_PROMPT);
    const ShapePreview shown_while_picked(PreviewShape::rectangle);
    Rect r;
    while (pick_rectangle(r)) {
        const std::array<Point, 5> corners = outline(r);
        pen_move(corners[0]);
        for (size_t i = 1; i < corners.size(); ++i) pen_draw(corners[i]);
        const int16_t count_before = detail_count;
        append_detail(DETAIL_MOVE, corners[0].x, corners[0].y);
        for (size_t i = 1; i < corners.size(); ++i)
            append_detail(DETAIL_DRAW, corners[i].x, corners[i].y);
        show_as_stored(count_before, static_cast<int>(corners.size()));
    }
    show_status();
    return 1;
}

// A centre (press) and a point of the circumference (release) through the
// line picker; false when the pick yielded nothing.
bool pick_centre_and_radius(double& cx, double& cy, double& r) {
    double x = 0.0, y = 0.0;
    for (int16_t first = 1;; first = 0) {
        const int16_t result = next_line_point(first, &x, &y);
        if (result == 0) return false;
        if (result == 2) break;
        cx = x;
        cy = y;
    }
    r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    return true;
}

// One angle point; false when the press lay outside every graphics window.
bool pick_angle(double& x, double& y) {
    int16_t state = 0;
    if (c_get_location(0, MOUSE_LEFT, WORLD, &state, &x, &y) < 0) return false;
    snap_pick(&x, &y);
    return true;
}

bool pick_start_and_stop(ShapePreview& shown, double& sx, double& sy, double& ex, double& ey) {
    prompt(ARC_START_PROMPT);
    if (!pick_angle(sx, sy)) return false;
    shown.set_arc_start(sx, sy);
    prompt(ARC_STOP_PROMPT);
    return pick_angle(ex, ey);
}

int16_t insert_arcs() {
    for (;;) {
        prompt(ARC_CENTRE_PROMPT);
        ShapePreview shown_while_picked(PreviewShape::circle);
        double cx = 0.0, cy = 0.0, r = 0.0;
        if (!pick_centre_and_radius(cx, cy, r)) {
            c_clear_window(STATUS_WINDOW, TEXT);
            return 1;
        }
        const Square guide = square_about(cx, cy, r);
        draw_ellipse(guide);
        const int16_t count_before = detail_count;
        append_detail(DETAIL_MOVE, cx, cy);
        // A cancel takes back only the corner records that were stored.
        const int16_t count_after_move = detail_count;
        append_detail(DETAIL_ARC_CORNER1, guide.x1, guide.y1);
        append_detail(DETAIL_ARC_CORNER2, guide.x2, guide.y2);
        double sx = 0.0, sy = 0.0, ex = 0.0, ey = 0.0;
        shown_while_picked.set_arc_centre(cx, cy, r);
        if (!pick_start_and_stop(shown_while_picked, sx, sy, ex, ey)) {
            c_clear_window(STATUS_WINDOW, TEXT);
            detail_count = count_after_move;
            return 1;
        }
        dev::Raster& screen = dev::machine().screen;
        const int16_t previous = screen.set_color(0);
        draw_ellipse(guide);
        screen.set_color(previous);
        const Point c1 = shown(guide.x1, guide.y1), c2 = shown(guide.x2, guide.y2);
        const Point start = shown(sx, sy), stop = shown(ex, ey);
        screen.arc(c1.x, c1.y, c2.x, c2.y, start.x, start.y, stop.x, stop.y);
        append_detail(DETAIL_ARC_START, sx, sy);
        append_detail(DETAIL_ARC_END, ex, ey);
        show_as_stored(count_before, 5);
    }
}

int16_t insert_circles() {
    prompt(CIRCLE_PROMPT);
    const ShapePreview shown_while_picked(PreviewShape::circle);
    double cx = 0.0, cy = 0.0, r = 0.0;
    while (pick_centre_and_radius(cx, cy, r)) {
        draw_ellipse(square_about(cx, cy, r));
        const int16_t count_before = detail_count;
        append_detail(DETAIL_MOVE, cx, cy);
        append_detail(DETAIL_CIRCLE, r, 0.0);
        show_as_stored(count_before, 2);
    }
    show_status();
    return 1;
}

int16_t insert_ellipses() {
    prompt(ELLIPSE_PROMPT);
    const ShapePreview shown_while_picked(PreviewShape::ellipse);
    Rect r;
    while (pick_rectangle(r)) {
        draw_ellipse({r.left, r.top, r.right, r.bottom});
        const int16_t count_before = detail_count;
        append_detail(DETAIL_ELLIPSE_CORNER1, r.left, r.top);
        append_detail(DETAIL_ELLIPSE_CORNER2, r.right, r.bottom);
        show_as_stored(count_before, 2);
    }
    show_status();
    return 1;
}

int16_t insert_element(int16_t code) {
    c_set_twindow(DROP_DOWN_WINDOW, 0, 1);
    switch (code) {
        case 801:
            return insert_line();
        case 802:
            return insert_rectangle();
        case 803:
            return insert_arcs();
        case 804:
            return insert_circles();
        default:
            return insert_ellipses();
    }
}

}  // namespace

int16_t insert_command() {
    const int16_t code = c_menu(insert_menu);
    c_set_tposition(STATUS_WINDOW, 1, 1);
    if (code == 0) return 1;
    if (code >= 801 && code <= 805) return insert_element(code);
    if (code >= 806 && code <= 808) {
        show_status();
        return 1;
    }
    c_error_format("Unknown choice %d", code);
    return 1;
}

int16_t next_line_point(int16_t first, double* x, double* y) {
    if (line_pending == 1) {
        line_pending = 0;
        last_end_x = pick_end_x;
        last_end_y = pick_end_y;
        *x = last_end_x;
        *y = last_end_y;
        return 2;
    }
    if (c_get_ends(MOUSE_LEFT, WORLD, &pick_start_x, &pick_start_y, &pick_end_x, &pick_end_y) < 1)
        return 0;
    snap_pick(&pick_start_x, &pick_start_y);
    snap_pick(&pick_end_x, &pick_end_y);
    if (first == 0 && pick_start_x == last_end_x && pick_start_y == last_end_y) {
        last_end_x = pick_end_x;
        last_end_y = pick_end_y;
        *x = last_end_x;
        *y = last_end_y;
        return 2;
    }
    line_pending = 1;
    *x = pick_start_x;
    *y = pick_start_y;
    return 1;
}
