// The gate of every change of a figures file.
#include "change.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "journal.h"

namespace figfile {

namespace {

using Clock = std::chrono::steady_clock;

// How often the path may turn out to name another file before the gate
// gives up: each time another writer replaced it while this one waited.
constexpr int ROUNDS = 16;

}  // namespace

Entry Change::open(Access access) {
    leave();
    access_ = access;
    Opened opened = open_regular(path_.c_str(), access);
    if (!opened.file) {
        error_ = opened.reason();
        return Entry::Failed;
    }
    owned_ = std::move(opened.file);
    const Entry entry = enter(owned_.get());
    reopened_ = false;  // the stream is the gate's own either way
    access_ = Access::ReadWrite;
    return entry;
}

Entry Change::enter(FILE* held) {
    leave();
    reopened_ = false;
    error_.clear();
    const Clock::time_point deadline = Clock::now() + wait_;
    FILE* current = held;
    for (int round = 0; round < ROUNDS; ++round) {
        const int fd = current == nullptr ? -1 : fileno(current);
        // A stream without a descriptor (one in memory) has no other writer.
        if (fd < 0) return settle_locked(current, -1);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max<Clock::duration>(deadline - Clock::now(), Clock::duration::zero()));
        if (!lock_within(fd, left, waiting_)) {
            if (errno == EWOULDBLOCK) return Entry::Busy;
            error_ = std::strerror(errno);
            return Entry::Failed;
        }
        locked_fd_ = fd;
        const std::optional<Identity> here = identity_of(current);
        const std::optional<Identity> named = identity_at(path_);
        if (!named && errno == ENOENT) return Entry::Gone;
        if (!here || !named) {
            error_ = std::strerror(errno);
            return Entry::Failed;
        }
        if (*here == *named) return settle_locked(current, fd);
        // Replaced while this writer waited: what it opened is no longer
        // the file, and a change made there would be lost.
        leave();
        Opened opened = open_regular(path_.c_str(), access_);
        if (!opened.file) {
            error_ = opened.reason();
            return Entry::Failed;
        }
        owned_ = std::move(opened.file);
        reopened_ = true;
        current = owned_.get();
    }
    return Entry::Busy;
}

Entry Change::settle_locked(FILE* file, int fd) {
    locked_fd_ = fd;
    file_ = file;
    Pending pending = undo_interrupted_change(file, path_);
    if (pending == Pending::CannotUndo && read_only(file)) {
        // A reader's stream cannot put the old bytes back; one of the gate's
        // own can, under the lock already held, when the file may be written.
        const File writable = open_regular(path_.c_str(), Access::ReadWrite).file;
        if (writable && identity_of(writable.get()) == identity_of(file))
            pending = undo_interrupted_change(writable.get(), path_);
    }
    if (pending == Pending::CannotUndo) {
        leave();
        return Entry::Unsettled;
    }
    if (pending == Pending::Refused) {
        // Something that is no side file lies in its place: never read as none.
        error_ = side_file_problem(path_);
        leave();
        return Entry::Failed;
    }
    return Entry::Open;
}

File Change::take_reopened() {
    if (!reopened_) return nullptr;
    reopened_ = false;
    return std::move(owned_);
}

File Change::take_file() {
    // Closing the stream ends the lock; the descriptor is not the gate's
    // to unlock any more (its number may be given to another file).
    locked_fd_ = -1;
    file_ = nullptr;
    return std::move(owned_);
}

void Change::leave() {
    if (locked_fd_ >= 0) ::flock(locked_fd_, LOCK_UN);
    locked_fd_ = -1;
    file_ = nullptr;
}

}  // namespace figfile
