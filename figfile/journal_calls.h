// The few system calls a journaled change of a figures file makes, behind
// one narrow seam: the change's code calls only these, so that a test can
// record their order (what is synced before what) and make any of them
// fail. The default calls the system.
//
// A build for fuzzing (FIGED_FUZZ_NO_SYNC) makes the syncs do nothing: the
// journal's logic and its order stay, only the wait for the disk goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace figfile {

class JournalCalls {
public:
    virtual ~JournalCalls() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    // All of size bytes at offset, or false.
    virtual bool write(int fd, int64_t offset, const char* data, size_t size);
    // New bytes into the figures file through its stream, flushed.
    virtual bool write_file(FILE* file, int64_t offset, const std::vector<char>& bytes);
    // A file's data and size on the disk (fdatasync): what a change of
    // bytes needs.
    virtual int sync_data(int fd);
    // All of it, its mode and group too, or a folder's entries (fsync).
    virtual int sync(int fd);
    virtual int truncate(int fd, int64_t size);
    virtual int unlink(const char* path);
    virtual int close(int fd);
};

// The system's calls.
JournalCalls& system_calls();

// fsync and fdatasync; nothing in a build for fuzzing.
int durable_sync(int fd);
int durable_sync_data(int fd);

}  // namespace figfile
