// The environment the desktop host prepares for SDL and Xlib.
#include "start_environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace dev {

namespace fs = std::filesystem;

void keep_from_launching_a_session_bus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    if (runtime && *runtime && fs::exists(fs::path(runtime) / "bus", error)) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

namespace {

// The user's cache folder: XDG_CACHE_HOME when it is an absolute path (a
// relative one is to be ignored), else ~/.cache; empty without either.
fs::path cache_home() {
    const char* named = std::getenv("XDG_CACHE_HOME");
    if (named && *named && fs::path(named).is_absolute()) return named;
    const char* home = std::getenv("HOME");
    if (home && *home && fs::path(home).is_absolute()) return fs::path(home) / ".cache";
    return {};
}

}  // namespace

void use_compose_cache() {
    // Xlib reads the table only for an X display.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    const char* named = std::getenv("XCOMPOSECACHE");
    if (named && *named) return;
    const fs::path home = cache_home();
    if (home.empty()) return;
    const fs::path folder = home / "figed" / "compose";
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
    struct stat st {};
    // Only a folder of this user's (Xlib would refuse any other).
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return;
    ::setenv("XCOMPOSECACHE", folder.c_str(), 1);
}

}  // namespace dev
