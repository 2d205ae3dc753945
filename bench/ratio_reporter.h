// A console reporter that also prints ratios of benchmark times measured in
// the same run, so that figures compare side by side on a noisy machine:
// of the medians of the repetitions, when the benchmarks are repeated.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Ratio {
    std::string label;
    std::string numerator;    // benchmark function name
    std::string denominator;  // benchmark function name
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median")
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Ratio& ratio : ratios_) {
            const double a = median(ratio.numerator), b = median(ratio.denominator);
            if (a > 0 && b > 0) std::printf("%s: %.2f\n", ratio.label.c_str(), a / b);
        }
    }

private:
    // The repetitions' median as the library gave it, or of the runs seen.
    double median(const std::string& name) {
        if (const auto given = medians_.find(name); given != medians_.end()) return given->second;
        std::vector<double>& times = times_[name];
        if (times.empty()) return 0.0;
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }

    std::vector<Ratio> ratios_;
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, double> medians_;
};

// The body of a benchmark program's main. The default flags come before the
// program's own arguments, which override them.
inline int run_with_ratios(int argc, char** argv, std::vector<Ratio> ratios,
                           std::vector<std::string> default_flags = {}) {
    std::vector<char*> args{argv[0]};
    for (std::string& flag : default_flags) args.push_back(flag.data());
    args.insert(args.end(), argv + 1, argv + argc);
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
