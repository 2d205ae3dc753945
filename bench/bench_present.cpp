// Converting a whole 640 x 480 frame of palette indices to ARGB, against a
// plain copy of the converted frame, measured side by side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "frame_convert.h"
#include "ratio_reporter.h"

namespace {

// Two benchmarks each fill one 640 x 480 buffer before their timed loop, so the loop holds only
// the palette conversion or only the memcpy. Main hands their names to run_with_ratios, which
// divides the first time by the second.
constexpr size_t frame_pixels = 640 * 480;

std::vector<uint8_t> sample_frame() {
    std::vector<uint8_t> frame(frame_pixels);
    // 640 * 7 is a multiple of 16, so without i / 640 every row would be alike; with it pixel 0 is
    // 0 and pixel 640 is 1.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>((i * 7 + i / 640) % 16);
    return frame;
}

void BM_IndexToRgb(benchmark::State& state) {
    const std::vector<uint8_t> src = sample_frame();
    const dev::ColourTable table = dev::colour_table(0x12);
    std::vector<uint32_t> dst(frame_pixels);
    for (auto _ : state) {
        dev::index_to_rgb(src, table, dst.data());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // Counts the 4 output bytes of a pixel, not its 1-byte index, so the rate compares directly
    // with the copy's.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_pixels * 4));
}
BENCHMARK(BM_IndexToRgb);

void BM_CopyConvertedFrame(benchmark::State& state) {
    const std::vector<uint32_t> src(frame_pixels, 0xFF55FFFFu);
    std::vector<uint32_t> dst(frame_pixels);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), frame_pixels * 4);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_pixels * 4));
}
BENCHMARK(BM_CopyConvertedFrame);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(
        argc, argv,
        {{"index_to_rgb / memcpy of a 640x480 frame", "BM_IndexToRgb", "BM_CopyConvertedFrame"}});
}
