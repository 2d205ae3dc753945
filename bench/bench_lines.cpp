// Line drawing: our raster (move_to/line_to on a 640 x 480 mode-0x12 screen)
// against SDL2's software renderer (SDL_RenderDrawLine on a 640 x 480
// surface), drawing the same random lines whose ends are partly off the
// screen. The last line printed is the ratio of the times per line.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "raster.h"
#include "ratio_reporter.h"

namespace {

struct Line {
    int16_t x1, y1, x2, y2;
};

// Fixed seed; coordinates reach half a screen beyond every edge.
const std::vector<Line>& random_lines() {
    static const std::vector<Line> lines = [] {
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> x(-320, 960), y(-240, 720);
        std::vector<Line> out(4096);
        for (Line& l : out)
            l = {int16_t(x(rng)), int16_t(y(rng)), int16_t(x(rng)), int16_t(y(rng))};
        return out;
    }();
    return lines;
}

void BM_RasterLines(benchmark::State& state) {
    dev::Raster raster;
    raster.set_mode(0x12);
    const auto& lines = random_lines();
    int colour = 1;
    for (auto _ : state) {
        for (const Line& l : lines) {
            raster.set_color(int16_t(colour = colour % 15 + 1));
            raster.move_to(l.x1, l.y1);
            raster.line_to(l.x2, l.y2);
        }
        benchmark::DoNotOptimize(raster.pixels().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines.size()));
}
BENCHMARK(BM_RasterLines);

// line_method: the SDL_HINT_RENDER_LINE_METHOD in force when the renderer is
// made ("1" points, SDL's default; "2" the renderer's own line drawing).
void sdl_lines(benchmark::State& state, const char* line_method) {
    SDL_SetHint(SDL_HINT_RENDER_LINE_METHOD, line_method);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    const auto& lines = random_lines();
    int colour = 1;
    for (auto _ : state) {
        for (const Line& l : lines) {
            colour = colour % 15 + 1;
            uint32_t rgb = dev::palette_rgb(0x12, uint8_t(colour));
            SDL_SetRenderDrawColor(renderer, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb),
                                   255);
            SDL_RenderDrawLine(renderer, l.x1, l.y1, l.x2, l.y2);
        }
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(surface->pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines.size()));
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

void BM_SdlSoftwareLines(benchmark::State& state) { sdl_lines(state, "1"); }
BENCHMARK(BM_SdlSoftwareLines);

void BM_SdlSoftwareLinesNative(benchmark::State& state) { sdl_lines(state, "2"); }
BENCHMARK(BM_SdlSoftwareLinesNative);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {{"SDL_RenderDrawLine (default, points) / raster line_to",
                                    "BM_SdlSoftwareLines", "BM_RasterLines"},
                                   {"SDL_RenderDrawLine (line method 2) / raster line_to",
                                    "BM_SdlSoftwareLinesNative", "BM_RasterLines"}});
}
