// Redrawing a full 100-element figure, present of the frame included,
// against a bare clear of the figure window with present, side by side.
// Uses the desktop host when a display is there (the real present cost),
// the scripted host otherwise.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "device.h"
#include "editor.h"
#include "ratio_reporter.h"
#include "scripted_host.h"
#include "sdl_host.h"

namespace {

bool open_editor() {
    dev::install_host(dev::make_sdl_host());
    bool desktop = true;
    if (dev::set_video_mode(0x12) == 0) {
        dev::install_host(std::make_unique<dev::ScriptedHost>());
        desktop = false;
    }
    reset_editor_state_for_start();
    char name[] = "figed";
    char* argv[] = {name, nullptr};
    start_editor(1, argv);
    return desktop;
}

void put(int& i, int16_t type, double x, double y) {
    detail_array[i++] = FIG_DETAIL{type, static_cast<float>(x), static_cast<float>(y)};
}

// Six groups of a polyline, a circle, an arc, an ellipse and a rectangle
// (16 records each), then two line segments: 100 records.
void fill_figure() {
    int i = 0;
    for (int g = 0; g < 6; ++g) {
        const double cx = -0.35 + 0.14 * g, cy = 0.1 * std::sin(g);
        put(i, DETAIL_MOVE, cx - 0.05, cy - 0.2);
        put(i, DETAIL_DRAW, cx + 0.05, cy - 0.25);
        put(i, DETAIL_MOVE, cx, cy);
        put(i, DETAIL_CIRCLE, 0.04, 0.0);
        put(i, DETAIL_MOVE, cx, cy + 0.12);
        put(i, DETAIL_ARC_CORNER1, cx - 0.05, cy + 0.17);
        put(i, DETAIL_ARC_CORNER2, cx + 0.05, cy + 0.07);
        put(i, DETAIL_ARC_START, cx + 0.05, cy + 0.12);
        put(i, DETAIL_ARC_END, cx, cy + 0.17);
        put(i, DETAIL_ELLIPSE_CORNER1, cx - 0.06, cy - 0.05);
        put(i, DETAIL_ELLIPSE_CORNER2, cx + 0.06, cy - 0.12);
        put(i, DETAIL_MOVE, cx - 0.03, cy + 0.25);
        put(i, DETAIL_DRAW, cx + 0.03, cy + 0.25);
        put(i, DETAIL_DRAW, cx + 0.03, cy + 0.3);
        put(i, DETAIL_DRAW, cx - 0.03, cy + 0.3);
        put(i, DETAIL_DRAW, cx - 0.03, cy + 0.25);
    }
    put(i, DETAIL_MOVE, -0.45, -0.3);
    put(i, DETAIL_DRAW, 0.45, 0.3);
    detail_count = static_cast<int16_t>(i);
}

void present() {
    dev::Machine& m = dev::machine();
    m.host->present(m.screen);
    m.screen.clear_dirty();
}

void BM_RedrawFullFigure(benchmark::State& state) {
    for (auto _ : state) {
        redraw_figure(1.0, current_figure.origin_x, current_figure.origin_y);
        present();
    }
}
BENCHMARK(BM_RedrawFullFigure)->Unit(benchmark::kMicrosecond);

void BM_ClearFigureWindow(benchmark::State& state) {
    for (auto _ : state) {
        c_clear_window(1, GRAPHICS);
        present();
    }
}
BENCHMARK(BM_ClearFigureWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const bool desktop = open_editor();
    fill_figure();
    std::printf("host: %s\n", desktop ? "desktop (SDL2)" : "scripted (no display)");
    return bench::run_with_ratios(
        argc, argv,
        {{"redraw of 100 elements / clear of window 1 (both with present)", "BM_RedrawFullFigure",
          "BM_ClearFigureWindow"}});
}
