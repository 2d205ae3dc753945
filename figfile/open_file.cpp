#include "open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace figfile {

const char* special_kind(unsigned mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

namespace {

// A terminal's device numbers on Linux: the virtual consoles and serial
// lines (4), /dev/tty, /dev/console and /dev/ptmx (5), the pseudo-terminals
// (136 to 143). Asked only where the device could not be opened, so that
// isatty cannot tell.
bool is_terminal_device(dev_t device) {
    const unsigned kind = major(device);
    return kind == 4 || kind == 5 || (kind >= 136 && kind <= 143);
}

// What the file is, told as closely as its kind allows: a character device
// that is a terminal is named so. fd is the file opened, or -1.
const char* kind_of(const struct stat& st, int fd) {
    if (S_ISCHR(st.st_mode) && (fd >= 0 ? ::isatty(fd) == 1 : is_terminal_device(st.st_rdev)))
        return "a terminal";
    return special_kind(st.st_mode);
}

// Why an open of path failed, as far as what the path names tells: a socket
// (which open refuses with "No such device or address"), a terminal, a
// folder opened for writing; for a new file, a symbolic link that leads
// nowhere (which an exclusive create refuses as "File exists").
void look_at_failed(const char* path, Access access, Opened& out) {
    const int error = errno;
    struct stat st {};
    if (::stat(path, &st) == 0) {
        out.kind = kind_of(st, -1);
    } else if (access == Access::Create && error == EEXIST && ::lstat(path, &st) == 0 &&
               S_ISLNK(st.st_mode)) {
        out.kind = "a symbolic link to a missing file";
    }
    if (out.kind == nullptr) out.error = error;
}

}  // namespace

std::string Opened::reason() const {
    if (kind != nullptr) return std::string("is ") + kind + ", not a figures file";
    return std::strerror(error);
}

Opened open_regular(const char* path, Access access) {
    Opened out;
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    flags |= access == Access::Read ? O_RDONLY : O_RDWR;
    if (access == Access::Create) flags |= O_CREAT | O_EXCL;
    const int fd = ::open(path, flags, 0666);
    if (fd < 0) {
        look_at_failed(path, access, out);
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.error = errno;
        ::close(fd);
        return out;
    }
    out.kind = kind_of(st, fd);
    const int status = ::fcntl(fd, F_GETFL);
    if (out.kind == nullptr &&
        (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0))
        out.error = errno;
    FILE* stream = out.kind == nullptr && out.error == 0
                       ? ::fdopen(fd, access == Access::Read ? "rb" : "r+b")
                       : nullptr;
    if (stream == nullptr) {
        if (out.kind == nullptr && out.error == 0) out.error = errno;
        ::close(fd);
        return out;
    }
    out.file.reset(stream);
    return out;
}

}  // namespace figfile
