// The problems figtool check reports, kept readable on any input: a run of
// the same problem, one record after another (a stretch of zeros is a record
// of a wrong version every 36 bytes), is one line with the offsets of its
// first and last and how many there were; past MAX_LINES lines the rest are
// only counted, and that count is said once at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace figtool {

class ProblemLines {
public:
    static constexpr int64_t MAX_LINES = 100;

    explicit ProblemLines(std::string path) : path_(std::move(path)) {}
    void add(int64_t offset, std::string_view message);
    // Prints the run still gathered and the number of problems not listed.
    void finish();
    // Every problem added, listed or not.
    int64_t count() const { return count_; }

private:
    void end_run();

    std::string path_;
    std::string message_;  // of the run being gathered
    int64_t first_ = 0, last_ = 0, run_ = 0;
    int64_t lines_ = 0, unlisted_ = 0, count_ = 0;
};

}  // namespace figtool
