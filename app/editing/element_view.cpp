// Elements on the screen, computed from the records: the pixels an element
// covers in a view come from the one walk over its records drawn onto an
// off-screen raster laid out as the figure window, so the screen the user
// sees is never drawn for a question. A click is measured against those
// pixels; a pixel counts only where the screen shows an element there (not
// the text of a window laid over the figure), so what picks is exactly what
// the user sees, for lines, circles, arcs and ellipses alike.
#include "element_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "device.h"
#include "editor.h"
#include "pen_pixel.h"
#include "session.h"

namespace {

constexpr int16_t BORDER_ONLY = 2;

const GWINDOW& figure_window() { return gwindows[1]; }

// A raster of the screen's mode with the figure window's viewport and the
// device window's mapping, blank: records are drawn on it as the figure
// window would show them, to read back the pixels they cover.
class RecordRaster {
public:
    RecordRaster() : raster_(dev::machine().screen) {
        const GWINDOW& w = figure_window();
        raster_.set_viewport(w.dev_left, w.dev_top, w.dev_right, w.dev_bottom);
        raster_.set_color(0);
        raster_.rectangle(dev::RECT_FILL, 0, 0, static_cast<int16_t>(w.dev_right - w.dev_left),
                          static_cast<int16_t>(w.dev_bottom - w.dev_top));
        raster_.set_color(INK);
    }
    // The records of a run drawn as draw_element_details draws them: lines as
    // the library's pen puts them, curves through the device's own calls,
    // only the finished arc of an arc's records.
    void draw(std::span<const FIG_DETAIL> records, const FigureView& v, figwalk::Carried carried) {
        const figwalk::Transform t{v.origin_x,        v.origin_y, v.origin_x + v.dx,
                                   v.origin_y + v.dy, v.scale,    v.scale};
        Sink sink{raster_, figure_window()};
        figwalk::walk_details(records.data(), static_cast<int>(records.size()), t, carried, sink);
    }
    void draw(std::span<const FIG_DETAIL> records, const Element& e) {
        draw(records.subspan(static_cast<size_t>(e.first), static_cast<size_t>(e.count)),
             current_view(), editing_session.carried);
    }
    bool covered(int x, int y) const { return raster_.pixel(x, y) != 0; }
    // Blank again in the square of the given reach about (x, y).
    void clear_about(int16_t x, int16_t y, int reach) {
        const GWINDOW& w = figure_window();
        const int vx = x - w.dev_left, vy = y - w.dev_top;
        raster_.set_color(0);
        raster_.rectangle(dev::RECT_FILL, static_cast<int16_t>(vx - reach),
                          static_cast<int16_t>(vy - reach), static_cast<int16_t>(vx + reach),
                          static_cast<int16_t>(vy + reach));
        raster_.set_color(INK);
    }

private:
    static constexpr int16_t INK = 15;
    struct Sink {
        dev::Raster& r;
        const GWINDOW& w;
        figwalk::Point pen{};
        bool fresh = true;  // the pen was moved: the next line starts at it
        int16_t last_x = 0, last_y = 0;

        int16_t px(double x) const { return dev::pen_pixel((x - w.min_x) * w.x_scale); }
        int16_t py(double y) const { return dev::pen_pixel((w.max_y - y) * w.y_scale); }
        void move(figwalk::Point p) {
            pen = p;
            fresh = true;
        }
        void draw(figwalk::Point p) {
            if (fresh) {
                last_x = px(pen.x);
                last_y = py(pen.y);
                fresh = false;
            }
            const int16_t x = px(p.x), y = py(p.y);
            r.move_to(last_x, last_y);
            r.line_to(x, y);
            last_x = x;
            last_y = y;
            pen = p;
        }
        void ellipse(figwalk::Point c1, figwalk::Point c2) {
            r.ellipse(BORDER_ONLY, c1.x, c1.y, c2.x, c2.y);
        }
        void arc(const figwalk::ArcPoints& a, int16_t type) {
            if (type != DETAIL_ARC_END) return;
            using enum figwalk::ArcPoint;
            r.arc(a[CORNER1].x, a[CORNER1].y, a[CORNER2].x, a[CORNER2].y, a[START].x, a[START].y,
                  a[END].x, a[END].y);
        }
        void unknown(int, int16_t) {}
    };
    dev::Raster raster_;
};

bool inside_border(int px, int py) {
    const GWINDOW& w = figure_window();
    return px > w.dev_left && px < w.dev_right && py > w.dev_top && py < w.dev_bottom;
}

// The screen shows an element's pixel at (px, py): inside the window's
// border, not under a text window, in the colour elements are drawn in.
bool element_shown_at(int px, int py) {
    if (!shown_in_figure_window(px, py)) return false;  // the border is not the element's
    const int16_t ink = dev::machine().screen.pixel(px, py);
    return ink == figure_window().line_color || ink == pick_color;
}

// The element drawn over a blank square about (x, y), and the nearest of
// its pixels there that the screen shows.
std::optional<double> probe(RecordRaster& raster, std::span<const FIG_DETAIL> records,
                            const Element& e, int16_t x, int16_t y) {
    const int reach = dev::machine().mouse.reach(PICK_REACH);  // a finger's is wider
    raster.clear_about(x, y, reach);
    raster.draw(records, e);
    std::optional<double> nearest;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = x + dx, py = y + dy;
            if (!raster.covered(px, py) || !element_shown_at(px, py)) continue;
            const double d = std::hypot(dx, dy);
            if (d <= reach && (!nearest || d < *nearest)) nearest = d;
        }
    return nearest;
}

std::vector<DevicePixel> pixels_inside_border(const RecordRaster& raster) {
    const GWINDOW& w = figure_window();
    std::vector<DevicePixel> out;
    for (int py = w.dev_top + 1; py < w.dev_bottom; ++py)
        for (int px = w.dev_left + 1; px < w.dev_right; ++px)
            if (raster.covered(px, py))
                out.push_back({static_cast<int16_t>(px), static_cast<int16_t>(py)});
    return out;
}

// The device pixels inside the figure window's border that the elements
// draw in the last view.
std::vector<DevicePixel> drawn_pixels(std::span<const FIG_DETAIL> records,
                                      std::span<const Element> elements) {
    RecordRaster raster;
    for (const Element& e : elements) raster.draw(records, e);
    return pixels_inside_border(raster);
}

}  // namespace

bool under_text_window(int16_t x, int16_t y) {
    for (int16_t w = 1; w < NUM_WINDOWS; ++w) {
        const TWINDOW& tw = twindows[w];
        if (tw.hidden != 1 && x >= tw.frame_left && x <= tw.frame_right && y >= tw.frame_top &&
            y <= tw.frame_bottom)
            return true;
    }
    return false;
}

bool shown_in_figure_window(int x, int y) {
    return inside_border(x, y) && !under_text_window(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

FigureView current_view() {
    FigureView v;
    last_figure_view(&v.scale, &v.dx, &v.dy);
    v.origin_x = current_figure.origin_x;
    v.origin_y = current_figure.origin_y;
    return v;
}

double pixels_per_world() { return figure_window().x_scale; }

WorldPoint device_of_world(WorldPoint p) {
    const GWINDOW& w = figure_window();
    return {w.dev_left + (p.x - w.min_x) * w.x_scale, w.dev_top + (w.max_y - p.y) * w.y_scale};
}

WorldPoint world_of_device(int16_t x, int16_t y) {
    WorldPoint p;
    c_device_to_world(1, x, y, &p.x, &p.y);
    return p;
}

std::vector<DevicePixel> covered_pixels(std::span<const FIG_DETAIL> records,
                                        const FigureView& view) {
    RecordRaster raster;
    raster.draw(records, view, editing_session.carried);
    return pixels_inside_border(raster);
}

std::optional<double> drawn_distance(std::span<const FIG_DETAIL> records, const Element& e,
                                     int16_t x, int16_t y) {
    RecordRaster raster;
    return probe(raster, records, e, x, y);
}

std::vector<Element> elements_under(std::span<const FIG_DETAIL> records, int16_t x, int16_t y) {
    RecordRaster raster;
    struct Found {
        Element e;
        double distance;
    };
    std::vector<Found> found;
    for (const Element& e : split_elements(records))
        if (const std::optional<double> d = probe(raster, records, e, x, y))
            found.push_back({e, *d});
    // Nearest first; of equally near ones the one drawn last (on top).
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.e.first > b.e.first);
    });
    std::vector<Element> out;
    for (const Found& f : found) out.push_back(f.e);
    return out;
}

std::optional<Element> element_under(std::span<const FIG_DETAIL> records, int16_t x, int16_t y) {
    const std::vector<Element> under = elements_under(records, x, y);
    if (under.empty()) return std::nullopt;
    return under.front();
}

std::optional<DeviceBox> drawn_box(std::span<const FIG_DETAIL> records, const Element& e) {
    const Element one[] = {e};
    const std::vector<DevicePixel> pixels = drawn_pixels(records, one);
    if (pixels.empty()) return std::nullopt;
    DeviceBox box{pixels[0].x, pixels[0].y, pixels[0].x, pixels[0].y};
    for (const DevicePixel& p : pixels) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

void draw_elements_in(std::span<const FIG_DETAIL> records, std::span<const Element> elements,
                      int16_t colour) {
    if (elements.empty()) return;
    std::vector<DevicePixel> shown;
    for (const DevicePixel& p : drawn_pixels(records, elements))
        if (element_shown_at(p.x, p.y)) shown.push_back(p);
    // Only the element's pixels the screen shows change colour: nothing is
    // drawn over a window laid on the figure.
    c_restore_gstate();
    const GWINDOW& w = figure_window();
    dev::Raster& screen = dev::machine().screen;
    const int16_t previous = screen.set_color(colour);
    for (const DevicePixel& p : shown) {
        const auto vx = static_cast<int16_t>(p.x - w.dev_left),
                   vy = static_cast<int16_t>(p.y - w.dev_top);
        screen.move_to(vx, vy);
        screen.line_to(vx, vy);
    }
    screen.set_color(previous);
}
