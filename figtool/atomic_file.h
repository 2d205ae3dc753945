// A file replaced whole or not at all: the bytes go to a temporary file in
// the target's folder, which is flushed, synced and then renamed over the
// target. Until commit succeeds the target is untouched; a failure on the
// way removes the temporary file.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>

namespace figtool {

class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // Creates the temporary file for target (a symbolic link is followed, so
    // that the link stays). False on failure, with error() telling why.
    bool open(const std::string& target);
    FILE* stream() const { return stream_; }
    enum class Sync { Yes, No };
    // Flushes, syncs (unless told not to: a picture can be made again, a
    // figures file cannot) and closes the temporary file, gives it the mode
    // (by default that of a new file under the umask) and renames it over
    // the target. False on failure, with error() telling why.
    bool commit(std::optional<mode_t> mode = std::nullopt, Sync sync = Sync::Yes);
    const std::string& error() const { return error_; }

private:
    bool fail(const char* what);

    std::string target_, temporary_, error_;
    FILE* stream_ = nullptr;
};

}  // namespace figtool
