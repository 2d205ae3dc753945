// A console reporter that also prints ratios of benchmark times measured in
// the same run, so that figures compare side by side on a noisy machine.
#pragma once

#include <benchmark/benchmark.h>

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
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Ratio& ratio : ratios_) {
            const double a = times_[ratio.numerator], b = times_[ratio.denominator];
            if (a > 0 && b > 0) std::printf("%s: %.2f\n", ratio.label.c_str(), a / b);
        }
    }

private:
    std::vector<Ratio> ratios_;
    std::map<std::string, double> times_;
};

// The body of a benchmark program's main.
inline int run_with_ratios(int argc, char** argv, std::vector<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
