// INSERT's preview: the records a pick would give are computed from the
// snapped picks (the insert's own rule), turned into the pixels they cover
// in the figure window's view (computed off the screen), and those pixels
// shown in the pick colour over what the screen holds, which is kept pixel
// by pixel and put back when the preview goes.
#include "insert_preview.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "device.h"
#include "editor.h"
#include "element_view.h"

namespace {

// Half the side of the square that marks where a snapped pick lands.
constexpr int MARK_HALF_SIDE = 2;

InsertPreview& preview() { return editing_session.insert_preview; }

FIG_DETAIL record(int16_t type, double x, double y) {
    return {type, static_cast<float>(x), static_cast<float>(y)};
}

struct Pick {
    double x = 0.0, y = 0.0;
};

// A device point as the insert stores a pick there.
Pick picked_at(int16_t x, int16_t y) {
    Pick p;
    c_device_to_world(1, x, y, &p.x, &p.y);
    snap_pick(&p.x, &p.y);
    return p;
}

bool snapping() {
    const ElementEditState& s = editing_session.element_edit;
    return s.grid || s.point_snap;
}

// The border of a small square about the pixel where a pick at (x, y)
// lands.
std::vector<DevicePixel> landing_mark(int16_t x, int16_t y) {
    snap_pick_pixel(&x, &y);
    std::vector<DevicePixel> out;
    for (int dy = -MARK_HALF_SIDE; dy <= MARK_HALF_SIDE; ++dy)
        for (int dx = -MARK_HALF_SIDE; dx <= MARK_HALF_SIDE; ++dx)
            if (std::abs(dx) == MARK_HALF_SIDE || std::abs(dy) == MARK_HALF_SIDE)
                out.push_back({static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy)});
    return out;
}

// The records a held drag from device p to device q would insert.
std::vector<FIG_DETAIL> held_records(const InsertPreview& pv, int16_t px, int16_t py, int16_t qx,
                                     int16_t qy) {
    if (pv.shape == PreviewShape::rectangle || pv.shape == PreviewShape::ellipse) {
        // As c_get_rectangle orders the corners: no width or height, no pick.
        if (px == qx || py == qy) return {};
        const Pick tl = picked_at(std::min(px, qx), std::min(py, qy));
        const Pick br = picked_at(std::max(px, qx), std::max(py, qy));
        return preview_records(pv, tl.x, tl.y, br.x, br.y);
    }
    if (px == qx && py == qy) return {};  // a click picks nothing
    const Pick p = picked_at(px, py), q = picked_at(qx, qy);
    return preview_records(pv, p.x, p.y, q.x, q.y);
}

void plot(dev::Raster& screen, const ShownPixel& p) {
    screen.set_color(p.colour);
    screen.move_to(p.x, p.y);
    screen.line_to(p.x, p.y);
}

void hide_preview() {
    std::vector<ShownPixel>& under = preview().under;
    if (under.empty()) return;
    dev::Raster& screen = dev::machine().screen;
    screen.set_viewport(0, 0, static_cast<int16_t>(screen_width - 1),
                        static_cast<int16_t>(screen_height - 1));
    // Last drawn first: a pixel listed twice gets back what it first had.
    for (auto p = under.rbegin(); p != under.rend(); ++p) plot(screen, *p);
    under.clear();
}

void show_preview(PickStage stage, int16_t px, int16_t py, int16_t qx, int16_t qy) {
    hide_preview();
    InsertPreview& pv = preview();
    std::vector<DevicePixel> pixels;
    if (stage == PickStage::held) {
        pixels = covered_pixels(held_records(pv, px, py, qx, qy), current_view());
    } else {
        if (pv.shape == PreviewShape::arc_start || pv.shape == PreviewShape::arc_stop) {
            const Pick q = picked_at(qx, qy);
            pixels = covered_pixels(preview_records(pv, 0.0, 0.0, q.x, q.y), current_view());
        }
        if (snapping()) {
            const std::vector<DevicePixel> mark = landing_mark(qx, qy);
            pixels.insert(pixels.end(), mark.begin(), mark.end());
        }
    }
    dev::Raster& screen = dev::machine().screen;
    screen.set_viewport(0, 0, static_cast<int16_t>(screen_width - 1),
                        static_cast<int16_t>(screen_height - 1));
    for (const DevicePixel& p : pixels) {
        if (!shown_in_figure_window(p.x, p.y)) continue;
        pv.under.push_back({p.x, p.y, static_cast<int16_t>(screen.pixel(p.x, p.y))});
        plot(screen, {p.x, p.y, pick_color});
    }
}

}  // namespace

std::vector<FIG_DETAIL> preview_records(const InsertPreview& pv, double press_x, double press_y,
                                        double x, double y) {
    switch (pv.shape) {
        case PreviewShape::segment:
            return {record(DETAIL_MOVE, press_x, press_y), record(DETAIL_DRAW, x, y)};
        case PreviewShape::rectangle:
            return {record(DETAIL_MOVE, press_x, press_y), record(DETAIL_DRAW, x, press_y),
                    record(DETAIL_DRAW, x, y), record(DETAIL_DRAW, press_x, y),
                    record(DETAIL_DRAW, press_x, press_y)};
        case PreviewShape::circle: {
            const double r =
                std::sqrt((x - press_x) * (x - press_x) + (y - press_y) * (y - press_y));
            return {record(DETAIL_MOVE, press_x, press_y), record(DETAIL_CIRCLE, r, 0.0),
                    record(DETAIL_MOVE, press_x, press_y), record(DETAIL_DRAW, x, y)};
        }
        case PreviewShape::ellipse:
            return {record(DETAIL_ELLIPSE_CORNER1, press_x, press_y),
                    record(DETAIL_ELLIPSE_CORNER2, x, y)};
        case PreviewShape::arc_start:  // the ray of the start angle
            return {record(DETAIL_MOVE, pv.centre_x, pv.centre_y), record(DETAIL_DRAW, x, y)};
        case PreviewShape::arc_stop: {
            const double cx = pv.centre_x, cy = pv.centre_y, r = pv.radius;
            return {record(DETAIL_MOVE, cx, cy), record(DETAIL_ARC_CORNER1, cx - r, cy + r),
                    record(DETAIL_ARC_CORNER2, cx + r, cy - r),
                    record(DETAIL_ARC_START, pv.start_x, pv.start_y), record(DETAIL_ARC_END, x, y)};
        }
        case PreviewShape::none:
            break;
    }
    return {};
}

ShapePreview::ShapePreview(PreviewShape shape) {
    preview() = InsertPreview{};
    preview().shape = shape;
    pick_preview = {show_preview, hide_preview};
}

ShapePreview::~ShapePreview() {
    hide_preview();
    pick_preview = {nullptr, nullptr};
    preview() = InsertPreview{};
}

void ShapePreview::set_arc_centre(double cx, double cy, double r) {
    preview().centre_x = cx;
    preview().centre_y = cy;
    preview().radius = r;
    preview().shape = PreviewShape::arc_start;
}

void ShapePreview::set_arc_start(double sx, double sy) {
    preview().start_x = sx;
    preview().start_y = sy;
    preview().shape = PreviewShape::arc_stop;
}
