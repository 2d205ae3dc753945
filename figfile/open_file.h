// Opening a figures file without ever waiting on what is not one: the path
// is opened non-blocking (a named pipe with no writer, a terminal or a tape
// would otherwise hold the program), looked at, and refused unless it is a
// regular file; only then is it read and written as a stream.
#pragma once

#include <string>

#include "stream.h"

namespace figfile {

enum class Access {
    Read,       // an existing file, read only
    ReadWrite,  // an existing file, read and written
    Create,     // a new file only (never one that exists), read and written
};

struct Opened {
    File file;            // null when the open failed or was refused
    int error = 0;        // errno of a failed open; 0 when refused or opened
    // What the path is, when it is not a regular file ("a socket", "a
    // terminal", ...), whether or not the open itself failed.
    const char* kind = nullptr;
    // "is a folder, not a figures file", or the system's reason.
    std::string reason() const;
};

Opened open_regular(const char* path, Access access);

// What a file of this st_mode is, when it is not a regular file ("a folder",
// "a device", ...); nullptr for a regular file.
const char* special_kind(unsigned mode);

}  // namespace figfile
