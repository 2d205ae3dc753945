// The rollback journal beside a figures file.
#include "journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "figfile.h"
#include "open_file.h"

namespace figfile {

namespace {

constexpr char MAGIC[8] = {'F', 'I', 'G', 'J', 'R', 'N', 'L', 1};
// A side file larger than this was not written by a save (a record is at
// most 36 + 10 x 32767 bytes, and a change touches a few records).
constexpr size_t LARGEST_JOURNAL = size_t{1} << 24;

// A patch and what it covered: the old bytes are those inside the old size.
struct Range {
    int64_t offset = 0;
    std::vector<char> old_bytes;
    std::vector<char> new_bytes;
};

struct Journal {
    int64_t old_size = 0;
    std::vector<Range> ranges;
};

// ---- the side file's bytes ------------------------------------------------------------

void put(std::vector<char>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

uint64_t get(const std::vector<char>& in, size_t at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint64_t{static_cast<unsigned char>(in[at + static_cast<size_t>(i)])} << (8 * i);
    return value;
}

std::vector<char> encode(const Journal& journal) {
    std::vector<char> out(MAGIC, MAGIC + sizeof MAGIC);
    put(out, static_cast<uint64_t>(journal.old_size), 8);
    put(out, journal.ranges.size(), 4);
    for (const Range& r : journal.ranges) {
        put(out, static_cast<uint64_t>(r.offset), 8);
        put(out, r.old_bytes.size(), 4);
        put(out, r.new_bytes.size(), 4);
        out.insert(out.end(), r.old_bytes.begin(), r.old_bytes.end());
        out.insert(out.end(), r.new_bytes.begin(), r.new_bytes.end());
    }
    put(out, hash_bytes(out.data(), out.size()), 8);
    return out;
}

// False for anything but a whole side file.
bool decode(const std::vector<char>& in, Journal& out) {
    if (in.size() < sizeof MAGIC + 8 + 4 + 8 || std::memcmp(in.data(), MAGIC, sizeof MAGIC) != 0)
        return false;
    const size_t body = in.size() - 8;
    if (get(in, body, 8) != hash_bytes(in.data(), body)) return false;
    out.old_size = static_cast<int64_t>(get(in, 8, 8));
    const uint64_t count = get(in, 16, 4);
    size_t at = 20;
    for (uint64_t i = 0; i < count; ++i) {
        if (body - at < 16) return false;
        Range r;
        r.offset = static_cast<int64_t>(get(in, at, 8));
        const uint64_t old_length = get(in, at + 8, 4);
        const uint64_t new_length = get(in, at + 12, 4);
        at += 16;
        if (old_length > new_length || new_length > body - at || r.offset < 0 ||
            r.offset > INT32_MAX)
            return false;
        if (old_length + new_length > body - at) return false;
        const auto from = in.begin() + static_cast<ptrdiff_t>(at);
        const auto split = from + static_cast<ptrdiff_t>(old_length);
        r.old_bytes.assign(from, split);
        r.new_bytes.assign(split, split + static_cast<ptrdiff_t>(new_length));
        at += old_length + new_length;
        out.ranges.push_back(std::move(r));
    }
    return at == body && out.old_size >= 0 && out.old_size <= INT32_MAX;
}

// ---- descriptors --------------------------------------------------------------------------

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// Syncs the folder that holds path, so that a file made or removed there
// stays made or removed. A folder that cannot be synced (some file systems
// refuse) counts as synced.
bool sync_folder(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    ::close(fd);
    return synced;
}

bool write_journal(const std::string& path, const Journal& journal) {
    const std::vector<char> bytes = encode(journal);
    const std::string side = journal_path(path);
    const int fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && sync_folder(side)) return true;
    ::unlink(side.c_str());
    return false;
}

bool remove_journal(const std::string& path) {
    const std::string side = journal_path(path);
    return (::unlink(side.c_str()) == 0 || errno == ENOENT) && sync_folder(side);
}

// The whole side file, or false when there is none (or it cannot be read).
bool read_journal_bytes(const std::string& path, std::vector<char>& out) {
    const int fd = ::open(journal_path(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= LARGEST_JOURNAL;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < out.size()) {
            const ssize_t got =
                ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;  // shorter than it was: torn, decode refuses it
            done += static_cast<size_t>(got);
        }
        out.resize(done);
    }
    ::close(fd);
    return ok;
}

// ---- the figures file through its stream ---------------------------------------------------

int64_t file_size(FILE* file) {
    const int fd = fileno(file);
    if (fd >= 0) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_size : -1;
    }
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    return std::ftell(file);
}

// Syncs the stream's file (a stream without a descriptor has nothing to sync).
bool sync_file(FILE* file) {
    if (std::fflush(file) != 0) return false;
    const int fd = fileno(file);
    return fd < 0 || ::fsync(fd) == 0;
}

bool cut_to(FILE* file, const std::string& path, int64_t size) {
    const int64_t now = file_size(file);
    if (now < 0) return false;
    if (now <= size) return true;
    const int fd = fileno(file);
    return fd >= 0 ? ::ftruncate(fd, size) == 0 : ::truncate(path.c_str(), size) == 0;
}

bool write_at(FILE* file, int64_t offset, const std::vector<char>& bytes) {
    return seek(file, offset) &&
           (bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, file) == 1);
}

// Puts the old bytes back and the size. Every step is tried, so that as much
// as can be is back. Bytes of the change the stream may still hold are
// written over here (or cut off with the size), so they need no dropping.
bool put_back(FILE* file, const std::string& path, const Journal& journal) {
    bool ok = true;
    for (const Range& r : journal.ranges) ok = write_at(file, r.offset, r.old_bytes) && ok;
    ok = std::fflush(file) == 0 && ok;
    ok = cut_to(file, path, journal.old_size) && ok;
    return sync_file(file) && ok;
}

// True when the file holds what the journal's change can have left: its old
// size at least, and in each range, byte by byte, the old byte or the new
// one (past the old size, the new byte or a hole). Anything else means the
// side file belongs to another file's content (the file was replaced since),
// and putting its bytes back would damage it.
bool change_of_this_file(FILE* file, const Journal& journal) {
    const int64_t size = file_size(file);
    if (size < journal.old_size) return false;
    for (const Range& r : journal.ranges) {
        std::vector<char> now(r.new_bytes.size());
        const int64_t got = read_file_bytes(file, r.offset, now.data(), now.size());
        if (got < static_cast<int64_t>(r.old_bytes.size())) return false;
        for (size_t i = 0; i < static_cast<size_t>(got); ++i) {
            const bool inside = i < r.old_bytes.size();
            if (now[i] != r.new_bytes[i] && now[i] != (inside ? r.old_bytes[i] : 0)) return false;
        }
    }
    return true;
}

// What undoes the patches: the bytes they cover inside the old size.
bool journal_for(FILE* file, std::span<const Patch> patches, Journal& out) {
    out.old_size = file_size(file);
    if (out.old_size < 0) return false;
    for (const Patch& p : patches) {
        if (p.offset < 0) return false;
        const int64_t end =
            std::min<int64_t>(p.offset + static_cast<int64_t>(p.bytes.size()), out.old_size);
        Range r;
        r.offset = p.offset;
        r.new_bytes = p.bytes;
        r.old_bytes.resize(static_cast<size_t>(std::max<int64_t>(end - p.offset, 0)));
        if (read_file_bytes(file, p.offset, r.old_bytes.data(), r.old_bytes.size()) !=
            static_cast<int64_t>(r.old_bytes.size()))
            return false;
        out.ranges.push_back(std::move(r));
    }
    return true;
}

}  // namespace

uint64_t hash_bytes(const void* data, size_t size, uint64_t hash) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
    return hash;
}

std::string journal_path(const std::string& path) { return path + "-journal"; }

ChangeLock::ChangeLock(FILE* file) {
    const int fd = file == nullptr ? -1 : fileno(file);
    if (fd < 0) return;
    int got;
    do got = ::flock(fd, LOCK_EX);
    while (got != 0 && errno == EINTR);
    if (got == 0) fd_ = fd;
}

ChangeLock::~ChangeLock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

bool write_change(FILE* file, const std::string& path, std::span<const Patch> patches) {
    if (file == nullptr || std::fflush(file) != 0) return false;
    // A change left half done (its undo failed) is undone before another
    // side file could take its place.
    if (undo_interrupted_change(file, path) == Pending::CannotUndo) return false;
    Journal journal;
    if (!journal_for(file, patches, journal) || !write_journal(path, journal)) return false;
    bool written = true;
    for (const Patch& p : patches) {
        written = write_at(file, p.offset, p.bytes);
        if (!written) break;
    }
    if (written && sync_file(file)) return remove_journal(path);
    if (put_back(file, path, journal)) remove_journal(path);
    return false;
}

Pending undo_interrupted_change(FILE* file, const std::string& path) {
    std::vector<char> bytes;
    if (!read_journal_bytes(path, bytes)) return Pending::None;
    Journal journal;
    if (!decode(bytes, journal) || (file != nullptr && !change_of_this_file(file, journal))) {
        remove_journal(path);
        return Pending::None;
    }
    if (file == nullptr || read_only(file) || !put_back(file, path, journal) ||
        !remove_journal(path))
        return Pending::CannotUndo;
    return Pending::Undone;
}

Pending settle_interrupted_change(const std::string& path) {
    struct stat st {};
    // Neither the side file nor the figures file is opened unless it is a
    // regular file: a named pipe in either place would block.
    if (::lstat(journal_path(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return Pending::None;
    File file = open_regular(path.c_str(), Access::ReadWrite).file;
    if (!file) file = open_regular(path.c_str(), Access::Read).file;
    if (!file) return Pending::None;  // the caller's own open tells why
    Pending pending;
    {
        const ChangeLock lock(file.get());
        pending = undo_interrupted_change(file.get(), path);
    }
    return std::fclose(file.release()) == 0 ? pending : Pending::CannotUndo;
}

}  // namespace figfile
