// The pen: a world point shared by all graphics windows; c_draw draws each
// segment into every active window through that window's own mapping.
#include "device.h"
#include "pen_pixel.h"
#include "winlib.h"

namespace {

struct Point {
    int16_t x, y;
};

// Window-relative device point of a world point. A 3-D window is drawn like
// a 2-D one: its x and y, z ignored.
Point device_point(const GWINDOW& w, double px, double py) {
    return {dev::pen_pixel((px - w.min_x) * w.x_scale), dev::pen_pixel((w.max_y - py) * w.y_scale)};
}

bool receives_lines(const GWINDOW& w) { return w.state == GWINDOW_2D || w.state == GWINDOW_3D; }

void draw_segment(GWINDOW& w, double x, double y) {
    const Point to = device_point(w, x, y);
    if (w.last_x == -1) {
        const Point from = device_point(w, pen_x, pen_y);
        w.last_x = from.x;
        w.last_y = from.y;
    }
    dev::Raster& screen = dev::machine().screen;
    if (single_gwindow == 0) screen.set_viewport(w.dev_left, w.dev_top, w.dev_right, w.dev_bottom);
    if (current_color != w.line_color) {
        screen.set_color(w.line_color);
        current_color = w.line_color;
    }
    screen.move_to(w.last_x, w.last_y);
    screen.line_to(to.x, to.y);
    w.last_x = to.x;
    w.last_y = to.y;
}

}  // namespace

void c_move(double x, double y, double z) {
    pen_x = x;
    pen_y = y;
    pen_z = z;
    for (GWINDOW& w : gwindows) {
        w.last_x = -1;
        w.last_y = -1;
    }
}

void c_draw(double x, double y, double z) {
    const int first = single_gwindow != 0 ? single_gwindow : 1;
    const int last = single_gwindow != 0 ? single_gwindow : NUM_WINDOWS - 1;
    for (int i = first; i <= last; ++i)
        if (receives_lines(gwindows[i])) draw_segment(gwindows[i], x, y);
    pen_x = x;
    pen_y = y;
    pen_z = z;
}
