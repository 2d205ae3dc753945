// Drawing the figure: its elements through one scale-and-offset transform
// about the figure's origin, and the origin mark.
#include <array>

#include "device.h"
#include "editor.h"
#include "session.h"

namespace {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

// Kept from one drawing to the next: the centre of a following circle and
// the first corner of a following ellipse.
Point move_point;
Point ellipse_corner;

constexpr double MARK_HALF = 0.025;
constexpr int16_t BORDER_ONLY = 2;

enum ArcPoint { CORNER1, CORNER2, START, END };

struct Transform {
    double origin_x, origin_y, offset_x, offset_y, scale_x, scale_y;
    Point operator()(const FIG_DETAIL& d) const {
        return {(d.x - origin_x) * scale_x + offset_x, (d.y - origin_y) * scale_y + offset_y};
    }
};

void draw_arc(const std::array<Point, 4>& arc) {
    dev::machine().screen.arc(arc[CORNER1].x, arc[CORNER1].y, arc[CORNER2].x, arc[CORNER2].y,
                              arc[START].x, arc[START].y, arc[END].x, arc[END].y);
}

// An arc element sets its own point and every later one of the arc.
void set_arc_points(std::array<Point, 4>& arc, int first, Point p) {
    for (int i = first; i <= END; ++i) arc[i] = p;
    draw_arc(arc);
}

void draw_circle(const FIG_DETAIL& d, const Transform& t) {
    const double rx = t.scale_x * d.x;
    const double ry = t.scale_y * d.x;
    dev::machine().screen.ellipse(BORDER_ONLY, move_point.x - rx, move_point.y + ry,
                                  move_point.x + rx, move_point.y - ry);
}

// Records of types the editor does not know, reported once per drawing:
// a damaged figure of many of them would otherwise ask for a key for each.
class UnknownTypes {
public:
    void note(int16_t type) {
        if (count_ == 0) first_ = type;
        ++count_;
    }
    void report() const {
        if (count_ == 0) return;
        if (count_ == 1)
            c_error_format("Unknown FIG_DETAIL type %d", first_);
        else
            c_error_format("Unknown FIG_DETAIL type %d: %d records of unknown types", first_,
                           count_);
        // The error window leaves the viewport on the whole screen; what is
        // drawn next belongs in the figure window.
        c_restore_gstate();
    }

private:
    int16_t first_ = 0;
    int count_ = 0;
};

void draw_one(const FIG_DETAIL& d, const Transform& t, std::array<Point, 4>& arc,
              UnknownTypes& unknown) {
    switch (d.type) {
        case DETAIL_EMPTY:
        case 0:
            return;
        case DETAIL_MOVE:
            move_point = t(d);
            c_move(move_point.x, move_point.y, 0.0);
            return;
        case DETAIL_DRAW: {
            const Point p = t(d);
            c_draw(p.x, p.y, 0.0);
            return;
        }
        case DETAIL_CIRCLE:
            draw_circle(d, t);
            return;
        case DETAIL_ARC_CORNER1:
            set_arc_points(arc, CORNER1, t(d));
            return;
        case DETAIL_ARC_CORNER2:
            set_arc_points(arc, CORNER2, t(d));
            return;
        case DETAIL_ARC_START:
            set_arc_points(arc, START, t(d));
            return;
        case DETAIL_ARC_END:
            set_arc_points(arc, END, t(d));
            return;
        case DETAIL_ELLIPSE_CORNER1:
            ellipse_corner = t(d);
            return;
        case DETAIL_ELLIPSE_CORNER2: {
            const Point p = t(d);
            dev::machine().screen.ellipse(BORDER_ONLY, ellipse_corner.x, ellipse_corner.y, p.x,
                                          p.y);
            return;
        }
        default:
            unknown.note(d.type);
            return;
    }
}

// The figure window alone; the rest of the screen stays as it is. The
// viewport goes back on the figure window first: the error window or a
// picker may have left it on the whole screen.
void draw_figure_window(double scale, double offset_x, double offset_y) {
    c_restore_gstate();
    c_clear_window(1, GRAPHICS);
    draw_origin_mark(1);
    draw_snap_grid();
    draw_details(detail_array, detail_count, offset_x, offset_y, scale, scale);
    draw_selection();
}

}  // namespace

void draw_details(const FIG_DETAIL* records, int16_t n, double offset_x, double offset_y,
                  double scale_x, double scale_y) {
    const Transform t{
        current_figure.origin_x, current_figure.origin_y, offset_x, offset_y, scale_x, scale_y};
    std::array<Point, 4> arc{};  // points of an arc not yet given are zero
    UnknownTypes unknown;
    for (int16_t i = 0; i < n; ++i) draw_one(records[i], t, arc, unknown);
    unknown.report();
}

void draw_origin_mark(int16_t colour) {
    dev::Raster& screen = dev::machine().screen;
    const int16_t previous = screen.set_color(colour);
    const double ox = current_figure.origin_x;
    const double oy = current_figure.origin_y;
    c_move(ox - MARK_HALF, oy, 0.0);
    c_draw(ox + MARK_HALF, oy, 0.0);
    c_move(ox, oy - MARK_HALF, 0.0);
    c_draw(ox, oy + MARK_HALF, 0.0);
    screen.set_color(previous);
}

void redraw_figure(double scale, double offset_x, double offset_y) {
    editing_session.last_view = {scale, offset_x - current_figure.origin_x,
                                 offset_y - current_figure.origin_y};
    c_clear_window(STATUS_WINDOW, TEXT);
    c_write(STATUS_WINDOW, "Redrawing figure.");
    draw_figure_window(scale, offset_x, offset_y);
    c_clear_window(STATUS_WINDOW, TEXT);
    show_title();
    show_status();
}

void redraw_in_last_view() {
    draw_figure_window(editing_session.last_view.scale,
                       current_figure.origin_x + editing_session.last_view.dx,
                       current_figure.origin_y + editing_session.last_view.dy);
}

void last_figure_view(double* scale, double* dx, double* dy) {
    const LastView& view = editing_session.last_view;
    *scale = view.scale;
    *dx = view.dx;
    *dy = view.dy;
}

void reset_drawing_state() {
    move_point = Point{};
    ellipse_corner = Point{};
}
