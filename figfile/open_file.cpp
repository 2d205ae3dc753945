/*
 * Opens a path without blocking and yields a stdio stream only for a regular file. The kind is
 * judged on the open descriptor, so the file checked is the file used. A failure leaves a kind or
 * an errno, which reason() puts into words.
 */
#include "open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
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

std::string Opened::reason() const {
    if (kind != nullptr) return std::string("is ") + kind + ", not a figures file";
    return std::strerror(error);
}

Opened open_regular(const char* path, Access access) {
    Opened out;
    // O_NONBLOCK, cleared again below, keeps a read-only open of a named pipe from waiting for a
    // writer.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    flags |= access == Access::Read ? O_RDONLY : O_RDWR;
    // With O_EXCL, Create fails with EEXIST when the name is already taken, so no existing file is
    // opened.
    if (access == Access::Create) flags |= O_CREAT | O_EXCL;
    const int fd = ::open(path, flags, 0666);
    if (fd < 0) {
        // A folder opened for writing fails before it can be looked at.
        struct stat st {};
        if (errno == EISDIR && ::stat(path, &st) == 0)
            out.kind = special_kind(st.st_mode);
        else
            out.error = errno;
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.error = errno;
        ::close(fd);
        return out;
    }
    out.kind = special_kind(st.st_mode);
    const int status = ::fcntl(fd, F_GETFL);
    if (out.kind == nullptr &&
        (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0))
        out.error = errno;
    FILE* stream = out.kind == nullptr && out.error == 0
                       ? ::fdopen(fd, access == Access::Read ? "rb" : "r+b")
                       : nullptr;
    if (stream == nullptr) {
        // Here fdopen itself failed; its errno is saved before close can change it.
        if (out.kind == nullptr && out.error == 0) out.error = errno;
        ::close(fd);
        return out;
    }
    out.file.reset(stream);
    return out;
}

}  // namespace figfile
