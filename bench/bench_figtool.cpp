// figtool on a file of 10,000 figures: check, list and compact side by side
// with one sequential read of the file and with one walk of its chain (each
// header and each live figure's slots read, nothing done with them: the
// least that any command that walks the file does; a read of the bytes
// alone is a copy of 86 bytes a figure, a few nanoseconds, below what
// parsing a figure costs, so that ratio measures the parse, not the
// command); list also side by side with one walk that makes each row's text
// once, the least a listing of its rows does (the text of a row, three of
// its numbers floats written as the shortest text that reads back the
// same, costs several walks of its figure); check on 1 MiB and 2 GB of zeros (sparse files, read once
// before they are timed so that the page cache holds them), side by side
// with each other and with a read of the 2 GB; export --all of 1,000 and
// 4,000 figures to SVG in figures per second, of distinct names and of one
// name; and the speed code of list's rows and check's names beside the
// plain way, to show what it is worth. The commands run in this process,
// their output thrown away.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "command_line.h"
#include "figfile.h"
#include "figure.h"
#include "json.h"
#include "list_table.h"
#include "live_names.h"
#include "ratio_reporter.h"
#include "stored_figures.h"

namespace {

namespace fs = std::filesystem;

constexpr int FIGURES = 10000;
constexpr int EXPORTED = 1000;
constexpr int ELEMENTS = 5;

fs::path folder;

std::string write_file(const char* name, int figures, bool one_name = false) {
    const std::string path = (folder / name).string();
    FILE* out = std::fopen(path.c_str(), "w+b");
    std::vector<FIG_DETAIL> elements;
    for (int k = 0; k < ELEMENTS; ++k)
        elements.push_back({k == 0 ? DETAIL_MOVE : DETAIL_DRAW, 0.01f * k, 0.02f * (k % 2)});
    int64_t offset = 0;
    for (int i = 0; i < figures; ++i) {
        FIG_HEADER h{FIG_VERSION, 0, 0, {}, 0.1f, 0.0f, 0.0f};
        std::snprintf(h.name, sizeof h.name, "F%05d", one_name ? 0 : i);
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

// Every byte of the file read once, into the page cache.
size_t read_whole(const std::string& path) {
    std::vector<char> buffer(1 << 16);
    const int fd = open(path.c_str(), O_RDONLY);
    size_t total = 0;
    while (fd >= 0) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    if (fd >= 0) close(fd);
    return total;
}

// A file of zeros of that size, made sparse: check finds a record of a wrong
// version every 36 bytes. Read once before it is timed: the first read of a
// sparse file is the page cache filling its pages, not the program reading.
std::string zeros_file(const char* name, off_t size) {
    const std::string path = (folder / name).string();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, size) != 0) std::perror(path.c_str());
    close(fd);
    read_whole(path);
    return path;
}

void CheckZeros(benchmark::State& state, off_t size) {
    const std::string file = zeros_file("zeros.fig", size);
    for (auto _ : state)
        if (figtool({"check", file}) != 1) state.SkipWithError("check found no problem");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    std::remove(file.c_str());
}

void CheckZeros1MiB(benchmark::State& state) { CheckZeros(state, off_t{1} << 20); }
void CheckZeros2GB(benchmark::State& state) { CheckZeros(state, off_t{2} << 30); }

void SequentialReadZeros2GB(benchmark::State& state) {
    const std::string file = zeros_file("zeros.fig", off_t{2} << 30);
    for (auto _ : state) benchmark::DoNotOptimize(read_whole(file));
    std::remove(file.c_str());
}

// The walk every command makes: each record's header, each live figure's
// slots, nothing done with them.
void Walk(benchmark::State& state) {
    for (auto _ : state) {
        figfile::File file(std::fopen(big_file.c_str(), "rb"));
        std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 16);
        int64_t slots = 0;
        figtool::visit_live_figures(file.get(), big_file,
                                    [&slots](const figtool::Figure& f) { slots += f.header.count; });
        benchmark::DoNotOptimize(slots);
    }
}

// The least a list of these rows does: one walk, each figure's row made
// once (at the columns' least widths, which these figures fit) and written
// out in blocks as list writes them. list walks a second time first, to
// find the widths, so that it keeps its memory flat; its cost over this
// one is that walk and measure.
void WalkAndRows(benchmark::State& state) {
    FILE* null = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        figfile::File file(std::fopen(big_file.c_str(), "rb"));
        std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 16);
        figtool::ListTable table;
        std::string out;
        table.head(out);
        figtool::visit_live_figures(file.get(), big_file, [&](const figtool::Figure& f) {
            table.row(f, out);
            if (out.size() < (1 << 16)) return;
            std::fwrite(out.data(), 1, out.size(), null);
            out.clear();
        });
        std::fwrite(out.data(), 1, out.size(), null);
        std::fflush(null);
    }
    std::fclose(null);
}

void Run(benchmark::State& state, const char* command) {
    for (auto _ : state)
        if (figtool({command, big_file}) != 0) state.SkipWithError("the command failed");
}

void Check(benchmark::State& state) { Run(state, "check"); }
void List(benchmark::State& state) { Run(state, "list"); }
void Compact(benchmark::State& state) { Run(state, "compact"); }

void ExportAll(benchmark::State& state, int figures, bool one_name = false) {
    const std::string file = write_file("export.fig", figures, one_name);
    const std::string out =
        (folder / ((one_name ? "same" : "svg") + std::to_string(figures))).string();
    for (auto _ : state)
        if (figtool({"export", file, "--all", out}) != 0) state.SkipWithError("export failed");
    state.SetItemsProcessed(state.iterations() * figures);
    state.counters["figures/s"] =
        benchmark::Counter(figures, benchmark::Counter::kIsIterationInvariantRate);
}

void ExportAllSvg(benchmark::State& state) { ExportAll(state, EXPORTED); }
// Four times the figures into a folder four times as full: 4 when the time
// grows with the figures alone.
void ExportAllSvg4000(benchmark::State& state) { ExportAll(state, 4 * EXPORTED); }
// Figures of one name: F00000, F00000-2, F00000-3, ...
void ExportAllOneName(benchmark::State& state) { ExportAll(state, EXPORTED, true); }
void ExportAllOneName4000(benchmark::State& state) { ExportAll(state, 4 * EXPORTED, true); }

// ---- with and without the speed code, side by side --------------------------------------
// The rows of list and the names of check, each as figtool does it and the
// plain way, over the figures of the big file.

std::vector<figtool::Figure> big_figures() {
    figfile::File file(std::fopen(big_file.c_str(), "rb"));
    std::vector<figtool::Figure> figures;
    figtool::read_live_figures(file.get(), big_file, figures);
    return figures;
}

// list's rows as the command makes them (the widths measured over every
// figure, then each row), and (below) the plain way: a string per field,
// then the columns padded to their widest.
void RowsListTable(benchmark::State& state) {
    const std::vector<figtool::Figure> figures = big_figures();
    for (auto _ : state) {
        figtool::ListTable table;
        for (const figtool::Figure& f : figures) table.measure(f);
        std::string out;
        table.head(out);
        for (const figtool::Figure& f : figures) table.row(f, out);
        benchmark::DoNotOptimize(out.data());
    }
}

void RowsPlain(benchmark::State& state) {
    const std::vector<figtool::Figure> figures = big_figures();
    constexpr std::array<size_t, 8> minimum{16, 9, 7, 11, 11, 11, 11, 7};
    for (auto _ : state) {
        std::vector<std::array<std::string, 8>> rows;
        for (const figtool::Figure& f : figures)
            rows.push_back({figtool::json_escaped(f.header.name),
                            std::to_string(f.elements.size()), std::to_string(f.header.count),
                            figtool::number_text(f.header.scale),
                            figtool::number_text(f.header.origin_x),
                            figtool::number_text(f.header.origin_y), std::to_string(f.offset),
                            std::to_string(figfile::record_size(f.header.count))});
        std::array<size_t, 8> widths = minimum;
        for (const auto& row : rows)
            for (size_t i = 0; i < 8; ++i) widths[i] = std::max(widths[i], row[i].size() + (i > 0));
        std::string out;
        for (const auto& row : rows) {
            for (size_t i = 0; i < 8; ++i) {
                if (i > 0) out.append(widths[i] - row[i].size(), ' ');
                out += row[i];
                if (i == 0) out.append(widths[i] - row[i].size(), ' ');
            }
            out += '\n';
        }
        benchmark::DoNotOptimize(out.data());
    }
}

// check's table of names as the command keeps it, and (below) the plain
// way: the name with A to Z folded, in an unordered_map.
void NamesLiveNames(benchmark::State& state) {
    const std::vector<figtool::Figure> figures = big_figures();
    for (auto _ : state) {
        figtool::LiveNames names;
        int64_t sum = 0;
        for (const figtool::Figure& f : figures) sum += names.first_of(f.header.name, f.offset);
        benchmark::DoNotOptimize(sum);
    }
}

void NamesMap(benchmark::State& state) {
    const std::vector<figtool::Figure> figures = big_figures();
    for (auto _ : state) {
        std::unordered_map<std::string, int64_t> names;
        int64_t sum = 0;
        for (const figtool::Figure& f : figures) {
            std::string key(f.header.name, strnlen(f.header.name, 16));
            for (char& c : key)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            sum += names.try_emplace(std::move(key), f.offset).first->second;
        }
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

BENCHMARK(RowsListTable)->Unit(benchmark::kMillisecond);
BENCHMARK(RowsPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(NamesLiveNames)->Unit(benchmark::kMillisecond);
BENCHMARK(NamesMap)->Unit(benchmark::kMillisecond);
BENCHMARK(SequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(Walk)->Unit(benchmark::kMillisecond);
BENCHMARK(WalkAndRows)->Unit(benchmark::kMillisecond);
BENCHMARK(Check)->Unit(benchmark::kMillisecond);
BENCHMARK(List)->Unit(benchmark::kMillisecond);
BENCHMARK(Compact)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckZeros1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckZeros2GB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(SequentialReadZeros2GB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ExportAllSvg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ExportAllSvg4000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ExportAllOneName)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ExportAllOneName4000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    // Memory freed stays with the process, as the thresholds the allocator
    // sets for itself otherwise move with what earlier benchmarks freed:
    // the same walk then took 0.16 or 0.25 ms as the order of the
    // benchmarks had it (its blocks mapped anew, or not, each time).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    char pattern[] = "/tmp/bench_figtoolXXXXXX";
    folder = mkdtemp(pattern);
    big_file = write_file("big.fig", FIGURES);
    const int status = bench::run_with_ratios(
        argc, argv,
        {{"check / one sequential read", "Check", "SequentialRead"},
         {"list / one sequential read", "List", "SequentialRead"},
         {"one walk of the chain / one sequential read", "Walk", "SequentialRead"},
         {"check / one walk of the chain (goal: within 3)", "Check", "Walk"},
         {"list / one walk of the chain (it walks twice and makes text)", "List", "Walk"},
         {"one walk making each row once / one walk of the chain", "WalkAndRows", "Walk"},
         {"list / one walk making each row once (goal: within 3)", "List", "WalkAndRows"},
         {"compact / one sequential read", "Compact", "SequentialRead"},
         {"check of zeros: 2 GB / 1 MiB (2048 when it grows with the file alone)", "CheckZeros2GB",
          "CheckZeros1MiB"},
         {"check of 2 GB of zeros / one read of them", "CheckZeros2GB", "SequentialReadZeros2GB"},
         {"export --all: 4,000 figures / 1,000 (4 when it grows with the figures alone)",
          "ExportAllSvg4000", "ExportAllSvg"},
         {"export --all of one name: 4,000 figures / 1,000 (4 when it grows with the figures "
          "alone)",
          "ExportAllOneName4000", "ExportAllOneName"},
         {"export --all: 1,000 figures of one name / of 1,000 names", "ExportAllOneName",
          "ExportAllSvg"},
         {"list rows: plain / ListTable", "RowsPlain", "RowsListTable"},
         {"list rows ListTable / list", "RowsListTable", "List"},
         {"list rows plain / list", "RowsPlain", "List"},
         {"check names: unordered_map / LiveNames", "NamesMap", "NamesLiveNames"},
         {"check names LiveNames / check", "NamesLiveNames", "Check"},
         {"check names unordered_map / check", "NamesMap", "Check"}},
        // Each benchmark five times, in an order drawn anew each time, and
        // the ratios of the medians: the ratios of single runs one after
        // the other moved by up to half with the order they ran in.
        {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
         "--benchmark_report_aggregates_only=true"});
    fs::remove_all(folder);
    return status;
}
