// Zoom and pan: the wheel zooms about the pointer, Shift+wheel and the
// sideways wheel pan, a middle-button drag pans, Home fits the figure and
// 1 shows it at scale 1. Each change sets the figure's scale (the status
// line shows it and a save stores it, as CHANGE > scale does) and draws the
// figure window anew in the new view, the frames over it kept.
#include "view_zoom.h"

#include <algorithm>
#include <cmath>

#include "editor.h"

namespace {

constexpr double FIT_FILL = 0.9;
constexpr int PAN_STEP = 40;  // pixels per wheel click

PanDrag& pan_drag() { return editing_session.pan_drag; }

void show_view(const LastView& v, WaitPlace place) {
    editing_session.last_view = v;
    current_figure.scale = static_cast<float>(v.scale);
    show_changed_figure();
    if (place == WaitPlace::menu_bar) show_status();
}

}  // namespace

LastView zoomed_about(const LastView& v, double origin_x, double origin_y, WorldPoint p, double k) {
    const double scale = std::clamp(v.scale * k, MIN_ZOOM_SCALE, MAX_ZOOM_SCALE);
    const double f = scale / v.scale;
    // The offset point (origin + offset) moves away from p by the factor.
    const double ox = origin_x + v.dx, oy = origin_y + v.dy;
    return {scale, p.x - (p.x - ox) * f - origin_x, p.y - (p.y - oy) * f - origin_y};
}

LastView panned(const LastView& v, WorldPoint by) { return {v.scale, v.dx + by.x, v.dy + by.y}; }

std::optional<LastView> fitted(std::span<const FIG_DETAIL> records, double origin_x,
                               double origin_y, double min_x, double min_y, double max_x,
                               double max_y) {
    const std::vector<Element> all = split_elements(records);
    const std::optional<RecordBox> box = box_of(records, all);
    if (!box) return std::nullopt;
    const double w = box->right - box->left, h = box->top - box->bottom;
    const double sx = w > 0 ? (max_x - min_x) / w : MAX_ZOOM_SCALE;
    const double sy = h > 0 ? (max_y - min_y) / h : MAX_ZOOM_SCALE;
    const double scale = std::clamp(FIT_FILL * std::min(sx, sy), MIN_ZOOM_SCALE, MAX_ZOOM_SCALE);
    const double cx = (box->left + box->right) / 2, cy = (box->bottom + box->top) / 2;
    // (c - origin) * scale + origin + offset lands on the window's middle.
    const double mx = (min_x + max_x) / 2, my = (min_y + max_y) / 2;
    return LastView{scale, mx - origin_x - (cx - origin_x) * scale,
                    my - origin_y - (cy - origin_y) * scale};
}

namespace {

// A middle-button drag pans; true while it is held. The pan is measured in
// the window's own coordinates, which no view changes.
bool take_pan_drag(int16_t buttons, int16_t x, int16_t y, WaitPlace place) {
    PanDrag& drag = pan_drag();
    if ((buttons & MOUSE_MIDDLE) == 0) {
        drag.active = false;
        return false;
    }
    const WorldPoint at = world_of_device(x, y);
    if (!drag.active) {
        if (!shown_in_figure_window(x, y)) return false;
        drag = {true, at};
        return true;
    }
    if (at.x != drag.last.x || at.y != drag.last.y) {
        show_view(panned(editing_session.last_view, {at.x - drag.last.x, at.y - drag.last.y}),
                  place);
        drag.last = at;
    }
    return true;
}

}  // namespace

bool take_view_input(WaitPlace place) {
    int16_t buttons = 0, x = 0, y = 0;
    mouse_get_state_unpumped(&buttons, &x, &y);
    int16_t plain = 0, shifted = 0, sideways = 0;
    mouse_take_wheel(&plain, &shifted, &sideways);
    // A press of the left button held at the menu bar measures its drag in
    // the view it began in: the view stays until its release.
    if (editing_session.element_edit.drag.active) return false;
    // The drag's pan first, then the wheel's zoom about the pointer where the
    // pan left it: a pan and a zoom taken in one poll (a two-finger pinch
    // gives both) keep the point first under the pointer under it.
    const bool held = take_pan_drag(buttons, x, y, place);
    if (plain != 0 && shown_in_figure_window(x, y))
        show_view(zoomed_about(editing_session.last_view, current_figure.origin_x,
                               current_figure.origin_y, world_of_device(x, y),
                               std::pow(ZOOM_STEP, plain)),
                  place);
    if ((shifted != 0 || sideways != 0) && shown_in_figure_window(x, y)) {
        const double step = PAN_STEP / pixels_per_world();
        show_view(panned(editing_session.last_view, {-sideways * step, -shifted * step}), place);
    }
    return held;
}

void fit_view(WaitPlace place) {
    const GWINDOW& w = gwindows[1];
    const std::optional<LastView> v =
        fitted({detail_array, static_cast<size_t>(detail_count)}, current_figure.origin_x,
               current_figure.origin_y, w.min_x, w.min_y, w.max_x, w.max_y);
    if (v) show_view(*v, place);
}

void plain_view(WaitPlace place) { show_view(LastView{}, place); }
