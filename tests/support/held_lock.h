// The change lock held by a test for as long as the object lives: flock's
// exclusive lock, waited for without bound, as another program holding it
// would. The programs themselves take it through figfile::Change, which
// waits a bounded time.
#pragma once

#include <sys/file.h>

#include <cerrno>
#include <cstdio>

namespace test_support {

class HeldLock {
public:
    explicit HeldLock(FILE* file) {
        const int fd = file == nullptr ? -1 : fileno(file);
        if (fd < 0) return;
        int got;
        do got = ::flock(fd, LOCK_EX);
        while (got != 0 && errno == EINTR);
        if (got == 0) fd_ = fd;
    }
    ~HeldLock() {
        if (fd_ >= 0) ::flock(fd_, LOCK_UN);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace test_support
