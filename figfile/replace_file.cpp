#include "replace_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "journal_calls.h"
#include "open_file.h"

namespace figfile {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PART = ".part-";
constexpr size_t RANDOM_PART = 6;  // the XXXXXX of mkstemp

mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The folder's entry for the renamed file reaches the disk too.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    durable_sync(fd);
    ::close(fd);
}

// True for ".<name>.part-XXXXXX" (any name when name is empty).
bool is_temporary(std::string_view entry, const std::string& name) {
    if (entry.size() < 1 + PART.size() + RANDOM_PART || entry[0] != '.') return false;
    const size_t part = entry.size() - RANDOM_PART - PART.size();
    if (entry.substr(part, PART.size()) != PART) return false;
    return name.empty() ? part > 1 : entry.substr(1, part - 1) == name;
}

}  // namespace

std::string temporary_name(const std::string& name) {
    return "." + name + std::string(PART) + std::string(RANDOM_PART, 'X');
}

void remove_leftovers(const fs::path& folder, const std::string& name) {
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(folder.empty() ? fs::path(".") : folder, error))
        if (is_temporary(entry.path().filename().native(), name)) remove_if_abandoned(entry.path());
}

// A regular file whose lock can be taken: its writer is gone. The name must
// still be the file locked.
void remove_if_abandoned(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
        ::unlink(path.c_str());
    ::close(fd);
}

std::map<std::string, std::vector<fs::path>> temporary_files(const fs::path& folder) {
    std::map<std::string, std::vector<fs::path>> found;
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(folder.empty() ? fs::path(".") : folder, error)) {
        const fs::path filename = entry.path().filename();
        const std::string_view file = filename.native();
        if (!is_temporary(file, {})) continue;
        // ".<name>.part-XXXXXX": the name between the dot and the part.
        found[std::string(file.substr(1, file.size() - 1 - PART.size() - RANDOM_PART))].push_back(
            entry.path());
    }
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

bool ReplaceFile::open(const std::string& target, Leftovers leftovers) {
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
    std::string pattern = (folder / temporary_name(name)).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return fail("cannot create a temporary file", errno);
    temporary_ = pattern;
    // Held while the file is written: a next run sees that its writer lives.
    ::flock(fd, LOCK_EX | LOCK_NB);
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

bool ReplaceFile::commit(std::optional<mode_t> mode, Sync sync) {
    if (stream_ == nullptr) return false;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) return fail("write error", errno);
    const int fd = ::fileno(stream_);
    struct stat made {};
    if (::fstat(fd, &made) != 0) return fail("write error", errno);
    // The owner first: a change of owner clears the set-id bits of the mode.
    if (existed_ && (made.st_uid != owner_ || made.st_gid != group_) &&
        ::fchown(fd, owner_, group_) != 0)
        return fail("cannot keep the file's owner and group", errno);
    const mode_t wanted = existed_ ? mode_ : mode.value_or(new_file_mode());
    if (::fchmod(fd, wanted) != 0) return fail("cannot keep the file's mode", errno);
    if (sync == Sync::Yes && durable_sync(fd) != 0) return fail("cannot sync", errno);
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0) return fail("write error", errno);
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        return fail("cannot replace the file", errno);
    temporary_.clear();
    if (sync == Sync::Yes) sync_folder(fs::path(target_).parent_path());
    return true;
}

}  // namespace figfile
