// Where the world coordinates of a figure land in the picture: the figure
// fitted to the box of its shapes with a margin, or the editor's figure
// window as it is mapped on the screen.
#pragma once

#include <optional>

#include "drawing.h"

namespace figtool {

// The longer side of a fitted picture, the size of an empty one, and the
// largest side any picture may have.
constexpr int DEFAULT_SIDE = 640;
constexpr int EMPTY_WIDTH = 640, EMPTY_HEIGHT = 480;
constexpr int MAX_SIDE = 32767;
constexpr double DEFAULT_MARGIN = 8.0;

// A picture of width x height pixels (or points); a world point (x, y) lands
// at (kx x + dx, dy - ky y), y growing downwards in the picture.
struct Frame {
    int width = EMPTY_WIDTH, height = EMPTY_HEIGHT;
    double kx = 1.0, ky = 1.0, dx = 0.0, dy = 0.0;
    Point to_picture(Point p) const { return {kx * p.x + dx, dy - ky * p.y}; }
};

// The box fitted into the picture with `margin` all round. width 0: the
// longer side of the picture is DEFAULT_SIDE; otherwise the picture is that
// wide (or that tall, for a box of no width). Nothing when a side would
// exceed MAX_SIDE. The caller keeps 2 * margin below the side.
std::optional<Frame> fit_frame(const Box& box, int width, double margin);

// A line of odd width in pixels has its edges on pixel edges when its
// middle is on a pixel centre: the frame is shifted so that the box's left
// and top sides go there (for a PNG of a fitted picture).
void centre_odd_lines(Frame& frame, const Box& box, double line_width);

// The editor's figure window: its size in pixels and its world extents.
struct WindowGeometry {
    int width = 0, height = 0;
    double min_x = 0.0, max_x = 0.0, min_y = 0.0, max_y = 0.0;
};

// The figure window as the raster maps it (the window's extreme world
// coordinates at the centres of its edge pixels), scaled to `width` when it
// is not 0. Nothing when a side would exceed MAX_SIDE.
std::optional<Frame> view_frame(const WindowGeometry& window, int width);

}  // namespace figtool
