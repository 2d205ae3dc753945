// Elements on the screen: where the figure window shows a record, which
// element a click is on (by the pixels the raster really draws for it), and
// drawing chosen elements in a colour.
#pragma once

#include <optional>
#include <span>

#include "elements.h"

// How the figure window shows the records: a record point d is drawn at the
// world point (d - origin) * scale + origin + offset (the last redraw's).
struct FigureView {
    double scale = 1.0, dx = 0.0, dy = 0.0;
    double origin_x = 0.0, origin_y = 0.0;
    WorldPoint world_of(WorldPoint record) const {
        return {(record.x - origin_x) * scale + origin_x + dx,
                (record.y - origin_y) * scale + origin_y + dy};
    }
};
FigureView current_view();

// Screen pixels per world unit across the figure window, and a world point
// as the figure window's device point (unrounded).
double pixels_per_world();
WorldPoint device_of_world(WorldPoint w);
WorldPoint world_of_device(int16_t x, int16_t y);

// Pixels within reach of a click: a click this far from the line still
// picks the element.
constexpr int PICK_REACH = 3;

// The distance from device pixel (x, y) to the nearest pixel the element
// draws, when one is within PICK_REACH.
std::optional<double> drawn_distance(std::span<const FIG_DETAIL> records, const Element& e,
                                     int16_t x, int16_t y);
// The element nearest to the click within reach; of equally near ones the
// one drawn last (on top).
std::optional<Element> element_under(std::span<const FIG_DETAIL> records, int16_t x, int16_t y);

// Draws the elements in a colour in the figure window, as the figure is
// drawn in the last view.
void draw_elements_in(std::span<const FIG_DETAIL> records, std::span<const Element> elements,
                      int16_t colour);
