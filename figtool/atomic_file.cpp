/*
 * Builds a file's new contents in a temporary file in the same folder and puts it in place with
 * one rename. open follows a symbolic link and creates the temporary file, the caller writes to
 * the stream, and commit flushes, sets the mode, syncs if asked, closes and renames. Whatever
 * stream_ and temporary_ still hold on a failure or at destruction is closed and unlinked.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace figtool {

namespace fs = std::filesystem;

namespace {

mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The folder's entry for the renamed file reaches the disk too.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

AtomicFile::~AtomicFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool AtomicFile::fail(const char* what) {
    // The message is built first, because fclose and unlink may change errno.
    error_ = std::string(what) + ": " + std::strerror(errno);
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    return false;
}

bool AtomicFile::open(const std::string& target) {
    fs::path path = target;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) path = fs::weakly_canonical(path, ec);
    target_ = path.string();
    std::string pattern =
        (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return fail("cannot create a temporary file");
    temporary_ = pattern;
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        close(fd);
        return fail("cannot create a temporary file");
    }
    return true;
}

bool AtomicFile::commit(std::optional<mode_t> mode, Sync sync) {
    if (stream_ == nullptr) return false;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) return fail("write error");
    const int fd = fileno(stream_);
    // mkstemp creates the file for its owner alone, so the mode is set here: the caller's, or else
    // the one the umask allows.
    if (fchmod(fd, mode.value_or(new_file_mode())) != 0) return fail("cannot set the file mode");
    if (sync == Sync::Yes && fsync(fd) != 0) return fail("cannot sync");
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0) return fail("write error");
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        return fail("cannot replace the file");
    // The temporary name no longer exists; left set, the destructor would try to unlink it.
    temporary_.clear();
    if (sync == Sync::Yes) sync_folder(fs::path(target_).parent_path());
    return true;
}

}  // namespace figtool
