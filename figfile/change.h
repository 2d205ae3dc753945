// The one way into a change of a figures file, for every writer (the
// editor's save, figtool's rename, remove and compact): the file opened,
// its change lock taken within a bounded wait, the path checked to still
// name the file opened (device and inode: another writer may have replaced
// it, as compact does, while this one waited), the file opened anew when it
// does not, and a change cut short undone, all before anything is read for
// the change. The lock is held until the gate is left or goes out of scope;
// nothing that waits for a person may happen inside it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "figfile.h"
#include "journal.h"
#include "open_file.h"
#include "stream.h"

namespace figfile {

enum class Entry {
    Open,       // locked; the path names the file; nothing cut short is left
    Busy,       // another program held the lock for all of the wait
    Gone,       // the path names no file any more (removed since it was opened)
    Unsettled,  // a change cut short is there and cannot be undone here
    Failed,     // the file cannot be opened: error() tells why
};

class Change {
public:
    Change(std::string path, std::chrono::milliseconds wait = LOCK_WAIT)
        : path_(std::move(path)), wait_(wait) {}
    ~Change() { leave(); }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    // Opens the file at the path (ReadWrite or Read) and enters; a file
    // opened anew on the way is opened the same way.
    Entry open(Access access);

    // Enters through a stream the caller keeps open between changes. When
    // the path now names another file, that file is opened (read and
    // written) in its place: take_reopened() then gives it, and the caller
    // puts it where it kept the old stream.
    Entry enter(FILE* held);
    bool reopened() const { return reopened_; }
    File take_reopened();

    // Called before each pause of a wait for another program's lock.
    void when_waiting(Waiting waiting) { waiting_ = std::move(waiting); }

    // The stream inside the gate.
    FILE* file() const { return file_; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

    // The stream owned by the gate (opened by open()), handed over with its
    // lock: the lock ends when it is closed.
    File take_file();

    // Gives up the lock.
    void leave();

private:
    Entry settle_locked(FILE* file, int fd);

    std::string path_;
    std::chrono::milliseconds wait_;
    Waiting waiting_;
    Access access_ = Access::ReadWrite;
    File owned_;
    FILE* file_ = nullptr;
    int locked_fd_ = -1;
    bool reopened_ = false;
    std::string error_;
};

}  // namespace figfile
