// The figures file operations on a file of 10,000 figures, side by side with
// a plain sequential read of the same file; the ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device.h"
#include "editor.h"
#include "figfile.h"
#include "scripted_host.h"
#include "test_support.h"

namespace {

constexpr int FIGURES = 10000;
constexpr int ELEMENTS = 5;
constexpr char BASELINE[] = "SequentialRead";

std::string file_path;
long file_size = 0;

void write_file() {
    char path[] = "/tmp/bench_figuresXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) std::abort();
    close(fd);
    file_path = path;
    FILE* out = std::fopen(path, "wb");
    for (int i = 0; i < FIGURES; ++i) {
        FIG_HEADER h{FIG_VERSION, ELEMENTS, 0, {}, 0.1f, 0.0f, 0.0f};
        std::snprintf(h.name, sizeof h.name, "F%05d", i);
        std::fwrite(&h, sizeof h, 1, out);
        for (int k = 0; k < ELEMENTS; ++k) {
            const FIG_DETAIL d{k == 0 ? DETAIL_MOVE : DETAIL_DRAW, 0.01f * k, 0.02f * k};
            std::fwrite(&d, sizeof d, 1, out);
        }
    }
    file_size = std::ftell(out);
    std::fclose(out);
}

// Turns each page of the long list at once, as a key held down would: a
// key at every second poll.
class KeyHeldHost : public dev::ScriptedHost {
public:
    void poll(std::vector<dev::InputEvent>& events) override {
        held_ = !held_;
        if (held_) events.push_back({.kind = dev::InputEvent::KEY, .code = ' '});
    }

private:
    bool held_ = false;
};

void open_editor_on_file() {
    dev::install_host(std::make_unique<KeyHeldHost>());
    c_open_screen();
    mouse_reset();
    reset_editor_state_for_start();
    reset_figure();
    std::snprintf(figures_file_name, sizeof figures_file_name, "%s", file_path.c_str());
    if (open_figures_file(0) != 0) std::abort();
}

void SequentialRead(benchmark::State& state) {
    FILE* in = std::fopen(file_path.c_str(), "rb");
    std::array<char, 65536> buffer{};
    for (auto _ : state) {
        std::fseek(in, 0, SEEK_SET);
        size_t total = 0;
        while (const size_t got = std::fread(buffer.data(), 1, buffer.size(), in)) total += got;
        benchmark::DoNotOptimize(total);
    }
    std::fclose(in);
}

void ListFigures(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(list_figures());
}

void LoadLastFigure(benchmark::State& state) {
    char last[FIG_NAME_SIZE];
    std::snprintf(last, sizeof last, "F%05d", FIGURES - 1);
    for (auto _ : state) {
        const int32_t offset = load_figure(last);
        if (offset < 0) state.SkipWithError("last figure not found");
        benchmark::DoNotOptimize(offset);
    }
}

// Each save walks the whole chain for a free record and a duplicate, then
// appends; the file is cut back untimed so every save sees 10,000 figures.
void SaveNewFigure(benchmark::State& state) {
    for (auto _ : state) {
        std::strcpy(current_figure.name, "NEW");
        detail_count = ELEMENTS;
        figure_offset = -1;
        save_figure();
        state.PauseTiming();
        if (figure_offset != file_size || ftruncate(fileno(figures_file), file_size) != 0)
            state.SkipWithError("new figure not appended");
        state.ResumeTiming();
    }
}

// An in-place save of a loaded figure, side by side: the record written and
// flushed (no sync), written and synced (no side file), and the editor's
// save (the side file written and synced, the record written and synced,
// the kept side file's first bytes zeroed and synced). The other live
// copies of the figure's name are known from the load while the file's size
// and change time stay as the editor left them; InPlaceSaveFileChanged
// touches the file's times before each save (untimed), so that each save
// walks the whole chain for them, as every save did before.
void load_middle_figure() {
    char name[FIG_NAME_SIZE];
    std::snprintf(name, sizeof name, "F%05d", FIGURES / 2);
    std::strcpy(current_figure.name, name);
    figure_offset = load_figure(name);
}

void write_in_place(benchmark::State& state, bool sync) {
    load_middle_figure();
    for (auto _ : state) {
        const bool written =
            figfile::write_record(figures_file, figure_offset, current_figure,
                                  {detail_array, size_t(detail_count)}, ELEMENTS) &&
            std::fflush(figures_file) == 0 && (!sync || fsync(fileno(figures_file)) == 0);
        if (!written) state.SkipWithError("write failed");
    }
}

void InPlaceWriteFlushed(benchmark::State& state) { write_in_place(state, false); }
void InPlaceWriteSynced(benchmark::State& state) { write_in_place(state, true); }

void InPlaceSave(benchmark::State& state) {
    load_middle_figure();
    const int32_t place = figure_offset;
    for (auto _ : state) {
        save_figure();
        if (figure_offset != place) state.SkipWithError("not saved in place");
    }
}

void InPlaceSaveFileChanged(benchmark::State& state) {
    load_middle_figure();
    const int32_t place = figure_offset;
    for (auto _ : state) {
        state.PauseTiming();
        if (futimens(fileno(figures_file), nullptr) != 0) state.SkipWithError("cannot touch");
        state.ResumeTiming();
        save_figure();
        if (figure_offset != place) state.SkipWithError("not saved in place");
    }
}

// A save's own cost against the disk's: fsyncs of a small file in the
// same folder, as many as a save makes (the side file written, the record
// written, the side file ended), one after another.
constexpr int SAVE_SYNCS = 3;

// As many small records written and synced as a save syncs.
bool sync_small_file(int fd) {
    std::array<char, 36> record{};
    for (int i = 0; i < SAVE_SYNCS; ++i) {
        record[0] = static_cast<char>(i);
        if (pwrite(fd, record.data(), record.size(), 0) != 36 || fsync(fd) != 0) return false;
    }
    return true;
}

void SmallFileSyncs(benchmark::State& state) {
    const std::string path = file_path + ".small";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    for (auto _ : state)
        if (!sync_small_file(fd)) state.SkipWithError("small file not synced");
    ::close(fd);
    unlink(path.c_str());
}

// The save and the small-file syncs taken in turn, each timed on its own,
// so that the disk's slow and fast moments fall on both alike: the
// counter SaveOverSyncs is the save's total time over the syncs'.
void SaveBesideSmallFileSyncs(benchmark::State& state) {
    load_middle_figure();
    const int32_t place = figure_offset;
    const std::string path = file_path + ".small";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    using Clock = std::chrono::steady_clock;
    Clock::duration saves{}, syncs{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        save_figure();
        const Clock::time_point saved = Clock::now();
        if (!sync_small_file(fd)) state.SkipWithError("small file not synced");
        saves += saved - start;
        syncs += Clock::now() - saved;
        if (figure_offset != place) state.SkipWithError("not saved in place");
    }
    ::close(fd);
    unlink(path.c_str());
    if (syncs.count() > 0)
        state.counters["SaveOverSyncs"] =
            std::chrono::duration<double>(saves) / std::chrono::duration<double>(syncs);
}

// One journaled change of a record, the side file kept and made invalid
// (the default) against created and removed at every change: the same
// guarantee, the folder synced only when the side file is made.
void journaled_change(benchmark::State& state, figfile::Keeping keeping) {
    load_middle_figure();
    const std::vector<figfile::Patch> change{
        {figure_offset,
         figfile::record_bytes(current_figure, {detail_array, size_t(detail_count)}, ELEMENTS)}};
    for (auto _ : state)
        if (!figfile::write_change(figures_file, figures_file_name, change, figfile::system_calls(),
                                   keeping))
            state.SkipWithError("change failed");
}

void ChangeSideFileKept(benchmark::State& state) {
    journaled_change(state, figfile::Keeping::Invalidated);
}
void ChangeSideFileRemoved(benchmark::State& state) {
    journaled_change(state, figfile::Keeping::Removed);
}

// Prints each benchmark's time as a multiple of the sequential read.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
                cpu_times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
                const auto interleaved = run.counters.find("SaveOverSyncs");
                if (interleaved != run.counters.end()) save_over_syncs_ = interleaved->second.value;
            }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto base = times_.find(BASELINE);
        if (base == times_.end() || base->second <= 0) return;
        std::printf("\nFile of %d figures, %ld bytes; time as a multiple of one sequential read:\n",
                    FIGURES, file_size);
        for (const auto& [name, time] : times_)
            if (name != BASELINE) std::printf("  %-16s %8.2f\n", name.c_str(), time / base->second);
        const auto known = times_.find("InPlaceSave");
        const auto walked = times_.find("InPlaceSaveFileChanged");
        if (known != times_.end() && walked != times_.end() && walked->second > 0 &&
            cpu_times_["InPlaceSaveFileChanged"] > 0)
            std::printf(
                "In-place save, copies known from the load over copies looked for in the "
                "whole file: time %.2f, processor time %.2f\n",
                known->second / walked->second,
                cpu_times_["InPlaceSave"] / cpu_times_["InPlaceSaveFileChanged"]);
        const auto ratio = [this](const char* over, const char* under) {
            const auto a = times_.find(over), b = times_.find(under);
            if (a != times_.end() && b != times_.end() && b->second > 0)
                std::printf("  %-22s / %-22s %6.2f\n", over, under, a->second / b->second);
        };
        std::printf(
            "\nA save against %d fsyncs of a small file on the same disk (goal: at most "
            "1.5), and the side file kept against removed:\n",
            SAVE_SYNCS);
        ratio("InPlaceSave", "SmallFileSyncs");
        if (save_over_syncs_ > 0)
            std::printf("  %-22s / %-22s %6.2f  (taken in turn, one after the other)\n",
                        "InPlaceSave", "SmallFileSyncs", save_over_syncs_);
        ratio("ChangeSideFileKept", "SmallFileSyncs");
        ratio("ChangeSideFileKept", "ChangeSideFileRemoved");
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> cpu_times_;
    double save_over_syncs_ = 0;
};

}  // namespace

BENCHMARK(SequentialRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListFigures)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadLastFigure)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveNewFigure)->Unit(benchmark::kMicrosecond);
BENCHMARK(InPlaceWriteFlushed)->Unit(benchmark::kMicrosecond);
BENCHMARK(InPlaceWriteSynced)->Unit(benchmark::kMicrosecond);
BENCHMARK(InPlaceSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(InPlaceSaveFileChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(SmallFileSyncs)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveBesideSmallFileSyncs)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChangeSideFileKept)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChangeSideFileRemoved)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    write_file();
    open_editor_on_file();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    close_figures_file();
    unlink(file_path.c_str());
    return 0;
}
