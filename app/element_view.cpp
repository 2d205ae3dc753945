// Elements on the screen. A click is measured against the pixels the raster
// draws for an element: the element is drawn alone on a copy of the screen,
// over a cleared square about the click, and the square is read back. What
// picks is then exactly what the user sees, for lines, circles, arcs and
// ellipses alike.
#include "element_view.h"

#include <cmath>
#include <utility>

#include "device.h"
#include "editor.h"

namespace {

constexpr int16_t PROBE_INK = 15;

const GWINDOW& figure_window() { return gwindows[1]; }

// The screen swapped for a copy of itself while the object lives, so that
// drawing a probe leaves the screen the user sees untouched.
class ScratchScreen {
public:
    ScratchScreen() : kept_(dev::machine().screen), colour_(current_color) {
        std::swap(dev::machine().screen, kept_);
    }
    ~ScratchScreen() {
        std::swap(dev::machine().screen, kept_);
        current_color = colour_;
    }
    ScratchScreen(const ScratchScreen&) = delete;
    ScratchScreen& operator=(const ScratchScreen&) = delete;

private:
    dev::Raster kept_;
    int16_t colour_;
};

void draw_records(std::span<const FIG_DETAIL> records, const Element& e) {
    const FigureView v = current_view();
    draw_details(records.data() + e.first, e.count, v.origin_x + v.dx, v.origin_y + v.dy, v.scale,
                 v.scale);
}

// On the scratch screen: the element drawn over a cleared square about
// (x, y), and the nearest of its pixels there.
std::optional<double> probe(std::span<const FIG_DETAIL> records, const Element& e, int16_t x,
                            int16_t y) {
    const GWINDOW& w = figure_window();
    dev::Raster& screen = dev::machine().screen;
    c_restore_gstate();
    screen.set_color(0);
    const auto vx = static_cast<int16_t>(x - w.dev_left), vy = static_cast<int16_t>(y - w.dev_top);
    screen.rectangle(dev::RECT_FILL, static_cast<int16_t>(vx - PICK_REACH),
                     static_cast<int16_t>(vy - PICK_REACH), static_cast<int16_t>(vx + PICK_REACH),
                     static_cast<int16_t>(vy + PICK_REACH));
    screen.set_color(PROBE_INK);
    draw_records(records, e);
    std::optional<double> nearest;
    for (int dy = -PICK_REACH; dy <= PICK_REACH; ++dy)
        for (int dx = -PICK_REACH; dx <= PICK_REACH; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px <= w.dev_left || px >= w.dev_right || py <= w.dev_top || py >= w.dev_bottom)
                continue;  // the border is not the element's
            if (screen.pixel(px, py) == 0) continue;
            const double d = std::hypot(dx, dy);
            if (d <= PICK_REACH && (!nearest || d < *nearest)) nearest = d;
        }
    return nearest;
}

}  // namespace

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

std::optional<double> drawn_distance(std::span<const FIG_DETAIL> records, const Element& e,
                                     int16_t x, int16_t y) {
    const ScratchScreen scratch;
    return probe(records, e, x, y);
}

std::optional<Element> element_under(std::span<const FIG_DETAIL> records, int16_t x, int16_t y) {
    const ScratchScreen scratch;
    std::optional<Element> best;
    double best_distance = 0.0;
    for (const Element& e : split_elements(records)) {
        const std::optional<double> d = probe(records, e, x, y);
        if (!d || (best && *d > best_distance)) continue;
        best = e;
        best_distance = *d;
    }
    return best;
}

void draw_elements_in(std::span<const FIG_DETAIL> records, std::span<const Element> elements,
                      int16_t colour) {
    c_restore_gstate();
    dev::Raster& screen = dev::machine().screen;
    const int16_t previous = screen.set_color(colour);
    for (const Element& e : elements) draw_records(records, e);
    screen.set_color(previous);
}
