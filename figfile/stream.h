// A figures file's stream and reads from the file itself: what every other
// part of figfile (the records, the journal, the opening) builds on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace figfile {

// A stream closed when it goes out of scope.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Positions the stream at an absolute offset, clearing the error indicator of
// an earlier failure so that it is not taken for a new one.
bool seek(FILE* file, int64_t offset);

constexpr ssize_t READ_FAILED = -1;
constexpr ssize_t CANNOT_PLACE = -2;

// Reads up to n bytes at offset from the file itself, or through the stream
// when it has no descriptor (a stream in memory has no other reader: its
// buffer is the file). The bytes read, 0 at the end, else READ_FAILED or
// CANNOT_PLACE.
ssize_t read_at(FILE* file, int64_t offset, void* out, size_t n);

// Reads n bytes at offset from the file itself (what the stream still has
// to write is flushed first): the number read, fewer at the end of the
// file, or -1 when the read fails.
int64_t read_file_bytes(FILE* file, int64_t offset, void* out, size_t n);

// True when the stream was opened for reading only.
bool read_only(FILE* file);

// Device and inode: what a file is, whatever names it.
struct Identity {
    uint64_t device = 0, inode = 0;
    bool operator==(const Identity&) const = default;
};

// The stream's file (none for a stream without a descriptor).
std::optional<Identity> identity_of(FILE* file);
// The file the path names now, links followed.
std::optional<Identity> identity_at(const std::string& path);

}  // namespace figfile
