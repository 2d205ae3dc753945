/*
 * Draws a figure into an off-screen raster laid out as the editor's figure window and returns the
 * window's palette indices. The figure walk sends its moves, lines and curves to WindowSink, which
 * passes them to the raster. One sink serves both the origin mark and the figure, so the pen
 * carries over from one to the other. The frame runs go on last, over the figure.
 */
#include "figure_window.h"

#include "figure_walk.h"
#include "pen_pixel.h"
#include "raster.h"

namespace figtool {

namespace {

constexpr int16_t BORDER_ONLY = 2;

// The walk on a raster set up as the editor's figure window: lines as the
// library's pen maps them (from its last pixel), curves through the
// device's window coordinates.
class WindowSink {
public:
    WindowSink(dev::Raster& screen, const FigureWindow& w)
        : screen_(screen),
          w_(w),
          x_scale_((w.right - w.left) / (w.max_x - w.min_x)),
          y_scale_((w.bottom - w.top) / (w.max_y - w.min_y)) {}

    void move(Point p) {
        pen_ = p;
        pen_pixel_known_ = false;
    }
    void draw(Point p) {
        // Lines drawn on from one another share the pixel where they meet; after a move the start
        // is mapped afresh from the world point.
        if (!pen_pixel_known_) pen_pixel_ = pixel(pen_);
        const Pixel to = pixel(p);
        screen_.move_to(pen_pixel_.x, pen_pixel_.y);
        screen_.line_to(to.x, to.y);
        pen_ = p;
        pen_pixel_ = to;
        pen_pixel_known_ = true;
    }
    // Curves leave the sink's pen alone, so a line after one starts from the last point moved or
    // drawn to, unless the walk moves first.
    void ellipse(Point c1, Point c2) { screen_.ellipse(BORDER_ONLY, c1.x, c1.y, c2.x, c2.y); }
    void arc(const figwalk::ArcPoints& a, int16_t) {
        using enum figwalk::ArcPoint;
        screen_.arc(a[CORNER1].x, a[CORNER1].y, a[CORNER2].x, a[CORNER2].y, a[START].x, a[START].y,
                    a[END].x, a[END].y);
    }
    void unknown(int, int16_t) {}

private:
    struct Pixel {
        int16_t x = 0, y = 0;
    };
    Pixel pixel(Point p) const {
        // Pixels count from the window's own corner, and y is turned over: max_y gives row 0.
        return {dev::pen_pixel((p.x - w_.min_x) * x_scale_),
                dev::pen_pixel((w_.max_y - p.y) * y_scale_)};
    }

    dev::Raster& screen_;
    const FigureWindow& w_;
    double x_scale_, y_scale_;
    Point pen_;
    Pixel pen_pixel_;
    bool pen_pixel_known_ = false;
};

}  // namespace

FigureWindow editor_figure_window() {
    FigureWindow w;
    w.left = 0;
    w.top = 20;
    w.right = 639;
    w.bottom = 459;
    // 439 / 639, about 0.687, so y runs from about -0.3435 to 0.3435 and one world unit is 639
    // pixels both ways.
    const double h = static_cast<double>(w.bottom - w.top) / (w.right - w.left);
    w.min_x = -0.5;
    w.max_x = 0.5;
    w.min_y = -h / 2;
    w.max_y = h / 2;
    constexpr uint8_t FRAME = 1, TITLE = 0;
    w.covered = {
        {20, 0, 255, FRAME}, {20, 256, 391, TITLE}, {20, 392, 639, FRAME}, {459, 0, 639, FRAME}};
    return w;
}

std::vector<uint8_t> figure_window_pixels(const FigureWindow& window, const FIG_HEADER& header,
                                          const std::vector<FIG_DETAIL>& elements) {
    dev::Raster screen;
    screen.set_mode(window.mode);
    // The viewport and background colour are set before the clear, which fills only the viewport.
    screen.set_viewport(window.left, window.top, window.right, window.bottom);
    screen.set_window(1, window.min_x, window.max_y, window.max_x, window.min_y);
    screen.set_bk_color(window.fill_colour);
    screen.clear_screen(dev::CLEAR_VIEWPORT);

    WindowSink sink(screen, window);
    screen.set_color(window.mark_colour);
    figwalk::walk_origin_mark(header.origin_x, header.origin_y, sink);
    screen.set_color(window.line_colour);
    // The display command: the figure at its scale, its origin at world (0, 0).
    const figwalk::Transform t{header.origin_x, header.origin_y, 0.0, 0.0,
                               header.scale,    header.scale};
    figwalk::Carried fresh;
    figwalk::walk_details(elements.data(), static_cast<int>(elements.size()), t, fresh, sink);

    // The runs and the reading below use whole-screen coordinates; with the window's viewport
    // still set, a run at row 20 would land on row 40.
    screen.set_viewport(0, 0, static_cast<int16_t>(screen.config().width - 1),
                        static_cast<int16_t>(screen.config().height - 1));
    for (const FigureWindow::Run& run : window.covered) {
        screen.set_color(run.colour);
        screen.move_to(run.x1, run.y);
        screen.line_to(run.x2, run.y);
    }

    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(window.width()) * static_cast<size_t>(window.height()));
    // Point (x, y) ends up at index (y - top) * width + (x - left); the editor's window gives 640
    // * 440 = 281600 bytes.
    for (int y = window.top; y <= window.bottom; ++y)
        for (int x = window.left; x <= window.right; ++x)
            pixels.push_back(static_cast<uint8_t>(screen.pixel(x, y)));
    return pixels;
}

}  // namespace figtool
