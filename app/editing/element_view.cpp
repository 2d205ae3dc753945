// Elements on the screen. A click is measured against the pixels the raster
// draws for an element: the element is drawn alone on a copy of the screen,
// over a cleared square about the click, and the square is read back. A
// pixel counts only where the screen the user sees shows an element there
// (not the text of a window laid over the figure), so what picks is exactly
// what the user sees, for lines, circles, arcs and ellipses alike.
#include "element_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "device.h"
#include "editor.h"
#include "session.h"

namespace {

constexpr int16_t PROBE_INK = 15;

const GWINDOW& figure_window() { return gwindows[1]; }

// The screen swapped for a copy of itself while the object lives, so that
// drawing a probe leaves the screen the user sees untouched; shown() is
// that screen meanwhile.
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
    const dev::Raster& shown() const { return kept_; }

private:
    dev::Raster kept_;
    int16_t colour_;
};

void draw_records(std::span<const FIG_DETAIL> records, const Element& e) {
    const FigureView v = current_view();
    draw_element_details(records.data() + e.first, e.count, v.origin_x + v.dx, v.origin_y + v.dy,
                         v.scale, editing_session.carried);
}

bool inside_border(int px, int py) {
    const GWINDOW& w = figure_window();
    return px > w.dev_left && px < w.dev_right && py > w.dev_top && py < w.dev_bottom;
}

// The shown screen has an element's pixel at (px, py): inside the window's
// border, not under a text window, in the colour elements are drawn in.
bool element_shown_at(const dev::Raster& shown, int px, int py) {
    if (!inside_border(px, py)) return false;  // the border is not the element's
    if (under_text_window(static_cast<int16_t>(px), static_cast<int16_t>(py))) return false;
    const int16_t ink = shown.pixel(px, py);
    return ink == figure_window().line_color || ink == pick_color;
}

// On the scratch screen: the element drawn over a cleared square about
// (x, y), and the nearest of its pixels there that the shown screen shows.
std::optional<double> probe(const ScratchScreen& scratch, std::span<const FIG_DETAIL> records,
                            const Element& e, int16_t x, int16_t y) {
    const GWINDOW& w = figure_window();
    dev::Raster& screen = dev::machine().screen;
    c_restore_gstate();
    screen.set_color(0);
    const auto vx = static_cast<int16_t>(x - w.dev_left), vy = static_cast<int16_t>(y - w.dev_top);
    const int reach = dev::machine().mouse.reach(PICK_REACH);  // a finger's is wider
    screen.rectangle(dev::RECT_FILL, static_cast<int16_t>(vx - reach),
                     static_cast<int16_t>(vy - reach), static_cast<int16_t>(vx + reach),
                     static_cast<int16_t>(vy + reach));
    screen.set_color(PROBE_INK);
    draw_records(records, e);
    std::optional<double> nearest;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = x + dx, py = y + dy;
            if (screen.pixel(px, py) == 0 || !element_shown_at(scratch.shown(), px, py)) continue;
            const double d = std::hypot(dx, dy);
            if (d <= reach && (!nearest || d < *nearest)) nearest = d;
        }
    return nearest;
}

// The device pixels inside the figure window's border that the elements
// draw, found on the scratch screen over a cleared window.
std::vector<DevicePixel> drawn_pixels(std::span<const FIG_DETAIL> records,
                                      std::span<const Element> elements) {
    const GWINDOW& w = figure_window();
    dev::Raster& screen = dev::machine().screen;
    c_restore_gstate();
    screen.set_color(0);
    screen.rectangle(dev::RECT_FILL, 0, 0, static_cast<int16_t>(w.dev_right - w.dev_left),
                     static_cast<int16_t>(w.dev_bottom - w.dev_top));
    screen.set_color(PROBE_INK);
    for (const Element& e : elements) draw_records(records, e);
    std::vector<DevicePixel> out;
    for (int py = w.dev_top + 1; py < w.dev_bottom; ++py)
        for (int px = w.dev_left + 1; px < w.dev_right; ++px)
            if (screen.pixel(px, py) != 0)
                out.push_back({static_cast<int16_t>(px), static_cast<int16_t>(py)});
    return out;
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
    return probe(scratch, records, e, x, y);
}

std::vector<Element> elements_under(std::span<const FIG_DETAIL> records, int16_t x, int16_t y) {
    const ScratchScreen scratch;
    struct Found {
        Element e;
        double distance;
    };
    std::vector<Found> found;
    for (const Element& e : split_elements(records))
        if (const std::optional<double> d = probe(scratch, records, e, x, y))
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
    const ScratchScreen scratch;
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
    {
        const ScratchScreen scratch;
        for (const DevicePixel& p : drawn_pixels(records, elements))
            if (element_shown_at(scratch.shown(), p.x, p.y)) shown.push_back(p);
    }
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
