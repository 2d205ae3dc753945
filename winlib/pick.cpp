// Pointer picking in graphics windows: a point, the two ends of a line and
// a rectangle, with a cross-hair and a corner mark as feedback. The marks
// are drawn in pick_color over saved pixels and put back, never inverted.

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <utility>

#include "device.h"
#include "winlib.h"

namespace {

dev::Raster& screen() { return dev::machine().screen; }

struct Point {
    int16_t x, y;
    bool operator==(const Point&) const = default;
};

// ---- finding the window and converting ---------------------------------------

bool contains(const GWINDOW& gw, Point p) {
    return p.x >= gw.dev_left && p.x <= gw.dev_right && p.y >= gw.dev_top && p.y <= gw.dev_bottom;
}

// The highest-numbered active window among 1 to 15 holding every point.
int16_t window_holding(std::initializer_list<Point> points) {
    for (int16_t w = NUM_WINDOWS - 1; w >= 1; --w) {
        const GWINDOW& gw = gwindows[w];
        if (gw.state < GWINDOW_2D) continue;
        if (std::all_of(points.begin(), points.end(), [&gw](Point p) { return contains(gw, p); }))
            return w;
    }
    return -1;
}

bool is_system(int16_t system) { return system == NORMALIZED || system == WORLD; }

void convert(int16_t window, int16_t system, Point p, double* x, double* y) {
    if (system == WORLD)
        c_device_to_world(window, p.x, p.y, x, y);
    else
        c_device_to_normalized(window, p.x, p.y, x, y);
}

// Finds the window for the points and converts them into outs (x, y pairs
// in the order of the points); -1 with no window, -2 with an unknown system.
int16_t pick_result(const char* name, int16_t system, std::initializer_list<Point> points,
                    std::initializer_list<std::pair<double*, double*>> outs) {
    const int16_t window = window_holding(points);
    if (window < 0) return -1;
    if (!is_system(system)) {
        c_error_format("%s: illegal value for argument SYSTEM - %d.", name, system);
        return -2;
    }
    auto out = outs.begin();
    for (Point p : points) {
        convert(window, system, p, out->first, out->second);
        ++out;
    }
    return window;
}

// ---- drawing state ---------------------------------------------------------------

void viewport_on_screen() {
    screen().set_viewport(0, 0, static_cast<int16_t>(screen_width - 1),
                          static_cast<int16_t>(screen_height - 1));
    screen().set_color(pick_color);
}

bool buffers_ready(int slot) { return row_save[slot] != nullptr && column_save[slot] != nullptr; }

// A strip of one pixel row or column, both ends inclusive, saved into a
// buffer and put back at its own first pixel.
struct Strip {
    int16_t x1, y1, x2, y2;
};

void save_strip(const Strip& s, uint8_t* buffer) {
    screen().get_image(s.x1, s.y1, s.x2, s.y2, buffer);
}

void restore_strip(const Strip& s, const uint8_t* buffer) {
    screen().put_image(s.x1, s.y1, buffer, dev::PUT_REPLACE);
}

void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    screen().move_to(x1, y1);
    screen().line_to(x2, y2);
}

// Where the marks show a pointer point: at the pixel its pick lands on,
// kept on the screen.
Point shown_at(Point p) {
    if (pick_snap == nullptr) return p;
    Point q = p;
    pick_snap(&q.x, &q.y);
    q.x = std::clamp<int16_t>(q.x, 0, static_cast<int16_t>(screen_width - 1));
    q.y = std::clamp<int16_t>(q.y, 0, static_cast<int16_t>(screen_height - 1));
    return q;
}

// ---- the cross-hair ----------------------------------------------------------------

// Two full-screen lines through P; a coordinate of 0 is drawn at 1.
struct CrossHair {
    Strip row, column;
};

CrossHair cross_hair_at(Point p) {
    const int16_t cx = p.x == 0 ? int16_t{1} : p.x;
    const int16_t cy = p.y == 0 ? int16_t{1} : p.y;
    return {{0, cy, static_cast<int16_t>(screen_width - 1), cy},
            {cx, 0, cx, static_cast<int16_t>(screen_height - 1)}};
}

void draw_cross_hair(const CrossHair& c) {
    if (!buffers_ready(0)) return;
    save_strip(c.row, row_save[0]);
    save_strip(c.column, column_save[0]);
    draw_line(c.row.x1, c.row.y1, c.row.x2, c.row.y2);
    draw_line(c.column.x1, c.column.y1, c.column.x2, c.column.y2);
}

void remove_cross_hair(const CrossHair& c) {
    if (!buffers_ready(0)) return;
    restore_strip(c.row, row_save[0]);
    restore_strip(c.column, column_save[0]);
}

// ---- the corner mark ---------------------------------------------------------------

// An L at the pointer Q whose arms (at most 16 and 11 pixels) point back
// toward the press point P.
struct CornerMark {
    Point corner;
    int16_t far_x, far_y;  // the arms' far ends: (far_x, corner.y) and (corner.x, far_y)
    Strip row, column;     // the pixels the arms cover, in increasing order
};

CornerMark corner_mark_at(Point q, Point p) {
    int16_t hx_lo = q.x >= p.x ? std::max<int16_t>(q.x - 15, p.x) : q.x;
    const int16_t hx_hi = q.x >= p.x ? q.x : std::min<int16_t>(q.x + 15, p.x);
    if (hx_lo == 0) hx_lo = 1;
    int16_t vy_lo = q.y >= p.y ? std::max<int16_t>(q.y - 10, p.y) : q.y;
    const int16_t vy_hi = q.y >= p.y ? q.y : std::min<int16_t>(q.y + 10, p.y);
    if (vy_lo == 0) vy_lo = 1;

    CornerMark m{};
    m.corner = {q.x >= p.x ? hx_hi : hx_lo, q.y >= p.y ? vy_hi : vy_lo};
    m.far_x = q.x >= p.x ? hx_lo : hx_hi;
    m.far_y = q.y >= p.y ? vy_lo : vy_hi;
    // At the left column or top row the "0 taken as 1" can leave an arm
    // reversed (1 to 0); the strips cover both orders so nothing is lost.
    m.row = {std::min(hx_lo, hx_hi), m.corner.y, std::max(hx_lo, hx_hi), m.corner.y};
    m.column = {m.corner.x, std::min(vy_lo, vy_hi), m.corner.x, std::max(vy_lo, vy_hi)};
    return m;
}

void draw_corner_mark(const CornerMark& m) {
    if (!buffers_ready(1)) return;
    save_strip(m.row, row_save[1]);
    save_strip(m.column, column_save[1]);
    dev::Raster& s = screen();
    s.move_to(m.far_x, m.corner.y);
    s.line_to(m.corner.x, m.corner.y);
    s.line_to(m.corner.x, m.far_y);
    s.line_to(m.corner.x, m.corner.y);
    s.line_to(m.far_x, m.corner.y);
}

void remove_corner_mark(const CornerMark& m) {
    if (!buffers_ready(1)) return;
    restore_strip(m.row, row_save[1]);
    restore_strip(m.column, column_save[1]);
}

// ---- the application's preview -----------------------------------------------------

// What the application shows of a pick while the picker follows the
// pointer: one at a time, taken away before the picker's own marks are put
// back (the last drawn goes first) and when the wait ends.
class Preview {
public:
    Preview() = default;
    ~Preview() { hide(); }
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;
    bool shows(Point q) const { return shown_ && q == at_; }
    void show(PickStage stage, Point p, Point q) {
        hide();
        c_show_pick_preview(stage, p.x, p.y, q.x, q.y);
        shown_ = true;
        at_ = q;
    }
    void hide() {
        if (shown_) c_hide_pick_preview();
        shown_ = false;
    }

private:
    bool shown_ = false;
    Point at_{};
};

// ---- waiting for the pointer -------------------------------------------------------

// Set by c_end_pick while a picker waits for its press.
bool pick_ended = false;

// A press of the right button while the left is awaited ends the wait
// (looked at without pumping, after the look at the left).
bool right_pressed(int16_t button) {
    return button == MOUSE_LEFT && mouse_take_presses(MOUSE_RIGHT) != 0;
}

// Waits until the driver counts a press since the last request; returns
// where the button went down, or nothing when the wait was ended. Each poll
// shows the preview of a pick at the pointer (the host presents the screen
// as the poll finds it); it is taken away again before the wait hook runs,
// which may draw.
std::optional<Point> wait_press(int16_t button) {
    int16_t state = 0, count = 0, x = 0, y = 0;
    pick_ended = false;
    for (;;) {
        c_run_wait_hook(WaitPlace::pick);
        if (std::exchange(pick_ended, false)) return std::nullopt;
        Preview preview;
        Point q{};
        mouse_get_state_unpumped(&state, &q.x, &q.y);
        preview.show(PickStage::waiting, q, q);
        mouse_press_info(button, &state, &count, &x, &y);
        if (count != 0) return Point{x, y};
        if (right_pressed(button)) return std::nullopt;
    }
}

// Follows the pointer with the preview from the press p until the button is
// let go; returns the release point with the preview taken away.
Point wait_release(int16_t button, Point p) {
    Preview preview;
    for (;;) {
        int16_t state = 0;
        Point q{};
        mouse_get_state(&state, &q.x, &q.y);
        if (!(state & button)) return q;
        if (!preview.shows(q)) preview.show(PickStage::held, p, q);
    }
}

// Follows the pointer with the corner mark until the button is let go;
// returns the release point with the mark removed.
Point drag_corner(int16_t button, Point p) {
    Point last = p;
    CornerMark mark{};
    bool drawn = false;
    Preview preview;
    for (;;) {
        int16_t state = 0;
        Point q{};
        mouse_get_state(&state, &q.x, &q.y);
        if (!(state & button)) {
            if (drawn) remove_corner_mark(mark);
            preview.hide();
            return q;
        }
        if (q == last) continue;
        if (drawn) remove_corner_mark(mark);
        preview.show(PickStage::held, p, q);  // under the corner mark
        mark = corner_mark_at(shown_at(q), shown_at(p));
        draw_corner_mark(mark);
        drawn = true;
        last = q;
    }
}

bool location_condition(int16_t mode, int16_t buttons, int16_t previous, int16_t now, Point start,
                        Point q) {
    switch (mode) {
        case 0:
            return (now & ~previous & buttons) != 0;
        case 1:
            return (~now & previous & buttons) != 0;
        case 2:
            return true;
        default:
            return ((now ^ previous) & buttons) != 0 || !(q == start);
    }
}

// The opening of both drag pickers: the pointer shown, the presses the
// driver has counted so far forgotten (not those still on their way), the viewport on the whole
// screen; then the press awaited and the pointer hidden again, ready for the cross-hair at the
// press point.
std::optional<Point> wait_press_from_now(int16_t button) {
    mouse_show();
    mouse_take_presses(button);
    if (button == MOUSE_LEFT) mouse_take_presses(MOUSE_RIGHT);
    viewport_on_screen();
    const std::optional<Point> p = wait_press(button);
    mouse_hide();
    if (!p) c_restore_gstate();
    return p;
}

}  // namespace

void c_end_pick() { pick_ended = true; }

int16_t c_get_location(int16_t mode, int16_t buttons, int16_t system, int16_t* state, double* x,
                       double* y) {
    *x = 0.0;
    *y = 0.0;
    if (mode < 0 || mode > 3) {
        *state = 0;
        c_error_format("c_get_location: illegal value for argument mode - %d.", mode);
        return -1;
    }
    mouse_show();
    // The first look does not pump: a press that arrives with the next poll
    // is a press, even when it came while the caller was still drawing.
    int16_t previous = 0;
    Point start{};
    mouse_get_state_unpumped(&previous, &start.x, &start.y);
    viewport_on_screen();
    Point q{};
    Preview preview;
    for (;;) {
        mouse_get_state(state, &q.x, &q.y);
        const bool done = location_condition(mode, buttons, previous, *state, start, q);
        previous = *state;
        if (done) break;
        if (!preview.shows(q)) preview.show(PickStage::waiting, q, q);
    }
    preview.hide();
    c_restore_gstate();
    mouse_hide();
    return pick_result("c_get_location", system, {q}, {{x, y}});
}

int16_t c_get_ends(int16_t button, int16_t system, double* x1, double* y1, double* x2, double* y2) {
    *x1 = *y1 = *x2 = *y2 = 0.0;
    const std::optional<Point> pressed = wait_press_from_now(button);
    if (!pressed) return 0;
    const Point p = *pressed;
    const CrossHair cross = cross_hair_at(shown_at(p));
    draw_cross_hair(cross);
    mouse_show();
    const Point r = wait_release(button, p);
    mouse_hide();
    remove_cross_hair(cross);
    c_restore_gstate();
    mouse_hide();
    if (r == p) return 0;
    return pick_result("c_get_ends", system, {p, r}, {{x1, y1}, {x2, y2}});
}

int16_t c_get_rectangle(int16_t button, int16_t system, double* left, double* right, double* top,
                        double* bottom) {
    *left = *right = *top = *bottom = 0.0;
    const std::optional<Point> pressed = wait_press_from_now(button);
    if (!pressed) return 0;
    const Point p = *pressed;
    const CrossHair cross = cross_hair_at(shown_at(p));
    draw_cross_hair(cross);
    const Point r = drag_corner(button, p);
    remove_cross_hair(cross);
    c_restore_gstate();
    mouse_hide();

    const Point top_left{std::min(p.x, r.x), std::min(p.y, r.y)};
    const Point bottom_right{std::max(p.x, r.x), std::max(p.y, r.y)};
    if (top_left.x == bottom_right.x || top_left.y == bottom_right.y) return 0;
    return pick_result("c_get_rectangle", system, {top_left, bottom_right},
                       {{left, top}, {right, bottom}});
}
