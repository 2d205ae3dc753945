// figtool's standard output, checked to its end. For the length of a run
// stdout is a stream over descriptor 1 that keeps the reason of the first
// write that failed, so that the run's end reports it as "figtool: write
// error: REASON" with status 2, even when the write that failed came long
// before (a full disk, /dev/full, a closed descriptor): output that was lost
// is never reported as a success.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>

namespace figtool {

class CheckedOutput {
public:
    CheckedOutput();
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;
    ~CheckedOutput();

    // Flushes and closes standard output: the status, or EXIT_TROUBLE when
    // a write or the close failed (reported).
    int close(int status);

private:
    static ssize_t write(void* cookie, const char* data, size_t size);

    FILE* stream_ = nullptr;  // stdout while the run lasts
    FILE* saved_ = nullptr;   // the stdout it stands for
    int error_ = 0;           // errno of the first write that failed
    bool written_ = false;
};

}  // namespace figtool
