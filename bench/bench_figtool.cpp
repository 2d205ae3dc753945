// figtool on a file of 10,000 figures: check, list and compact side by side
// with one sequential read of the file; export --all of 1,000 figures to SVG
// in figures per second. The commands run in this process, their output
// thrown away.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "figfile.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

constexpr int FIGURES = 10000;
constexpr int EXPORTED = 1000;
constexpr int ELEMENTS = 5;

fs::path folder;

std::string write_file(const char* name, int figures) {
    const std::string path = (folder / name).string();
    FILE* out = std::fopen(path.c_str(), "w+b");
    std::vector<FIG_DETAIL> elements;
    for (int k = 0; k < ELEMENTS; ++k)
        elements.push_back({k == 0 ? DETAIL_MOVE : DETAIL_DRAW, 0.01f * k, 0.02f * (k % 2)});
    int64_t offset = 0;
    for (int i = 0; i < figures; ++i) {
        FIG_HEADER h{FIG_VERSION, 0, 0, {}, 0.1f, 0.0f, 0.0f};
        std::snprintf(h.name, sizeof h.name, "F%05d", i);
        figfile::write_record(out, offset, h, elements, ELEMENTS);
        offset += figfile::record_size(ELEMENTS);
    }
    std::fclose(out);
    return path;
}

// Runs a figtool command line with its standard output sent to /dev/null.
int figtool(std::vector<std::string> args) {
    args.insert(args.begin(), "figtool");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    const int status = figtool::run_command_line(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    dup2(saved, 1);
    close(null);
    close(saved);
    return status;
}

std::string big_file;

void SequentialRead(benchmark::State& state) {
    std::array<char, 65536> buffer{};
    for (auto _ : state) {
        FILE* in = std::fopen(big_file.c_str(), "rb");
        size_t total = 0;
        while (const size_t got = std::fread(buffer.data(), 1, buffer.size(), in)) total += got;
        std::fclose(in);
        benchmark::DoNotOptimize(total);
    }
}

void Run(benchmark::State& state, const char* command) {
    for (auto _ : state)
        if (figtool({command, big_file}) != 0) state.SkipWithError("the command failed");
}

void Check(benchmark::State& state) { Run(state, "check"); }
void List(benchmark::State& state) { Run(state, "list"); }
void Compact(benchmark::State& state) { Run(state, "compact"); }

void ExportAllSvg(benchmark::State& state) {
    const std::string file = write_file("export.fig", EXPORTED);
    const std::string out = (folder / "svg").string();
    for (auto _ : state)
        if (figtool({"export", file, "--all", out}) != 0) state.SkipWithError("export failed");
    state.SetItemsProcessed(state.iterations() * EXPORTED);
    state.counters["figures/s"] =
        benchmark::Counter(EXPORTED, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(SequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(Check)->Unit(benchmark::kMillisecond);
BENCHMARK(List)->Unit(benchmark::kMillisecond);
BENCHMARK(Compact)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportAllSvg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    char pattern[] = "/tmp/bench_figtoolXXXXXX";
    folder = mkdtemp(pattern);
    big_file = write_file("big.fig", FIGURES);
    const int status = bench::run_with_ratios(
        argc, argv,
        {{"check / one sequential read (goal: within 3)", "Check", "SequentialRead"},
         {"list / one sequential read (goal: within 3)", "List", "SequentialRead"},
         {"compact / one sequential read", "Compact", "SequentialRead"}});
    fs::remove_all(folder);
    return status;
}
