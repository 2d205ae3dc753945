// One insertion (a circle drawn and its two records appended, then the look
// at the figure that the next wait for the pointer takes) with the recovery
// file written off the editor's thread, with it written and synced before
// the insertion returns (as it once was), and without a recovery file, side
// by side in one run. The recovery folder lies where the user's does (the state folder's
// disk, synced), in a folder of its own that is removed afterwards.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "device.h"
#include "editor.h"
#include "recovery.h"
#include "recovery_folder.h"
#include "scripted_host.h"

namespace {

namespace fs = std::filesystem;

fs::path bench_folder() {
    fs::path base = default_recovery_folder();
    if (base.empty()) base = fs::temp_directory_path() / "figed";
    return base / ("bench-" + std::to_string(::getpid()));
}

void open_editor(const fs::path& recovery_folder) {
    dev::install_host(std::make_unique<dev::ScriptedHost>());
    reset_editor_state_for_start();
    char name[] = "figed";
    char* argv[] = {name, nullptr};
    start_editor(1, argv);
    begin_editing_session(recovery_folder);
}

// Circles until the figure is full, then an empty figure again (untimed).
void insert_circles(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        if (detail_count + 2 >= MAX_DETAILS) {  // the 100th would be reported
            state.PauseTiming();
            detail_count = 0;
            forget_undo_history();
            track_changes();
            state.ResumeTiming();
        }
        const double cx = -0.4 + 0.016 * (n++ % 50), r = 0.02;
        dev::machine().screen.ellipse(2, cx - r, r, cx + r, -r);
        append_detail(DETAIL_MOVE, cx, 0.0);
        append_detail(DETAIL_CIRCLE, r, 0.0);
        track_changes();
    }
}

void BM_InsertionWithoutRecovery(benchmark::State& state) {
    open_editor({});
    insert_circles(state);
}

void insert_with_recovery(benchmark::State& state, bool background) {
    const fs::path folder = bench_folder();
    write_recovery_in_background(background);
    open_editor(folder);
    insert_circles(state);
    finish_recovery_writes();
    reset_editor_state_for_start();
    write_recovery_in_background(true);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void BM_InsertionWithRecovery(benchmark::State& state) { insert_with_recovery(state, true); }

void BM_InsertionWithWaitedRecovery(benchmark::State& state) {
    insert_with_recovery(state, false);
}

BENCHMARK(BM_InsertionWithoutRecovery)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_InsertionWithRecovery)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_InsertionWithWaitedRecovery)->Repetitions(9)->ReportAggregatesOnly(true);

// Prints the medians' differences: what the recovery write adds to one
// insertion, off the editor's thread and waited for.
class AddedTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double without = medians_["BM_InsertionWithoutRecovery"];
        if (without <= 0) return;
        for (const char* name : {"BM_InsertionWithRecovery", "BM_InsertionWithWaitedRecovery"}) {
            const double with = medians_[name];
            if (with <= 0) continue;
            std::printf("%s: median added time per insertion %.1f us (%.2fx an insertion "
                        "without recovery)\n",
                        name, (with - without) / 1000.0, with / without);
        }
        const double off = medians_["BM_InsertionWithRecovery"];
        const double waited = medians_["BM_InsertionWithWaitedRecovery"];
        if (off > 0 && waited > 0)
            std::printf("an insertion that waits for the recovery write takes %.0fx one that "
                        "hands it off the editor's thread\n",
                        waited / off);
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    AddedTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
