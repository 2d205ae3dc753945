// A stream over a real file whose reads and writes meet the faults of a
// table, as a failing disk, a full one or a process that is killed would:
// the tests of the figures file run the editor's and figfile's code through
// it. Everything that meets no fault reaches the file as it would.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace test_support {

struct Fault {
    enum class Kind {
        // A read of any byte at or past `at` fails (EIO); one that reaches
        // it stops short before it.
        ReadsFrom,
        // A write that would touch byte `at` fails whole (EIO), each time.
        WritesOver,
        // `at` bytes written in all go through; the write that crosses that
        // puts its first bytes and fails (EIO). Later writes go through
        // again: a disk that failed once.
        FailAfter,
        // The same, but nothing after it reaches the file: the process is
        // gone.
        StopAfter,
        // The file cannot grow past `at` bytes: a write past it puts what
        // fits and fails (ENOSPC); bytes in the file can still be written
        // over. A full disk.
        FullAt,
        // The first write ends the process at once (_exit(0)), before any
        // of it reaches the file.
        ExitAtWrite,
    };
    Kind kind;
    int64_t at = 0;
};

class FaultStream {
public:
    // The file opened for reading and writing; stream() is null when it
    // cannot be. Closing the stream closes the file.
    explicit FaultStream(const char* name, std::vector<Fault> faults = {});
    FaultStream(const FaultStream&) = delete;
    FaultStream& operator=(const FaultStream&) = delete;

    FILE* stream() const { return stream_; }
    // The bytes that reached the file.
    int64_t written() const { return written_; }

    // May be changed while the stream is open: the next read or write meets
    // the table as it is then.
    std::vector<Fault> faults;

private:
    static ssize_t read(void* cookie, char* buffer, size_t size);
    static ssize_t write(void* cookie, const char* buffer, size_t size);
    static int seek(void* cookie, off64_t* offset, int whence);
    static int close(void* cookie);
    ssize_t write_here(const char* buffer, size_t size);

    int fd_ = -1;
    int64_t position_ = 0;
    int64_t written_ = 0;
    bool stopped_ = false;
    FILE* stream_ = nullptr;
};

}  // namespace test_support
