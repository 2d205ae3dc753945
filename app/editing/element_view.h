// Elements on the screen: where the figure window shows a record, the
// pixels records cover in a view (computed from the records, off the
// screen), which element a click is on, and drawing chosen elements in a
// colour.
#pragma once

#include <optional>
#include <span>
#include <vector>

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
    // The record point drawn at a world point. The view of a plain redraw
    // (scale 1, no offset) gives the world point itself, bit for bit.
    WorldPoint record_of(WorldPoint world) const {
        if (scale == 1.0 && dx == 0.0 && dy == 0.0) return world;
        return {(world.x - origin_x - dx) / scale + origin_x,
                (world.y - origin_y - dy) / scale + origin_y};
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
// draws, when one is within PICK_REACH (a touch screen's press: within its
// finger's reach, where that is wider).
// Within reach counts only a pixel the screen shows as an element's: inside
// the window's border and not under a shown text window.
std::optional<double> drawn_distance(std::span<const FIG_DETAIL> records, const Element& e,
                                     int16_t x, int16_t y);
// The element nearest to the click within reach; of equally near ones the
// one drawn last (on top).
std::optional<Element> element_under(std::span<const FIG_DETAIL> records, int16_t x, int16_t y);
// Every element within reach of the click, in that order.
std::vector<Element> elements_under(std::span<const FIG_DETAIL> records, int16_t x, int16_t y);

// A shown text window's frame holds the device point.
bool under_text_window(int16_t x, int16_t y);
// The figure window shows the device point: inside its border, not under a
// shown text window.
bool shown_in_figure_window(int x, int y);

struct DevicePixel {
    int16_t x = 0, y = 0;
};
// Device pixels, both corners inclusive.
struct DeviceBox {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};
// The device pixels inside the figure window's border that a run of
// records (beginning with its own move) draws in a view: computed off the
// screen, which stays as it is.
std::vector<DevicePixel> covered_pixels(std::span<const FIG_DETAIL> records,
                                        const FigureView& view);

// The box of the pixels the element draws inside the figure window's
// border; none when it draws nothing there.
std::optional<DeviceBox> drawn_box(std::span<const FIG_DETAIL> records, const Element& e);

// Draws the elements in a colour in the figure window, as the figure is
// drawn in the last view: only their pixels the screen shows (not under a
// text window, not where something else covers them) change colour.
void draw_elements_in(std::span<const FIG_DETAIL> records, std::span<const Element> elements,
                      int16_t colour);
