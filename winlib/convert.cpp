// Conversions of a point between the device, normalized and world
// coordinates of a graphics window. They read only the device rectangle and
// the world extents, so they work for every window, mapped or not.
#include <cmath>

#include "winlib.h"

namespace {

bool in_range(int16_t window, const char* name) {
    if (window >= 0 && window < NUM_WINDOWS) return true;
    c_error_format("%s: window %d out of range\n", name, window);
    return false;
}

// Differences of device values are 16-bit, as the device values are.
double span(int16_t low, int16_t high) { return static_cast<int16_t>(high - low); }

// v + 0.5 truncated toward zero, keeping the low 16 bits of the integer;
// a value that is not finite has no integer and gives 0.
int16_t round_to_pixel(double v) {
    const double whole = std::trunc(v + 0.5);
    if (!std::isfinite(whole)) return 0;
    return static_cast<int16_t>(static_cast<int32_t>(std::fmod(whole, 65536.0)));
}

}  // namespace

void c_device_to_normalized(int16_t window, int16_t dx, int16_t dy, double* nx, double* ny) {
    if (!in_range(window, "c_device_to_normalized")) return;
    const GWINDOW& w = gwindows[window];
    *nx = span(w.dev_left, dx) / span(w.dev_left, w.dev_right);
    *ny = span(dy, w.dev_bottom) / span(w.dev_top, w.dev_bottom);
}

void c_normalized_to_device(int16_t window, double nx, double ny, int16_t* dx, int16_t* dy) {
    if (!in_range(window, "c_normalized_to_device")) return;
    const GWINDOW& w = gwindows[window];
    *dx = round_to_pixel(w.dev_left + span(w.dev_left, w.dev_right) * nx);
    *dy = round_to_pixel(w.dev_bottom - span(w.dev_top, w.dev_bottom) * ny);
}

void c_normalized_to_world(int16_t window, double nx, double ny, double* wx, double* wy) {
    if (!in_range(window, "c_normalized_to_world")) return;
    const GWINDOW& w = gwindows[window];
    *wx = w.min_x + (w.max_x - w.min_x) * nx;
    *wy = w.min_y + (w.max_y - w.min_y) * ny;
}

void c_device_to_world(int16_t window, int16_t dx, int16_t dy, double* wx, double* wy) {
    if (!in_range(window, "c_device_to_world")) return;
    const GWINDOW& w = gwindows[window];
    const double nx = span(w.dev_left, dx) / span(w.dev_left, w.dev_right);
    const double ny = span(dy, w.dev_bottom) / span(w.dev_top, w.dev_bottom);
    *wx = w.min_x + (w.max_x - w.min_x) * nx;
    *wy = w.min_y + (w.max_y - w.min_y) * ny;
}
