/*
 * Hands the steps of a journaled change to POSIX and stdio, with failure told by the return value;
 * both sync methods go through the free durable_sync functions, so the fuzzing switch acts in one
 * place.
 */
#include "journal_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "stream.h"

namespace figfile {

int durable_sync(int fd) {
#ifdef FIGED_FUZZ_NO_SYNC
    (void)fd;
    return 0;
#else
    return ::fsync(fd);
#endif
}

int durable_sync_data(int fd) {
#ifdef FIGED_FUZZ_NO_SYNC
    (void)fd;
    return 0;
#else
    // The data and what finds it (the size); not the times, which no
    // reader after a crash needs.
    return ::fdatasync(fd);
#endif
}

int JournalCalls::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

bool JournalCalls::write(int fd, int64_t offset, const char* data, size_t size) {
    while (size > 0) {
        // pwrite may take only part: if 60 of 100 bytes go in, the next pass writes 40 at offset +
        // 60.
        const ssize_t put = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        // A zero return would otherwise loop forever; bytes put by earlier passes stay in the
        // file.
        if (put <= 0) return false;
        data += put;
        offset += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

bool JournalCalls::write_file(FILE* file, int64_t offset, const std::vector<char>& bytes) {
    // fwrite of zero bytes returns 0, so an empty patch skips it; without the flush, a following
    // sync would miss bytes still in the stream's buffer.
    return seek(file, offset) &&
           (bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, file) == 1) &&
           std::fflush(file) == 0;
}

int JournalCalls::sync_data(int fd) { return durable_sync_data(fd); }

int JournalCalls::sync(int fd) { return durable_sync(fd); }

int JournalCalls::truncate(int fd, int64_t size) {
    return ::ftruncate(fd, static_cast<off_t>(size));
}

int JournalCalls::unlink(const char* path) { return ::unlink(path); }

int JournalCalls::close(int fd) { return ::close(fd); }

JournalCalls& system_calls() {
    static JournalCalls calls;  // no state: the system's calls
    return calls;
}

}  // namespace figfile
