// A figures file's stream and reads from the file itself.
#include "stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace figfile {

namespace {

Identity identity_of_status(const struct stat& st) {
    return Identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

bool seek(FILE* file, int64_t offset) {
    if (file == nullptr || offset < 0) return false;
    std::clearerr(file);
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

ssize_t read_at(FILE* file, int64_t offset, void* out, size_t n) {
    const int fd = fileno(file);
    if (fd >= 0) {
        ssize_t got;
        do got = pread(fd, out, n, offset);
        while (got < 0 && errno == EINTR);
        return got < 0 ? READ_FAILED : got;
    }
    if (!seek(file, offset)) {
        // A stream in memory cannot be placed past its end, as a file can:
        // there is nothing there.
        const bool past_end = std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) <= offset;
        return past_end ? 0 : CANNOT_PLACE;
    }
    // Bytes read before a failure are good; the failure shows at the next read.
    const size_t got = std::fread(out, 1, n, file);
    return got == 0 && std::ferror(file) ? READ_FAILED : static_cast<ssize_t>(got);
}

int64_t read_file_bytes(FILE* file, int64_t offset, void* out, size_t n) {
    if (file == nullptr || offset < 0 || std::fflush(file) != 0) return -1;
    size_t done = 0;
    while (done < n) {
        const ssize_t got = read_at(file, offset + static_cast<int64_t>(done),
                                    static_cast<char*>(out) + done, n - done);
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

bool read_only(FILE* file) {
    const int fd = file == nullptr ? -1 : fileno(file);
    if (fd < 0) return false;
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
}

std::optional<Identity> identity_of(FILE* file) {
    struct stat st {};
    const int fd = file == nullptr ? -1 : fileno(file);
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return identity_of_status(st);
}

std::optional<Identity> identity_at(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identity_of_status(st);
}

}  // namespace figfile
