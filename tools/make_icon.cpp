// figed_icon DIR SIZE...: the program's icon, a house on the editor's black
// screen, drawn by the editor's raster at each size (no scaling, so small
// sizes stay sharp) and written as DIR/SIZExSIZE/apps/figed.png.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "png_file.h"
#include "raster.h"

namespace {

// Never drawn in the icon: the pixels left in it are transparent.
constexpr int16_t CLEAR = 5;
constexpr int16_t SCREEN = 0, FRAME = 7, WALLS = 15, ROOF = 12, SUN = 14, HILL = 10, CLOUD = 11;
// Room around the icon on the raster's screen for the thick strokes.
constexpr int16_t MARGIN = 16;

struct Point {
    double x, y;
};

// Strokes about 1/24 of the icon wide: each one is drawn again with the
// viewport moved over a small disc of offsets.
class IconPainter {
public:
    IconPainter(dev::Raster& screen, int size) : screen_(screen), size_(size) {}

    template <class Draw>
    void stroke(int16_t colour, Draw&& draw) {
        const int r = size_ / 48;
        screen_.set_color(colour);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                if (dx * dx + dy * dy > r * r) continue;
                place(dx, dy);
                draw();
            }
        place(0, 0);
    }

    void polyline(int16_t colour, std::initializer_list<Point> points) {
        stroke(colour, [&] {
            bool first = true;
            for (const Point& p : points) {
                int vx = 0, vy = 0;
                screen_.window_to_view(p.x, p.y, vx, vy);
                if (first)
                    screen_.move_to(static_cast<int16_t>(vx), static_cast<int16_t>(vy));
                else
                    screen_.line_to(static_cast<int16_t>(vx), static_cast<int16_t>(vy));
                first = false;
            }
        });
    }

    void ellipse(int16_t colour, Point c, double rx, double ry) {
        stroke(colour,
               [&] { screen_.ellipse(dev::RECT_BORDER, c.x - rx, c.y + ry, c.x + rx, c.y - ry); });
    }

    void place(int dx, int dy) {
        screen_.set_viewport(static_cast<int16_t>(MARGIN + dx), static_cast<int16_t>(MARGIN + dy),
                             static_cast<int16_t>(MARGIN + dx + size_ - 1),
                             static_cast<int16_t>(MARGIN + dy + size_ - 1));
    }

private:
    dev::Raster& screen_;
    int size_;
};

// The icon spans window coordinates -1 to 1 both ways, y up.
void draw_icon(dev::Raster& screen, int size) {
    screen.set_mode(0x12);
    screen.set_color(CLEAR);
    screen.rectangle(dev::RECT_FILL, 0, 0, 639, 479);
    IconPainter painter(screen, size);
    painter.place(0, 0);
    screen.set_window(1, -1.0, 1.0, 1.0, -1.0);

    const auto edge = static_cast<int16_t>(size / 16);
    const auto far = static_cast<int16_t>(size - 1 - size / 16);
    screen.set_color(SCREEN);
    screen.rectangle(dev::RECT_FILL, edge, edge, far, far);
    painter.stroke(FRAME, [&] { screen.rectangle(dev::RECT_BORDER, edge, edge, far, far); });

    painter.ellipse(SUN, {0.45, 0.45}, 0.2, 0.2);
    painter.polyline(HILL, {{-0.75, -0.55}, {0.75, -0.55}});
    painter.polyline(WALLS,
                     {{-0.55, -0.55}, {0.25, -0.55}, {0.25, 0.0}, {-0.55, 0.0}, {-0.55, -0.55}});
    painter.polyline(ROOF, {{-0.7, 0.0}, {-0.15, 0.45}, {0.4, 0.0}});
    if (size >= 32) {
        painter.polyline(WALLS, {{-0.35, -0.55}, {-0.35, -0.25}, {-0.15, -0.25}, {-0.15, -0.55}});
        painter.ellipse(CLOUD, {-0.45, 0.6}, 0.2, 0.1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: figed_icon DIR SIZE...\n");
        return 2;
    }
    namespace fs = std::filesystem;
    dev::Raster screen;
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 256) {
            std::fprintf(stderr, "figed_icon: size %s is not from 16 to 256\n", argv[i]);
            return 2;
        }
        draw_icon(screen, size);
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const fs::path folder = fs::path(argv[1]) / name / "apps";
        std::error_code error;
        fs::create_directories(folder, error);
        const pictures::Image icon =
            pictures::screen_image(screen, MARGIN, MARGIN, size, size, CLEAR);
        if (!pictures::write_png((folder / "figed.png").string(), icon)) return 1;
    }
    return 0;
}
