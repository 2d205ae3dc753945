// figtool's standard output, checked to its end. For the length of a run
// stdout is a stream over descriptor 1 that keeps the reason of the first
// write that failed, so that the run's end reports it as "figtool: write
// error: REASON" with status 2, even when the write that failed came long
// before (a full disk, /dev/full, a closed descriptor, a pipe whose reader
// left): output that was lost is never reported as a success. A write that
// puts only part of its bytes is followed by one for the rest, so that the
// reason given is that of the call that failed; a write interrupted by a
// signal is made again.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace figtool {

// The two calls on the descriptor, replaceable for the tests.
struct OutputCalls {
    ssize_t (*write)(int fd, const void* data, size_t size) = &::write;
    int (*close)(int fd) = &::close;
};

class CheckedOutput {
public:
    explicit CheckedOutput(int fd = STDOUT_FILENO, OutputCalls calls = {});
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;
    ~CheckedOutput();

    // Flushes standard output and closes the descriptor: the status, or
    // EXIT_TROUBLE when a write or the close failed (reported).
    int close(int status);

private:
    static ssize_t write(void* cookie, const char* data, size_t size);

    int fd_;
    OutputCalls calls_;
    FILE* stream_ = nullptr;  // stdout while the run lasts
    FILE* saved_ = nullptr;   // the stdout it stands for
    int error_ = 0;           // errno of the first write that failed
    bool written_ = false;
};

}  // namespace figtool
