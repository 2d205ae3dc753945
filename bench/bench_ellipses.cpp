// Ellipse drawing at any size: a circle of radius 10^7 pixels whose rim
// crosses the 640 x 480 screen (its centre ten million pixels away) against
// a circle of radius 200 wholly on it, side by side in one run. The huge one
// costs what its visible part costs, not what its radius would.
#include <benchmark/benchmark.h>

#include "raster.h"
#include "ratio_reporter.h"

namespace {

void draw_circles(benchmark::State& state, double cx, double cy, double r) {
    dev::Raster raster;
    raster.set_mode(0x12);
    int colour = 1;
    for (auto _ : state) {
        raster.set_color(int16_t(colour = colour % 15 + 1));
        raster.ellipse(dev::RECT_BORDER, cx - r, cy - r, cx + r, cy + r);
        benchmark::DoNotOptimize(raster.pixels().data());
        benchmark::ClobberMemory();
    }
}

// The rim passes through (320, 240), crossing the screen from corner to corner.
void BM_HugeCircleCrossingTheScreen(benchmark::State& state) {
    const double r = 1e7;
    draw_circles(state, 320 + 0.6 * r, 240 + 0.8 * r, r);
}
BENCHMARK(BM_HugeCircleCrossingTheScreen)->Unit(benchmark::kMicrosecond);

void BM_SmallCircle(benchmark::State& state) { draw_circles(state, 320, 240, 200); }
BENCHMARK(BM_SmallCircle)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(
        argc, argv,
        {{"circle of radius 10^7 crossing the screen / circle of radius 200",
          "BM_HugeCircleCrossingTheScreen", "BM_SmallCircle"}});
}
