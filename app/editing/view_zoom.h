// Zoom and pan of the figure window: the view's scale and its offset from
// the figure's origin, changed about a point, by an offset, to fit the
// figure or back to scale 1. The pure part maps one view to the next.
#pragma once

#include <optional>
#include <span>

#include "element_view.h"
#include "session.h"

// Scales within which zooming keeps the view.
constexpr double MIN_ZOOM_SCALE = 0.01, MAX_ZOOM_SCALE = 100.0;
// One wheel click zooms by this factor.
constexpr double ZOOM_STEP = 1.25;

// The view zoomed by factor k about world point p (the record shown at p
// stays shown there): new offset = p - (p - old offset) * k, relative to
// the origin. The scale is kept within the limits above.
LastView zoomed_about(const LastView& v, double origin_x, double origin_y, WorldPoint p, double k);
// The view moved by a world offset.
LastView panned(const LastView& v, WorldPoint by);
// The view that shows the box of every element of the records in the
// middle of the window's world extents, filling 90 % of the tighter side;
// none for a figure with no element.
std::optional<LastView> fitted(std::span<const FIG_DETAIL> records, double origin_x,
                               double origin_y, double min_x, double min_y, double max_x,
                               double max_y);
