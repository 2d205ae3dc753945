// The rollback journal beside a figures file.
//
// The side file's layout, little-endian:
//
//   8 bytes   "FIGJRNL" and a format byte, 2
//   8 bytes   a number drawn at random for this change: a kept side file
//             written over in part (power lost midway; a disk keeps whole
//             sectors, the first always) never reads as the earlier change
//             it held, whose hash covers another number
//   8 bytes   the device of the figures file (st_dev)
//   8 bytes   its inode (st_ino)
//   8 bytes   its size before the change
//   8 bytes   its size after the change
//   4 bytes   the number of ranges
//   per range: 8 bytes offset, 4 bytes old length, 4 bytes new length,
//              the old bytes there (those inside the old size), the new bytes
//   8 bytes   FNV-1a hash of every byte before it
//
// Format 1, left by earlier versions, is the same without the number, the
// device, inode and size after the change. A side file whose first 8 bytes are zero holds
// no change (its change went through); a short one, or one whose hash or
// counts do not hold, was never complete, so nothing had been written in
// place yet: it is removed and the file is left as it is.
#include "journal.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <thread>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "open_file.h"
#include "records.h"
#include "stream.h"

namespace figfile {

namespace {

constexpr char MAGIC[7] = {'F', 'I', 'G', 'J', 'R', 'N', 'L'};
constexpr char FORMAT = 2;
constexpr size_t PREFIX = 8;  // the magic and the format byte
// Where the identity of the figures file a side file was written for lies
// (format 2): after the prefix, the change's nonce, then the file's device
// and inode, 8 bytes each.
constexpr size_t DEVICE_AT = PREFIX + 8;
constexpr size_t INODE_AT = PREFIX + 16;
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
    bool has_identity = false;  // format 1 side files have none
    uint64_t nonce = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t old_size = 0;
    int64_t new_size = 0;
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
    out.push_back(FORMAT);
    put(out, journal.nonce, 8);
    put(out, journal.device, 8);
    put(out, journal.inode, 8);
    put(out, static_cast<uint64_t>(journal.old_size), 8);
    put(out, static_cast<uint64_t>(journal.new_size), 8);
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

// True for a side file whose change went through (its first bytes zeroed).
bool invalidated(std::span<const char> in) {
    return in.size() >= PREFIX &&
           std::all_of(in.begin(), in.begin() + PREFIX, [](char c) { return c == 0; });
}

// False for anything but a whole side file.
bool decode(const std::vector<char>& in, Journal& out) {
    if (in.size() < PREFIX || std::memcmp(in.data(), MAGIC, sizeof MAGIC) != 0) return false;
    const char format = in[sizeof MAGIC];
    if (format != 1 && format != FORMAT) return false;
    out.has_identity = format == FORMAT;
    const size_t fixed = out.has_identity ? 40 + 4 : 8 + 4;
    if (in.size() < PREFIX + fixed + 8) return false;
    const size_t body = in.size() - 8;
    if (get(in, body, 8) != hash_bytes(in.data(), body)) return false;
    size_t at = PREFIX;
    if (out.has_identity) {
        out.nonce = get(in, at, 8);
        out.device = get(in, DEVICE_AT, 8);
        out.inode = get(in, INODE_AT, 8);
        at = INODE_AT + 8;
    }
    out.old_size = static_cast<int64_t>(get(in, at, 8));
    at += 8;
    if (out.has_identity) {
        out.new_size = static_cast<int64_t>(get(in, at, 8));
        at += 8;
    }
    const uint64_t count = get(in, at, 4);
    at += 4;
    int64_t end = out.old_size;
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
        end = std::max(end, r.offset + static_cast<int64_t>(new_length));
        out.ranges.push_back(std::move(r));
    }
    if (!out.has_identity) out.new_size = end;
    return at == body && out.old_size >= 0 && out.old_size <= INT32_MAX && out.new_size >= end &&
           out.new_size <= INT64_C(1) << 40;
}

// ---- the side file ----------------------------------------------------------------------

// A descriptor closed through the calls when it goes.
class Descriptor {
public:
    Descriptor(JournalCalls& calls, int fd) : calls_(calls), fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) calls_.close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || calls_.close(fd) == 0;
    }
    void reset(int fd) {
        close();
        fd_ = fd;
    }

private:
    JournalCalls& calls_;
    int fd_;
};

// Syncs the folder that holds path, so that a file made or removed there
// stays made or removed. A folder that cannot be synced (some file systems
// refuse) counts as synced.
bool sync_folder(JournalCalls& calls, const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
    Descriptor fd(calls, calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (fd.get() < 0) return false;
    return calls.sync(fd.get()) == 0 || errno == EINVAL || errno == ENOTSUP;
}

// What the figures file is and whose: the side file records which file it
// is and takes its mode and group.
struct FileStatus {
    bool known = false;
    Identity identity;
    mode_t mode = 0;
    gid_t group = 0;
    nlink_t links = 1;
    int64_t size = -1;
};

// The stream's file, or for a stream without a descriptor the file at path.
FileStatus status_of(FILE* file, const std::string& path) {
    FileStatus out;
    struct stat st {};
    const int fd = file == nullptr ? -1 : fileno(file);
    if (fd >= 0 ? ::fstat(fd, &st) != 0 : ::stat(path.c_str(), &st) != 0) return out;
    out.known = true;
    out.identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    out.mode = st.st_mode & 0666;
    out.group = st.st_gid;
    out.links = st.st_nlink;
    if (fd >= 0) out.size = st.st_size;  // else the stream's own size may differ
    return out;
}

// The side file takes the figures file's mode.
mode_t side_file_mode(const FileStatus& file) { return file.known ? file.mode : 0644; }

// The side file kept from the last change, opened for this one: a regular
// file of one link that this user may write, in the figures file's mode and
// group (the folder needs no sync then), and no larger than a save's. Its
// owner may be another user (one who saved the file before, in a shared
// folder whose sticky bit keeps this user from removing it): of the same
// mode and group as the file, it may be written by no one who may not write
// the file itself but its owner. size gives its size; -1 when there is none
// such.
int open_kept_side_file(JournalCalls& calls, const std::string& side, const FileStatus& file,
                        int64_t& size) {
    const mode_t mode = side_file_mode(file);
    const int fd =
        calls.open(side.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
        (st.st_mode & 07777) == mode && (!file.known || st.st_gid == file.group) &&
        static_cast<uint64_t>(st.st_size) <= LARGEST_JOURNAL) {
        size = st.st_size;
        return fd;
    }
    calls.close(fd);
    return -1;
}

// True when the open side file's first bytes are zero: it holds no change.
bool holds_no_change(int fd) {
    std::array<char, PREFIX> prefix{};
    ssize_t got;
    do got = ::pread(fd, prefix.data(), prefix.size(), 0);
    while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(prefix.size()) && invalidated(prefix);
}

// True when the figures file was made after the side file was last
// written: its birth time, where the file system keeps one, is later than
// the side file's last change (an inode number may be given again to a
// new file once the old one is gone).
bool born_since(FILE* file, int side_fd) {
#if defined(STATX_BTIME) && !defined(__EMSCRIPTEN__)
    struct statx born {};
    struct stat side {};
    const int fd = fileno(file);
    if (fd < 0 || ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &born) != 0 ||
        (born.stx_mask & STATX_BTIME) == 0 || ::fstat(side_fd, &side) != 0)
        return false;
    // Times of one tick of the file system's clock are taken as later.
    return born.stx_btime.tv_sec > side.st_mtim.tv_sec ||
           (born.stx_btime.tv_sec == side.st_mtim.tv_sec &&
            born.stx_btime.tv_nsec >= side.st_mtim.tv_nsec);
#else
    (void)file;
    (void)side_fd;
    return false;
#endif
}

// True when the open side file's last change was of this file: it names
// its device and inode (zeroing the first bytes leaves them).
bool recorded_for(int fd, const FileStatus& file) {
    std::array<char, INODE_AT + 8> head{};
    ssize_t got;
    do got = ::pread(fd, head.data(), head.size(), 0);
    while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(head.size())) return false;
    const std::vector<char> bytes(head.begin(), head.end());
    return file.known && get(bytes, DEVICE_AT, 8) == file.identity.device &&
           get(bytes, INODE_AT, 8) == file.identity.inode;
}

// Opens the side file for a new change: the kept one when it may serve
// (see open_kept_side_file) and reuse is asked for, else a new one, made
// exclusively and never through a link, with the figures file's mode and
// group. created tells which; size is the kept file's size; lasting is
// false for a new one that could not be given the file's group (this user
// is not of it), which only its owner's group may then read: it must not
// outlast the change.
int open_side_file(JournalCalls& calls, const std::string& side, const FileStatus& file,
                   bool reuse, bool& created, bool& lasting, int64_t& size) {
    created = false;
    lasting = true;
    const mode_t mode = side_file_mode(file);
    if (reuse) {
        const int fd = open_kept_side_file(calls, side, file, size);
        if (fd >= 0) return fd;
    }
    // One not kept as it is (another user's, another mode, or one kept by
    // an earlier change) is made again: the callers have seen that the name
    // holds a regular file or nothing.
    struct stat named {};
    if (::lstat(side.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
        calls.unlink(side.c_str()) != 0)
        return -1;
    const int made =
        calls.open(side.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (made < 0) return -1;
    created = true;
    size = 0;
    // The group first (a member may give a file its group; anyone else's
    // side file keeps theirs), then the mode the umask narrowed.
    struct stat st {};
    if (file.known && ::fstat(made, &st) == 0 && st.st_gid != file.group)
        lasting = ::fchown(made, static_cast<uid_t>(-1), file.group) == 0;
    if (::fchmod(made, mode) != 0) {
        calls.close(made);
        calls.unlink(side.c_str());
        return -1;
    }
    return made;
}

// Writes the journal to the open side file and syncs it (and the folder,
// for a new side file or when told): once this returns true, the change
// may be written. On false the side file is gone.
bool write_journal(JournalCalls& calls, const std::string& side, Descriptor& fd, bool created,
                   bool folder, int64_t size, const Journal& journal) {
    const std::vector<char> bytes = encode(journal);
    const int64_t length = static_cast<int64_t>(bytes.size());
    const bool ok = calls.write(fd.get(), 0, bytes.data(), bytes.size()) &&
                    (created || size == length || calls.truncate(fd.get(), length) == 0) &&
                    // A new side file's mode and group must last as its bytes do.
                    (created ? calls.sync(fd.get()) : calls.sync_data(fd.get())) == 0 &&
                    (!(created || folder) || sync_folder(calls, side));
    if (ok) return true;
    fd.close();
    calls.unlink(side.c_str());
    return false;
}

bool remove_journal(JournalCalls& calls, const std::string& side) {
    return (calls.unlink(side.c_str()) == 0 || errno == ENOENT) && sync_folder(calls, side);
}

// Ends the side file's change: its first bytes zeroed and synced (through
// fd when it is open, else opened by name), or the file removed and the
// folder synced.
bool end_journal(JournalCalls& calls, const std::string& side, Keeping keeping, Descriptor& fd) {
    if (keeping == Keeping::Invalidated) {
        if (fd.get() < 0)
            fd.reset(calls.open(side.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
        if (fd.get() >= 0) {
            const char zeros[PREFIX] = {};
            const bool ok =
                calls.write(fd.get(), 0, zeros, sizeof zeros) && calls.sync_data(fd.get()) == 0;
            if (fd.close() && ok) return true;
        }
    }
    fd.close();
    return remove_journal(calls, side);
}

bool end_journal(JournalCalls& calls, const std::string& side, Keeping keeping) {
    Descriptor none(calls, -1);
    return end_journal(calls, side, keeping, none);
}

#ifdef __EMSCRIPTEN__
// The browser's storage has no disk to wait on, and its page lists every
// file it holds: the side file goes once the change is done.
constexpr Keeping KEEPING = Keeping::Removed;
#else
// Kept: a change then makes no file and syncs no folder (measured in
// bench_figures_file, about half the time of one made and removed).
constexpr Keeping KEEPING = Keeping::Invalidated;
#endif

enum class Found { None, Bytes, Refused };

// An error of a look at the side file that means there is none (no such
// file, or no such folder for either file).
bool absent(int error) { return error == ENOENT || error == ENOTDIR; }

// The whole side file: None when there is none, Refused when it is not a
// regular file or cannot be read (never opened through a link, never
// waited on).
Found read_journal_bytes(const std::string& side, std::vector<char>& out) {
    struct stat named {};
    if (::lstat(side.c_str(), &named) != 0) return absent(errno) ? Found::None : Found::Refused;
    if (!S_ISREG(named.st_mode)) return Found::Refused;
    const int fd = ::open(side.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return absent(errno) ? Found::None : Found::Refused;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && static_cast<uint64_t>(st.st_size) > LARGEST_JOURNAL) {
        // Too large for a save's: someone else's file, left as it is.
        ::close(fd);
        return Found::Refused;
    }
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < out.size()) {
            const ssize_t got =
                ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ok = false;
            if (got <= 0) break;  // shorter than it was: torn, decode refuses it
            done += static_cast<size_t>(got);
        }
        out.resize(done);
    }
    ::close(fd);
    return ok ? Found::Bytes : Found::Refused;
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
bool sync_file(JournalCalls& calls, FILE* file) {
    if (std::fflush(file) != 0) return false;
    const int fd = fileno(file);
    return fd < 0 || calls.sync_data(fd) == 0;
}

// Where a record's deleted byte lies in its header.
constexpr int64_t DELETED_AT = offsetof(FIG_HEADER, deleted);

// True for a range wholly past the old size that starts with a live record
// of this version: a figure the change appended.
bool appended_record(const Range& r, const Journal& journal) {
    return r.offset >= journal.old_size && r.new_bytes.size() >= sizeof(FIG_HEADER) &&
           get(r.new_bytes, 0, 4) == static_cast<uint32_t>(FIG_VERSION) &&
           r.new_bytes[DELETED_AT] == 0;
}

bool cut_to(JournalCalls& calls, FILE* file, const std::string& path, int64_t size) {
    const int fd = fileno(file);
    return fd >= 0 ? calls.truncate(fd, size) == 0 : ::truncate(path.c_str(), size) == 0;
}

// Puts the old bytes back, and the old size when nothing lies past the
// change's own end: bytes another program appended since are kept (and so
// are the change's own bytes before them, which cutting would lose with
// them). Every step is tried, so that as much as can be is back. Bytes of
// the change the stream may still hold are written over here (or cut off
// with the size), so they need no dropping.
bool put_back(JournalCalls& calls, FILE* file, const std::string& path, const Journal& journal) {
    bool ok = true;
    for (const Range& r : journal.ranges) ok = calls.write_file(file, r.offset, r.old_bytes) && ok;
    const int64_t size = file_size(file);
    ok = size >= 0 && ok;
    if (size > journal.old_size && size <= journal.new_size)
        ok = cut_to(calls, file, path, journal.old_size) && ok;
    else if (size > journal.new_size)
        // The records the change appended stay, as another program's bytes
        // after them do; marked superseded, they leave no second live copy.
        for (const Range& r : journal.ranges)
            if (appended_record(r, journal))
                ok = calls.write_file(file, r.offset + DELETED_AT, {1}) && ok;
    return sync_file(calls, file) && ok;
}

// True when the file is the one the journal was written for and holds what
// its change can have left: its old size at least, and in each range, byte
// by byte, the old byte or the new one (past the old size, the new byte or
// a hole; the deleted byte of a record it appended may also be marked, by
// an undo cut short). Anything else means the side file belongs to another
// file, or to content the file no longer has, and putting its bytes back
// would damage it.
bool change_of_this_file(FILE* file, const std::string& path, const Journal& journal) {
    if (journal.has_identity) {
        const FileStatus now = status_of(file, path);
        if (now.known && (now.identity.device != journal.device ||
                          now.identity.inode != journal.inode))
            return false;
    }
    const int64_t size = file_size(file);
    if (size < journal.old_size) return false;
    for (const Range& r : journal.ranges) {
        std::vector<char> now(r.new_bytes.size());
        const int64_t got = read_file_bytes(file, r.offset, now.data(), now.size());
        if (got < static_cast<int64_t>(r.old_bytes.size())) return false;
        const size_t marked = appended_record(r, journal) ? DELETED_AT : SIZE_MAX;
        for (size_t i = 0; i < static_cast<size_t>(got); ++i) {
            const bool inside = i < r.old_bytes.size();
            if (now[i] != r.new_bytes[i] && now[i] != (inside ? r.old_bytes[i] : 0) &&
                !(i == marked && now[i] == 1))
                return false;
        }
    }
    return true;
}

// A number for one change: from the system's random source, else the
// time and the process.
uint64_t random_number() {
    uint64_t number = 0;
    if (::getentropy(&number, sizeof number) == 0) return number;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return hash_bytes(&now, sizeof now, static_cast<uint64_t>(::getpid()));
}

// What undoes the patches: the bytes they cover inside the old size, the
// file's identity and its sizes before and after.
bool journal_for(FILE* file, const FileStatus& identity, std::span<const Patch> patches,
                 Journal& out) {
    out.has_identity = true;
    out.nonce = random_number();
    out.device = identity.identity.device;
    out.inode = identity.identity.inode;
    out.old_size = identity.size >= 0 ? identity.size : file_size(file);
    if (out.old_size < 0) return false;
    out.new_size = out.old_size;
    for (const Patch& p : patches) {
        if (p.offset < 0 || p.offset > INT32_MAX) return false;
        const int64_t patch_end = p.offset + static_cast<int64_t>(p.bytes.size());
        out.new_size = std::max(out.new_size, patch_end);
        const int64_t end = std::min<int64_t>(patch_end, out.old_size);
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

Pending undo_through(JournalCalls& calls, FILE* file, const std::string& path) {
    const std::string side = journal_path(path);
    std::vector<char> bytes;
    const Found found = read_journal_bytes(side, bytes);
    if (found == Found::None) return Pending::None;
    if (found == Found::Refused) return Pending::Refused;
    if (invalidated(bytes)) return Pending::None;
    Journal journal;
    if (!decode(bytes, journal) || (file != nullptr && !change_of_this_file(file, path, journal))) {
        remove_journal(calls, side);
        return Pending::None;
    }
    if (file == nullptr || read_only(file) || !put_back(calls, file, path, journal) ||
        !end_journal(calls, side, KEEPING))
        return Pending::CannotUndo;
    return Pending::Undone;
}

}  // namespace

uint64_t hash_bytes(const void* data, size_t size, uint64_t hash) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
    return hash;
}

std::string journal_path(const std::string& path) {
    // Only a link as the last part changes the folder or the name; a folder
    // reached through a link is the same folder.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                               &std::free);
        if (real) return std::string(real.get()) + "-journal";
        // A dangling link: the file it would make.
        std::error_code error;
        const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
        if (!error) return target.string() + "-journal";
    }
    return path + "-journal";
}

std::string side_file_problem(const std::string& path) {
    const std::string side = journal_path(path);
    struct stat st {};
    if (::lstat(side.c_str(), &st) != 0)
        return side + " cannot be looked at (" + std::strerror(errno) + ")";
    if (S_ISLNK(st.st_mode)) return side + " is a symbolic link, not a side file of a save";
    if (const char* kind = special_kind(st.st_mode))
        return side + " is " + kind + ", not a side file of a save";
    if (static_cast<uint64_t>(st.st_size) > LARGEST_JOURNAL)
        return side + " is larger than any side file of a save";
    const int fd = ::open(side.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return side + " cannot be read (" + std::strerror(errno) + ")";
    ::close(fd);
    return side + " cannot be read";
}

bool change_pending(const std::string& path) {
    std::vector<char> bytes;
    Journal journal;
    return read_journal_bytes(journal_path(path), bytes) == Found::Bytes && !invalidated(bytes) &&
           decode(bytes, journal);
}

std::string in_place_refusal(FILE* file) {
    const FileStatus identity = status_of(file, {});
    if (!identity.known || identity.links <= 1) return {};
    return "has " + std::to_string(identity.links) +
           " hard links, and a change cut short could not be undone through the other names";
}

namespace {

// True when this user may remove the entry at path from its folder (one
// whose sticky bit keeps other users' entries from all but their owners).
bool may_remove(const std::string& path, const std::filesystem::path& folder) {
    struct stat entry {}, place {};
    if (::lstat(path.c_str(), &entry) != 0 || ::stat(folder.c_str(), &place) != 0) return true;
    const uid_t user = ::geteuid();
    return (place.st_mode & S_ISVTX) == 0 || user == 0 || entry.st_uid == user ||
           place.st_uid == user;
}

// The name of the user of uid, or the number (the browser has no users).
std::string user_name(uid_t uid) {
#ifndef __EMSCRIPTEN__
    std::array<char, 1024> buffer{};
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return std::string("user ") + found->pw_name;
#endif
    return "user " + std::to_string(uid);
}

}  // namespace

std::string side_file_refusal(FILE* file, const std::string& path) {
    const std::string side = journal_path(path);
    const std::filesystem::path parent = std::filesystem::path(side).parent_path();
    const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
    struct stat named {};
    const bool exists = ::lstat(side.c_str(), &named) == 0;
    if (exists && !S_ISREG(named.st_mode)) return {};  // the gate refuses it, naming it
    if (exists) {
        int64_t size = -1;
        const int fd = open_kept_side_file(system_calls(), side, status_of(file, path), size);
        if (fd >= 0) {
            ::close(fd);
            return {};
        }
    }
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        // Named as the path names it; the current folder by its full name.
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        return "the folder " + (parent.empty() && !error ? current : folder).string() +
               " cannot be written";
    }
    if (exists && !may_remove(side, folder))
        return std::filesystem::path(side).filename().string() + " is " +
               user_name(named.st_uid) +
               "'s, which this user may neither reuse nor, in a folder with the sticky bit, "
               "remove";
    return {};
}

bool write_change(FILE* file, const std::string& path, std::span<const Patch> patches) {
    return write_change(file, path, patches, system_calls(), KEEPING);
}

bool write_change(FILE* file, const std::string& path, std::span<const Patch> patches,
                  JournalCalls& calls, Keeping keeping) {
    if (file == nullptr || std::fflush(file) != 0) return false;
    FileStatus identity = status_of(file, path);
    if (identity.links > 1) {
        errno = EMLINK;
        return false;
    }
    const std::string side = journal_path(path);
    // The side file kept from the last change, holding none, serves this
    // one through a single descriptor. Anything else, a change left half
    // done (its undo failed) among it, is settled before another side file
    // could take its place.
    Descriptor fd(calls, -1);
    int64_t size = -1;
    bool created = false;
    bool lasting = true;
    // A kept side file holding a change may serve once the change is
    // undone; one that could not be kept as it is cannot.
    bool reuse = false;
    if (keeping == Keeping::Invalidated) {
        fd.reset(open_kept_side_file(calls, side, identity, size));
        reuse = fd.get() >= 0;
        if (reuse && !holds_no_change(fd.get())) fd.close();
    }
    if (fd.get() < 0) {
        const Pending pending = undo_through(calls, file, path);
        if (pending == Pending::CannotUndo || pending == Pending::Refused) return false;
        if (pending == Pending::Undone) identity = status_of(file, path);  // its size is back
        fd.reset(open_side_file(calls, side, identity, reuse, created, lasting, size));
        if (fd.get() < 0) return false;
    }
    // A side file others of the file's group could not read goes with the
    // change, so that they never find one they cannot read.
    if (!lasting) keeping = Keeping::Removed;
    // A kept side file last written for another file (this one was made
    // since, beside it): the folder holds a new name to sync.
    const bool new_name =
        !created && (!recorded_for(fd.get(), identity) || born_since(file, fd.get()));
    Journal journal;
    if (!journal_for(file, identity, patches, journal) ||
        !write_journal(calls, side, fd, created, new_name, size, journal))
        return false;
    if (keeping == Keeping::Removed) fd.close();
    bool written = true;
    for (const Patch& p : patches) {
        written = calls.write_file(file, p.offset, p.bytes);
        if (!written) break;
    }
    if (written && sync_file(calls, file)) return end_journal(calls, side, keeping, fd);
    if (put_back(calls, file, path, journal)) end_journal(calls, side, keeping, fd);
    return false;
}

Pending undo_interrupted_change(FILE* file, const std::string& path) {
    return undo_through(system_calls(), file, path);
}

using Clock = std::chrono::steady_clock;

namespace {

// Turns for the change lock, kept with fcntl's locks (of the open file,
// apart from flock's) on the file's first two bytes:
// - the gate (byte 1): a writer waiting holds it; a reader passes it (takes
//   it shared and lets go) only while no writer waits, so that readers
//   coming one after another never keep a writer out;
// - the queue (byte 0): whoever has passed the gate holds it until it has
//   the change lock, a writer alone, readers together; a writer that ends
//   one change and starts the next finds the readers that waited meanwhile
//   before it.
// The browser's storage and file systems without such locks have no
// turns: the wait is one of chance. Nor have network file systems, which
// make flock's lock out of fcntl's over the whole file: a turn's lock
// would be one with it there, and giving up the turn would give up part of
// the change lock.
constexpr off_t QUEUE = 0, GATE = 1;

// Takes (F_RDLCK, F_WRLCK) or gives up (F_UNLCK) the turn's byte; false
// with errno EAGAIN or EACCES while another program holds it, or another
// errno where there are no turns.
bool turn_lock(int fd, off_t byte, short type) {
#if defined(F_OFD_SETLK) && !defined(__EMSCRIPTEN__)
    struct flock turn {};
    turn.l_type = type;
    turn.l_whence = SEEK_SET;
    turn.l_start = byte;
    turn.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &turn) == 0;
#else
    (void)fd;
    (void)byte;
    (void)type;
    errno = ENOSYS;
    return false;
#endif
}

bool keeps_turns(int fd) {
#if defined(F_OFD_SETLK) && !defined(__EMSCRIPTEN__)
    constexpr std::array<unsigned long, 4> shared_kinds{0x6969,  // NFS
                                                        0x517B,  // SMB
                                                        0xFF534D42, 0xFE534D42};  // CIFS, SMB2
    struct statfs where {};
    return ::fstatfs(fd, &where) != 0 ||
           std::find(shared_kinds.begin(), shared_kinds.end(),
                     static_cast<unsigned long>(where.f_type)) == shared_kinds.end();
#else
    (void)fd;
    return false;
#endif
}

bool busy(int error) { return error == EAGAIN || error == EACCES || error == EINTR; }

// Where a wait for the change lock stands.
enum class Stage { Gate, Queue, Lock };

void end_turns(int fd, Stage stage, bool writer) {
    const int saved = errno;
    if (stage != Stage::Gate) turn_lock(fd, QUEUE, F_UNLCK);
    if (writer && stage != Stage::Gate) turn_lock(fd, GATE, F_UNLCK);
    errno = saved;
}

}  // namespace

bool lock_within(int fd, std::chrono::milliseconds wait, const Waiting& waiting) {
    const Clock::time_point deadline = Clock::now() + wait;
    const int flags = ::fcntl(fd, F_GETFL);
    const bool writer = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
    const short kind = writer ? F_WRLCK : F_RDLCK;
    Stage stage = keeps_turns(fd) ? Stage::Gate : Stage::Lock;
    bool turns = stage == Stage::Gate;
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (stage == Stage::Gate) {
            if (turn_lock(fd, GATE, kind)) {
                if (!writer) turn_lock(fd, GATE, F_UNLCK);
                stage = Stage::Queue;
            } else if (!busy(errno)) {
                stage = Stage::Lock;
                turns = false;
            }
        }
        if (stage == Stage::Queue) {
            if (turn_lock(fd, QUEUE, kind)) {
                stage = Stage::Lock;
            } else if (!busy(errno)) {
                end_turns(fd, Stage::Queue, writer);
                stage = Stage::Lock;
                turns = false;
            }
        }
        if (stage == Stage::Lock) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                if (turns) end_turns(fd, stage, writer);
                return true;
            }
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                if (turns) end_turns(fd, stage, writer);
                return false;
            }
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            if (turns) end_turns(fd, stage, writer);
            errno = EWOULDBLOCK;
            return false;
        }
        if (waiting) waiting();
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds{10});
    }
}

Pending settle_interrupted_change(const std::string& path, std::chrono::milliseconds wait,
                                  const Waiting& waiting) {
    struct stat st {};
    // Neither the side file nor the figures file is opened unless it is a
    // regular file: a named pipe in either place would block.
    if (::lstat(journal_path(path).c_str(), &st) != 0)
        return absent(errno) ? Pending::None : Pending::Refused;
    if (!S_ISREG(st.st_mode)) return Pending::Refused;
    {
        // A side file kept between changes, marked as holding none, needs
        // no lock; anything else is looked at under it.
        std::vector<char> bytes;
        const Found found = read_journal_bytes(journal_path(path), bytes);
        if (found == Found::Refused) return Pending::Refused;
        if (found == Found::None || invalidated(bytes)) return Pending::None;
    }
    File file = open_regular(path.c_str(), Access::ReadWrite).file;
    if (!file) file = open_regular(path.c_str(), Access::Read).file;
    if (!file) return Pending::None;  // the caller's own open tells why
    if (!lock_within(fileno(file.get()), wait, waiting))
        return errno == EWOULDBLOCK ? Pending::Busy : Pending::CannotUndo;
    const Pending pending = undo_interrupted_change(file.get(), path);
    ::flock(fileno(file.get()), LOCK_UN);
    return std::fclose(file.release()) == 0 || pending == Pending::Refused ? pending
                                                                           : Pending::CannotUndo;
}

}  // namespace figfile
