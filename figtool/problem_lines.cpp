/*
 * Folds equal messages that follow one another into one printed line; a run is printed only when a
 * different message or finish ends it, so finish must come after the last add.
 */
#include "problem_lines.h"

#include <cstdio>

namespace figtool {

void ProblemLines::add(int64_t offset, std::string_view message) {
    ++count_;
    // run_ is 0 before the first problem, so even an empty first message starts a run.
    if (run_ > 0 && message == message_) {
        last_ = offset;
        ++run_;
        return;
    }
    end_run();
    message_ = message;
    first_ = last_ = offset;
    run_ = 1;
}

// The run gathered so far as one line, or counted once the lines are used up.
void ProblemLines::end_run() {
    if (run_ == 0) return;
    if (lines_ >= MAX_LINES) {
        // The whole run counts, not one line: a run of 5 adds 5.
        unlisted_ += run_;
    } else if (run_ == 1) {
        std::printf("%s: offset %lld: %s\n", path_.c_str(), static_cast<long long>(first_),
                    message_.c_str());
        ++lines_;
    } else {
        std::printf("%s: offsets %lld to %lld: %s (%lld times)\n", path_.c_str(),
                    static_cast<long long>(first_), static_cast<long long>(last_), message_.c_str(),
                    static_cast<long long>(run_));
        ++lines_;
    }
    run_ = 0;
}

void ProblemLines::finish() {
    end_run();
    if (unlisted_ > 0)
        std::printf("%s: %lld more problem%s not listed (only the first %lld lines are)\n",
                    path_.c_str(), static_cast<long long>(unlisted_), unlisted_ == 1 ? "" : "s",
                    static_cast<long long>(MAX_LINES));
    unlisted_ = 0;
}

}  // namespace figtool
