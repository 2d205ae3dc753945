// The environment the desktop host prepares before SDL starts: the folder
// Xlib may cache its compose table in, and no session bus launched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "editor_support.h"
#include "start_environment.h"

namespace {

namespace fs = std::filesystem;

// Sets or clears a variable for the test's length, and puts it back after.
class Variable {
public:
    // The old value is copied into a string before the change, because setenv or unsetenv may
    // invalidate the pointer getenv returned. A null value clears the variable, which is not the
    // same as setting it to an empty string.
    Variable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // An empty old_ means the variable was not set at all, so it is cleared again instead of being
    // left as an empty string.
    ~Variable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "(unset)";
}

}  // namespace

TEST(ComposeCache, IsTheEditorsFolderInTheUsersCacheUnlessOneIsNamed) {
    const test_support::TempDir dir("compose_cache");
    const std::string cache = (dir.path() / "cache").string();
    const std::string home = (dir.path() / "home").string();
    struct Case {
        const char* label;
        const char* named;       // XCOMPOSECACHE before
        const char* cache_home;  // XDG_CACHE_HOME
        const char* home;        // HOME
        std::string expected;    // XCOMPOSECACHE after
    };
    const Case cases[] = {
        {"the cache home", nullptr, cache.c_str(), home.c_str(), cache + "/figed/compose"},
        {"no cache home: ~/.cache", nullptr, nullptr, home.c_str(), home + "/.cache/figed/compose"},
        {"a relative cache home is ignored", nullptr, "rel/cache", home.c_str(),
         home + "/.cache/figed/compose"},
        {"one named is kept", "/somewhere/else", cache.c_str(), home.c_str(), "/somewhere/else"},
        {"nowhere to keep it", nullptr, nullptr, nullptr, "(unset)"},
        {"no X display", nullptr, cache.c_str(), home.c_str(), "(unset)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both folders go before each case, so one made by an earlier case can neither satisfy the
        // mode check nor break the check that no folder was made.
        fs::remove_all(dir.path() / "cache");
        fs::remove_all(dir.path() / "home");
        const Variable named("XCOMPOSECACHE", c.named);
        const Variable xdg("XDG_CACHE_HOME", c.cache_home);
        const Variable user_home("HOME", c.home);
        // The label itself picks this case, so rewording it in the table would silently give the
        // case a display.
        const Variable display("DISPLAY", c.label == std::string("no X display") ? nullptr : ":99");
        dev::use_compose_cache();
        EXPECT_EQ(variable("XCOMPOSECACHE"), c.expected);
        if (!c.named && !c.expected.empty() && c.expected != "(unset)") {
            struct stat st {};
            // lstat looks at the name itself, so a link to a folder would fail the check that
            // follows.
            ASSERT_EQ(::lstat(c.expected.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u) << "the cache is the user's alone";
        }
        EXPECT_FALSE(fs::exists("rel")) << "nothing made relative to the working folder";
        if (c.expected == "(unset)") {
            EXPECT_FALSE(fs::exists(cache)) << "no folder made";
        }
    }
}

// A name in the cache that is not a folder of this user's (a link planted
// there) is not given to Xlib.
TEST(ComposeCache, ALinkInTheFoldersPlaceIsNotNamed) {
    const test_support::TempDir dir("compose_link");
    fs::create_directories(dir.path() / "cache" / "figed");
    fs::create_directories(dir.path() / "elsewhere");
    // The link leads to a real folder, so a check that followed links would accept it.
    fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "cache/figed/compose");
    const Variable named("XCOMPOSECACHE", nullptr);
    // The temporary path lives until the end of this declaration, which is enough because setenv
    // copies the value.
    const Variable xdg("XDG_CACHE_HOME", (dir.path() / "cache").c_str());
    // With no display the variable would stay unset anyway, and the test would pass without the
    // link being looked at.
    const Variable display("DISPLAY", ":99");
    dev::use_compose_cache();
    EXPECT_EQ(variable("XCOMPOSECACHE"), "(unset)");
}

TEST(SessionBus, NoneIsLaunchedWhereNoneRuns) {
    const test_support::TempDir dir("session_bus");
    struct Case {
        const char* label;
        const char* address;
        bool bus_at_runtime_folder;
        std::string expected;
    };
    const Case cases[] = {
        {"no bus", nullptr, false, "disabled:"},
        {"a bus named", "unix:path=/run/bus", false, "unix:path=/run/bus"},
        {"a bus at its usual place", nullptr, true, "(unset)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The file made for one case must not be found by the next; removing a missing file is no
        // error.
        fs::remove(dir.path() / "bus");
        // A plain file stands for the bus here, so what counts in this case is that the name
        // exists.
        if (c.bus_at_runtime_folder) std::ofstream(dir.path() / "bus").put('\n');
        const Variable address("DBUS_SESSION_BUS_ADDRESS", c.address);
        const Variable runtime("XDG_RUNTIME_DIR", dir.path().c_str());
        dev::keep_from_launching_a_session_bus();
        EXPECT_EQ(variable("DBUS_SESSION_BUS_ADDRESS"), c.expected);
    }
}
