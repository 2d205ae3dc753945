#include "replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <system_error>

#include "journal_calls.h"
#include "open_file.h"

namespace figfile {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PART = ".part-";
constexpr size_t RANDOM_PART = 6;  // the XXXXXX of a random name
// Where the temporary file is tried first: a name mkstemp never gives
// (its letters are A to Z, a to z and 0 to 9).
constexpr std::string_view FIRST_PART = "_first";

// The folder's entry for the renamed file reaches the disk too.
void sync_folder(const fs::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    durable_sync(fd);
    ::close(fd);
}

// True for ".<name>.part-XXXXXX" (any name when name is empty).
bool is_temporary(std::string_view entry, const std::string& name) {
    // The length is tested first because the subtraction below is unsigned and would wrap. For
    // ".a.part-Ab12Cd", 14 characters, part is 14 - 6 - 6 = 2, and the name in between is "a".
    if (entry.size() < 1 + PART.size() + RANDOM_PART || entry[0] != '.') return false;
    const size_t part = entry.size() - RANDOM_PART - PART.size();
    if (entry.substr(part, PART.size()) != PART) return false;
    return name.empty() ? part > 1 : entry.substr(1, part - 1) == name;
}

// The names of the temporary files of name in the folder (of any name when
// it is empty). Read with the system's own calls: the library's directory
// iterator builds a path for each entry, where only the names are looked at.
std::vector<std::string> temporary_entries(const fs::path& folder, const std::string& name) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return found;
    while (const dirent* entry = ::readdir(dir))
        if (is_temporary(entry->d_name, name)) found.emplace_back(entry->d_name);
    ::closedir(dir);
    return found;
}

// Takes the lock of the file just created at path, and whether it is still
// the file of that name: a writer that found it before the lock was taken
// may have removed it as abandoned.
// (Where the file system keeps no locks, the name alone is looked at.)
bool locked_at(int fd, const std::string& path) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
}

// A name of the temporary file's own: RANDOM_PART letters and digits in
// place of the pattern's last ones. Without entropy to be had, the time,
// the process and the try make do: a name taken is only a next try.
std::string random_temporary(const fs::path& folder, const std::string& name, int attempt) {
    static constexpr std::string_view LETTERS =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, RANDOM_PART> random{};
    if (::getentropy(random.data(), random.size()) != 0) {
        uint64_t mixed =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<uint64_t>(::getpid()) << 40) ^ static_cast<uint64_t>(attempt);
        for (unsigned char& r : random) {
            mixed = mixed * 6364136223846793005u + 1442695040888963407u;
            r = static_cast<unsigned char>(mixed >> 56);
        }
    }
    std::string path = (folder / temporary_name(name)).string();
    for (size_t i = 0; i < RANDOM_PART; ++i)
        path[path.size() - RANDOM_PART + i] = LETTERS[random[i] % LETTERS.size()];
    return path;
}

// Creates the file at path, locked, or -1 (errno set; EBUSY: it was removed
// as abandoned before its lock was taken).
int create_locked(const std::string& path, mode_t mode) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 || locked_at(fd, path)) return fd;
    ::close(fd);
    errno = EBUSY;
    return -1;
}

// The temporary file is first tried at a name of its own, which a killed
// writer's file is found at again without listing the folder (whose
// entries may be many); an abandoned file there is removed. Where a live
// writer holds that name, a random name is taken, after the name's
// leftovers of any name are removed. The lock is held while the file is
// written: a next run sees that its writer lives. A file removed as
// abandoned before its lock was taken is created again. The mode is given
// at the creation (the umask applied by the system), never by changing the
// process's umask, which every thread shares.
int create_temporary(const fs::path& folder, const std::string& name,
                     ReplaceFile::Leftovers leftovers, mode_t mode, std::string& path) {
    const std::string first = (folder / first_temporary_name(name)).string();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = create_locked(first, mode);
        if (fd >= 0) {
            path = first;
            return fd;
        }
        if (errno == EEXIST)
            remove_if_abandoned(first);
        else if (errno != EBUSY)
            return -1;
    }
    if (leftovers == ReplaceFile::Leftovers::AtTheFirstName) remove_leftovers(folder, name);
    // As mkstemp tries: a name taken is a next one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string random = random_temporary(folder, name, attempt);
        const int fd = create_locked(random, mode);
        if (fd >= 0) {
            path = std::move(random);
            return fd;
        }
        if (errno != EEXIST && errno != EBUSY) return -1;
    }
    errno = EBUSY;
    return -1;
}

}  // namespace

std::string first_temporary_name(const std::string& name) {
    return "." + name + std::string(PART) + std::string(FIRST_PART);
}

std::string temporary_name(const std::string& name) {
    return "." + name + std::string(PART) + std::string(RANDOM_PART, 'X');
}

void remove_leftovers(const fs::path& folder, const std::string& name) {
    for (const std::string& entry : temporary_entries(folder, name))
        remove_if_abandoned(folder / entry);
}

// A regular file whose lock can be taken: its writer is gone. The name must
// still be the file locked.
void remove_if_abandoned(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {
    }, named{};
    // The lock is tried without waiting, as a held one means a live writer. The name is looked up
    // again after locking: it may have been renamed or reused since the open, and then inode or
    // device differ and nothing is removed.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
        ::unlink(path.c_str());
    ::close(fd);
}

std::map<std::string, std::vector<fs::path>> temporary_files(const fs::path& folder) {
    std::map<std::string, std::vector<fs::path>> found;
    for (const std::string& file : temporary_entries(folder, {}))
        // ".<name>.part-XXXXXX": the name between the dot and the part.
        found[file.substr(1, file.size() - 1 - PART.size() - RANDOM_PART)].push_back(folder / file);
    return found;
}

ReplaceFile::~ReplaceFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool ReplaceFile::fail(const std::string& what, int error) {
    error_ = error != 0 ? what + ": " + std::strerror(error) : what;
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
}

bool ReplaceFile::open(const std::string& target, Leftovers leftovers,
                       std::optional<mode_t> new_mode) {
    // A symbolic link (or a chain of them) is followed to the file it names.
    std::error_code ec;
    fs::path path = target;
    if (fs::is_symlink(fs::symlink_status(path, ec))) path = fs::weakly_canonical(path, ec);
    target_ = path.string();
    struct stat st {};
    existed_ = ::stat(target_.c_str(), &st) == 0;
    if (!existed_ && errno != ENOENT) return fail("cannot look at the file", errno);
    if (existed_) {
        if (const char* kind = special_kind(st.st_mode))
            return fail(std::string("it is ") + kind + ", not a regular file", 0);
        if (st.st_nlink > 1)
            return fail("it has " + std::to_string(st.st_nlink) +
                            " hard links, which replacing it would break",
                        0);
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
            return fail("it may not be written", errno);
        mode_ = st.st_mode & 07777;
        owner_ = st.st_uid;
        group_ = st.st_gid;
    }
    const fs::path folder = path.parent_path();
    const std::string name = path.filename().string();
    if (leftovers == Leftovers::Remove) remove_leftovers(folder, name);
    // A new file without a mode of its own gets what the umask leaves of
    // 0666; any other the mode it is to have once written (0600 until then).
    new_mode_ = existed_ ? std::nullopt : new_mode;
    const mode_t creation = !existed_ && !new_mode ? 0666 : 0600;
    const int fd = create_temporary(folder, name, leftovers, creation, temporary_);
    if (fd < 0) return fail("cannot create a temporary file", errno);
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
        const int error = errno;
        ::close(fd);
        return fail("cannot create a temporary file", error);
    }
    return true;
}

bool ReplaceFile::write(std::string_view bytes) {
    if (stream_ == nullptr) return false;
    if (std::fflush(stream_) != 0) return fail("write error", errno);
    const int fd = ::fileno(stream_);
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        // A short write is followed by one for the rest, which says why.
        if (put <= 0) return fail("write error", put < 0 ? errno : EIO);
        done += static_cast<size_t>(put);
    }
    return true;
}

bool ReplaceFile::commit(Sync sync) {
    if (stream_ == nullptr) return false;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) return fail("write error", errno);
    const int fd = ::fileno(stream_);
    struct stat made {};
    if (::fstat(fd, &made) != 0) return fail("write error", errno);
    // The owner first: a change of owner clears the set-id bits of the mode.
    if (existed_ && (made.st_uid != owner_ || made.st_gid != group_) &&
        ::fchown(fd, owner_, group_) != 0)
        return fail("cannot keep the file's owner and group", errno);
    if (existed_ && ::fchmod(fd, mode_) != 0) return fail("cannot keep the file's mode", errno);
    if (new_mode_ && ::fchmod(fd, *new_mode_) != 0)
        return fail("cannot give the file its mode", errno);
    if (sync == Sync::Yes && durable_sync(fd) != 0) return fail("cannot sync", errno);
    // The lock stays, on a second descriptor of the file, until the file
    // has its name: a writer that found it between the close and the
    // rename would take it for abandoned and remove it.
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    const int close_error = errno;
    const bool renamed = closed == 0 && std::rename(temporary_.c_str(), target_.c_str()) == 0;
    const int rename_error = errno;
    if (held >= 0) ::close(held);
    if (closed != 0) return fail("write error", close_error);
    if (!renamed) return fail("cannot replace the file", rename_error);
    temporary_.clear();
    if (sync == Sync::Yes) sync_folder(fs::path(target_).parent_path());
    return true;
}

}  // namespace figfile
