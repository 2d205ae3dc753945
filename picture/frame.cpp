#include "frame.h"

#include <algorithm>
#include <cmath>

namespace figtool {

namespace {

bool fits(double side) { return side >= 1 && side <= MAX_SIDE; }

}  // namespace

std::optional<Frame> fit_frame(const Box& box, int width, double margin) {
    if (box.empty) {
        const int w = width > 0 ? width : EMPTY_WIDTH;
        const int h = width > 0 ? std::max(1, width * EMPTY_HEIGHT / EMPTY_WIDTH) : EMPTY_HEIGHT;
        if (!fits(w) || !fits(h)) return std::nullopt;
        return Frame{w, h, 1.0, 1.0, 0.0, 0.0};
    }
    const double bw = box.right - box.left, bh = box.top - box.bottom;
    const double side = width > 0 ? width : DEFAULT_SIDE;
    // The length of the box that takes the side: the width when asked for
    // (unless the box has none), else the longer one.
    const double fitted = width > 0 ? (bw > 0 ? bw : bh) : std::max(bw, bh);
    const double k = fitted > 0 ? (side - 2 * margin) / fitted : 1.0;
    double w = width > 0 ? width : std::round(bw * k + 2 * margin);
    double h = std::round(bh * k + 2 * margin);
    if (fitted <= 0) w = h = side;  // a single point: a square picture
    if (!fits(w) || !fits(h)) return std::nullopt;
    const double cx = (box.left + box.right) / 2, cy = (box.bottom + box.top) / 2;
    return Frame{static_cast<int>(w), static_cast<int>(h), k, k, w / 2 - k * cx, h / 2 + k * cy};
}

std::optional<Frame> view_frame(const WindowGeometry& window, int width) {
    const double f = width > 0 ? static_cast<double>(width) / window.width : 1.0;
    const double w = width > 0 ? width : window.width;
    const double h = std::round(window.height * f);
    if (!fits(w) || !fits(h)) return std::nullopt;
    const double kx = (window.width - 1) / (window.max_x - window.min_x);
    const double ky = (window.height - 1) / (window.max_y - window.min_y);
    // Pixel i covers [i, i + 1) of the picture: its centre is at i + 0.5.
    return Frame{static_cast<int>(w),           static_cast<int>(h),          kx * f, ky * f,
                 (0.5 - window.min_x * kx) * f, (0.5 + window.max_y * ky) * f};
}

void centre_odd_lines(Frame& frame, const Box& box, double line_width) {
    if (box.empty || std::lround(line_width) % 2 != 1) return;
    const Point corner = frame.to_picture({box.left, box.top});
    frame.dx += std::floor(corner.x) + 0.5 - corner.x;
    frame.dy += std::floor(corner.y) + 0.5 - corner.y;
}

}  // namespace figtool
