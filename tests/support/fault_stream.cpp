/*
 * Puts a stdio stream over a file descriptor and checks the fault table in its read and write
 * callbacks. The callbacks share position_, used with pread and pwrite in place of the
 * descriptor's own offset, and written_, the running total that the budget faults measure. Because
 * stdio buffers, a fault strikes when a buffer is flushed or filled, not necessarily at the fwrite
 * that supplied the bytes.
 */
#include "fault_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace test_support {

FaultStream::FaultStream(const char* name, std::vector<Fault> table) : faults(std::move(table)) {
    fd_ = ::open(name, O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return;
    // The cookie is this object, so it must stay alive until the stream is closed.
    stream_ = fopencookie(this, "r+", cookie_io_functions_t{read, write, seek, close});
}

ssize_t FaultStream::read(void* cookie, char* buffer, size_t size) {
    auto* f = static_cast<FaultStream*>(cookie);
    for (const Fault& fault : f->faults) {
        if (fault.kind != Fault::Kind::ReadsFrom) continue;
        if (f->position_ >= fault.at) {
            errno = EIO;
            return -1;
        }
        // With a fault at 10, a 20-byte read from 4 is cut to 6; the next one, at 10, fails.
        size = std::min(size, static_cast<size_t>(fault.at - f->position_));
    }
    const ssize_t got = pread(f->fd_, buffer, size, f->position_);
    if (got > 0) f->position_ += got;
    return got;
}

ssize_t FaultStream::write(void* cookie, const char* buffer, size_t size) {
    return static_cast<FaultStream*>(cookie)->write_here(buffer, size);
}

ssize_t FaultStream::write_here(const char* buffer, size_t size) {
    if (stopped_) {
        errno = EIO;
        return -1;
    }
    const auto wanted = static_cast<int64_t>(size);
    int64_t through = wanted;  // what may reach the file
    int64_t budget = std::numeric_limits<int64_t>::max();
    bool stop = false;
    for (const Fault& fault : faults) {
        switch (fault.kind) {
            case Fault::Kind::ReadsFrom:
                break;
            case Fault::Kind::WritesOver:
                if (fault.at >= position_ && fault.at < position_ + wanted) {
                    errno = EIO;
                    return -1;
                }
                break;
            case Fault::Kind::FailAfter:
            case Fault::Kind::StopAfter:
                // Counts bytes written in all, wherever they went: at 10 with 8 written leaves 2.
                budget = std::min(budget, fault.at - written_);
                stop = stop || fault.kind == Fault::Kind::StopAfter;
                break;
            case Fault::Kind::FullAt:
                // Depends on position instead: limit 10, position 8 and 5 bytes wanted let 2
                // through, while overwriting below the limit passes whole.
                through = std::min(through, std::max<int64_t>(fault.at - position_, 0));
                break;
            case Fault::Kind::ExitAtWrite:
                // _exit flushes no stdio buffers and runs no destructors, so pending data is lost
                // as in a kill.
                _exit(0);
        }
    }
    // A write that lands exactly on the budget succeeds; the next one fails with nothing put.
    const bool crosses_budget = budget < std::min(through, wanted);
    // The budget can be negative when the table was changed after more bytes had been written.
    if (crosses_budget) through = std::max<int64_t>(budget, 0);
    if (through > 0 && pwrite(fd_, buffer, static_cast<size_t>(through), position_) != through)
        return -1;
    written_ += through;
    position_ += through;
    if (through == wanted) return static_cast<ssize_t>(size);
    if (crosses_budget) {
        // The budget is spent: it fails this write only, or every one after.
        std::erase_if(faults, [](const Fault& f) {
            return f.kind == Fault::Kind::FailAfter || f.kind == Fault::Kind::StopAfter;
        });
        stopped_ = stop;
        errno = EIO;
        return -1;
    }
    errno = ENOSPC;
    return through > 0 ? static_cast<ssize_t>(through) : -1;
}

int FaultStream::seek(void* cookie, off64_t* offset, int whence) {
    auto* f = static_cast<FaultStream*>(cookie);
    // The lseek only finds the file's size; moving the descriptor's offset affects no read or
    // write here.
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? f->position_
                                              : lseek(f->fd_, 0, SEEK_END);
    f->position_ = base + *offset;
    *offset = f->position_;
    return 0;
}

int FaultStream::close(void* cookie) {
    auto* f = static_cast<FaultStream*>(cookie);
    f->stream_ = nullptr;
    return ::close(f->fd_);
}

}  // namespace test_support
