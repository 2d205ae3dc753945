// The recovery folder's files and locks (recovery_folder.h).
#include "recovery_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

// Settles which process owns which recovery file and keeps no state in memory: editors share only
// the folder's contents and the flock locks on its files. An id is a file stem such as
// recovery-412, from which recovery_path builds both the .fig and the .lock name. Claiming an id
// and clearing stale locks both go through take_recovery_lock. A descriptor returned from here
// belongs to the caller, and closing it gives up the lock.
fs::path default_recovery_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return fs::path(state) / "figed";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != 0) return fs::path(home) / ".local" / "state" / "figed";
    return {};
}

fs::path recovery_path(const fs::path& folder, const std::string& id, const char* ending) {
    return folder / (id + ending);
}

int take_recovery_lock(const fs::path& folder, const std::string& id, LockFile kind) {
    const fs::path path = recovery_path(folder, id, ".lock");
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW |
                      (kind == LockFile::New ? O_EXCL : 0);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return -1;
    struct stat opened {
    }, named{};
    // The two stats must follow the flock: before it, another process could still unlink the name
    // or make it anew.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        ::stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev)
        return fd;
    ::close(fd);
    return -1;
}

std::vector<std::string> recovery_ids(const fs::path& folder) {
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const fs::path name = entry.path().filename();
        // Only the last extension counts, so recovery-412.fig.damaged is passed over.
        if (name.extension() != ".fig" || !name.string().starts_with("recovery-")) continue;
        // A file whose time cannot be read gets the earliest time and so sorts last.
        std::error_code time_error;
        found.emplace_back(entry.last_write_time(time_error), name.stem().string());
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a > b; });
    std::vector<std::string> ids;
    for (const auto& f : found) ids.push_back(f.second);
    return ids;
}

void remove_stale_locks(const fs::path& folder, const std::string& own_id) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const fs::path name = entry.path().filename();
        if (name.extension() != ".lock" || !name.string().starts_with("recovery-")) continue;
        const std::string id = name.stem().string();
        if (id == own_id || fs::exists(recovery_path(folder, id, ".fig"))) continue;
        // A running editor that has no .fig yet fails here and keeps its lock file. Unlinking
        // before closing means that a process waiting with the old file open finds its name gone
        // or changed.
        const int fd = take_recovery_lock(folder, id);
        if (fd < 0) continue;
        ::unlink(recovery_path(folder, id, ".lock").c_str());
        ::close(fd);
    }
}

int take_own_recovery_id(const fs::path& folder, std::string& id) {
    const std::string base = "recovery-" + std::to_string(::getpid());
    for (int n = 0; n < 100; ++n) {
        const std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
        if (fs::exists(recovery_path(folder, candidate, ".fig"))) continue;
        // An existing lock file fails here even when nobody holds it, and the next candidate is
        // tried: recovery-412-1 after recovery-412.
        const int fd = take_recovery_lock(folder, candidate, LockFile::New);
        if (fd < 0) continue;
        id = candidate;
        return fd;
    }
    return -1;
}
