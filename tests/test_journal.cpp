// The rollback journal beside a file: the order of its system calls (what
// must be on the disk before what), every one of them failing, a change cut
// short followed by what other programs do to the file, the side file's
// name, mode and group, and the lock between processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figfile.h"
#include "figure_bytes.h"
#include "held_lock.h"
#include "journal.h"

namespace {

namespace fs = std::filesystem;
using Steps = std::vector<std::string>;
using figfile::Keeping;
using figfile::Patch;
using figfile::Pending;

std::vector<char> read_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const std::string& name, const std::vector<char>& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// 8 KiB of a pattern, and a change that crosses 4 KiB with new bytes on
// both sides and grows the file by 100 bytes.
std::vector<char> old_bytes() {
    std::vector<char> bytes(8192);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
}

std::vector<Patch> change() {
    return {{4000, std::vector<char>(200, 'X')}, {8192, std::vector<char>(100, 'Y')}};
}

std::vector<char> new_bytes() {
    std::vector<char> bytes = old_bytes();
    std::fill(bytes.begin() + 4000, bytes.begin() + 4200, 'X');
    bytes.insert(bytes.end(), 100, 'Y');
    return bytes;
}

// Records each call a change makes, by what it touches, and fails the one
// numbered fail_at (counted from 0); ends the process at the step named
// end_at, as a kill there would.
class RecordingCalls : public figfile::JournalCalls {
public:
    Steps steps;
    int fail_at = -1;
    std::string end_at;
    int end_at_nth = 1;

    int open(const char* path, int flags, mode_t mode) override {
        const std::string what = fs::is_directory(path)                         ? "folder"
                                 : std::string_view(path).ends_with("-journal") ? "side"
                                                                                : "file";
        if (fail("open " + what)) return -1;
        const int fd = JournalCalls::open(path, flags, mode);
        if (fd >= 0) names_[fd] = what;
        if ((flags & O_CREAT) != 0) step("create " + what);
        return fd;
    }
    bool write(int fd, int64_t offset, const char* data, size_t size) override {
        const bool ends = offset == 0 && size == 8 &&
                          std::all_of(data, data + size, [](char c) { return c == 0; });
        if (fail((ends ? "end " : "write ") + name(fd))) return false;
        const bool done = JournalCalls::write(fd, offset, data, size);
        step((ends ? "end " : "write ") + name(fd));
        return done;
    }
    bool write_file(FILE* file, int64_t offset, const std::vector<char>& bytes) override {
        if (fail("write file")) return false;
        const bool done = JournalCalls::write_file(file, offset, bytes);
        step("write file");
        return done;
    }
    int sync(int fd) override {
        if (fail("sync " + name(fd))) return -1;
        const int done = JournalCalls::sync(fd);
        step("sync " + name(fd));
        return done;
    }
    int sync_data(int fd) override {
        if (fail("sync data " + name(fd))) return -1;
        const int done = JournalCalls::sync_data(fd);
        step("sync data " + name(fd));
        return done;
    }
    int truncate(int fd, int64_t size) override {
        if (fail("truncate " + name(fd))) return -1;
        const int done = JournalCalls::truncate(fd, size);
        step("truncate " + name(fd));
        return done;
    }
    int unlink(const char* path) override {
        if (fail("unlink side")) return -1;
        const int done = JournalCalls::unlink(path);
        step("unlink side");
        return done;
    }
    int close(int fd) override {
        names_.erase(fd);
        return JournalCalls::close(fd);
    }
    int calls() const { return static_cast<int>(made_.size()); }
    // The number of the first call named what, or -1.
    int call_number(const std::string& what) const {
        const auto found = std::find(made_.begin(), made_.end(), what);
        return found == made_.end() ? -1 : static_cast<int>(found - made_.begin());
    }

private:
    bool fail(const std::string& what) {
        made_.push_back(what);
        if (calls() - 1 != fail_at) return false;
        errno = EIO;
        return true;
    }
    std::string name(int fd) const {
        const auto found = names_.find(fd);
        return found == names_.end() ? "file" : found->second;
    }
    void step(const std::string& what) {
        steps.push_back(what);
        if (what == end_at && std::count(steps.begin(), steps.end(), what) == end_at_nth) _exit(0);
    }
    Steps made_;
    std::map<int, std::string> names_;
};

bool change_through(const std::string& path, RecordingCalls& calls,
                    Keeping keeping = Keeping::Invalidated,
                    const std::vector<Patch>& patches = change()) {
    figfile::File file(std::fopen(path.c_str(), "r+b"));
    if (!file) return false;
    const test_support::HeldLock lock(file.get());
    return figfile::write_change(file.get(), path, patches, calls, keeping);
}

// The change of path ended (as by a kill) right after the step named (the
// nth of that name).
void cut_short_after(const std::string& path, const std::string& step,
                     const std::vector<Patch>& patches = change(), int nth = 1) {
    const pid_t child = fork();
    if (child == 0) {
        RecordingCalls calls;
        calls.end_at = step;
        calls.end_at_nth = nth;
        change_through(path, calls, Keeping::Invalidated, patches);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended at " << step;
}

std::vector<char> with_tail(std::vector<char> bytes) {
    bytes.insert(bytes.end(), {'F', 'I', 'G', 'S'});
    return bytes;
}

void append_tail() { std::ofstream("plan.fig", std::ios::binary | std::ios::app).write("FIGS", 4); }

class JournalFiles : public ::testing::Test {
protected:
    const test_support::TempDir dir_{"journal_calls"};
};

}  // namespace

// A durable change: the side file on the disk (and, when new, its name in
// the folder) before any byte is written in place; the file synced before
// the side file is ended; ending it synced before the change is done.
TEST_F(JournalFiles, ChangeMakesItsCallsInTheOrderADurableChangeNeeds) {
    struct Case {
        const char* label;
        Keeping keeping;
        bool side_file_kept_before;
        Steps steps;
    };
    const Case cases[] = {
        {"first change, side file kept",
         Keeping::Invalidated,
         false,
         {"create side", "write side", "sync side", "sync folder", "write file", "write file",
          "sync data file", "end side", "sync data side"}},
        {"next change, kept side file reused",
         Keeping::Invalidated,
         true,
         {"write side", "sync data side", "write file", "write file", "sync data file", "end side",
          "sync data side"}},
        {"side file removed",
         Keeping::Removed,
         true,
         {"unlink side", "create side", "write side", "sync side", "sync folder", "write file",
          "write file", "sync data file", "unlink side", "sync folder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove("plan.fig-journal");
        put("plan.fig", old_bytes());
        if (c.side_file_kept_before) {
            RecordingCalls first;
            ASSERT_TRUE(change_through("plan.fig", first));
            put("plan.fig", old_bytes());
        }
        RecordingCalls calls;
        EXPECT_TRUE(change_through("plan.fig", calls, c.keeping));
        EXPECT_EQ(calls.steps, c.steps);
        EXPECT_EQ(read_bytes("plan.fig"), new_bytes());
        EXPECT_FALSE(figfile::change_pending("plan.fig"));
    }
}

// Whichever call fails, the change reports it unless it was made good (a
// kept side file that cannot be reopened is made again; one that cannot be
// ended is removed), and the file, once the next opener has settled it,
// holds the change exactly when it reported success and the old bytes
// otherwise. Every failure up to the file's own sync is reported.
TEST_F(JournalFiles, AnyFailingCallLeavesTheOldBytesOrTheReportedChange) {
    for (const bool kept_before : {false, true}) {
        const auto prepare = [kept_before] {
            fs::remove("plan.fig-journal");
            put("plan.fig", old_bytes());
            if (kept_before) {
                RecordingCalls first;
                ASSERT_TRUE(change_through("plan.fig", first));
                put("plan.fig", old_bytes());
            }
        };
        prepare();
        RecordingCalls count;
        ASSERT_TRUE(change_through("plan.fig", count));
        const int durable = count.call_number("sync data file");
        ASSERT_GT(durable, 0);
        for (int n = 0; n < count.calls(); ++n) {
            SCOPED_TRACE(std::string(kept_before ? "kept side file, " : "") + "call " +
                         std::to_string(n) + " fails");
            prepare();
            RecordingCalls calls;
            calls.fail_at = n;
            const bool done = change_through("plan.fig", calls);
            if (n > 0 && n <= durable) {
                EXPECT_FALSE(done);
            }
            const Pending settled = figfile::settle_interrupted_change("plan.fig");
            EXPECT_NE(settled, Pending::CannotUndo);
            EXPECT_EQ(read_bytes("plan.fig"), done ? new_bytes() : old_bytes());
            EXPECT_FALSE(figfile::change_pending("plan.fig"));
        }
    }
}

// A change cut short, then another program's doing: the side file is
// applied only to the file it was written for, while every journaled byte
// holds its old or new value, and only the bytes the change added are cut.
TEST_F(JournalFiles, ACutShortChangeIsUndoneOnlyOnTheFileItBelongsTo) {
    struct Case {
        const char* label;
        const char* cut_after;  // the change's last step
        void (*then)();         // what another program does next
        Pending pending;
        std::vector<char> (*expected)();
    };
    const Case cases[] = {
        {"nothing else happened", "write file", [] {}, Pending::Undone, old_bytes},
        {"all written, nothing else happened", "sync data file", [] {}, Pending::Undone, old_bytes},
        {"cut short before the file was written, then two figures appended where it would grow",
         "sync folder", append_tail, Pending::None, [] { return with_tail(old_bytes()); }},
        {"cut short after the file was written, then something appended", "sync data file",
         append_tail, Pending::Undone,
         [] {
             std::vector<char> bytes = new_bytes();
             std::copy_n(old_bytes().begin() + 4000, 200, bytes.begin() + 4000);
             return with_tail(bytes);
         }},
        {"replaced by a copy of itself", "sync data file",
         [] {
             fs::copy_file("plan.fig", "copy.fig");
             fs::rename("copy.fig", "plan.fig");
         },
         Pending::None, new_bytes},
        {"a longer version copied over it", "sync folder",
         [] {
             std::vector<char> other(9000, 'Q');
             put("plan.fig", other);
         },
         Pending::None, [] { return std::vector<char>(9000, 'Q'); }},
        {"cut shorter than before the change", "sync data file",
         [] { fs::resize_file("plan.fig", 4096); }, Pending::None,
         [] {
             std::vector<char> bytes = new_bytes();
             bytes.resize(4096);
             return bytes;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove("plan.fig-journal");
        put("plan.fig", old_bytes());
        cut_short_after("plan.fig", c.cut_after);
        ASSERT_TRUE(figfile::change_pending("plan.fig"));
        c.then();
        EXPECT_EQ(figfile::settle_interrupted_change("plan.fig"), c.pending);
        EXPECT_EQ(read_bytes("plan.fig"), c.expected());
        EXPECT_FALSE(figfile::change_pending("plan.fig"));
    }
}

// A kept side file written over only in its first sector (the power lost
// while the next change wrote it; a disk keeps whole sectors, and the
// first holds the change's own number) never reads as the change it held
// before, which went through: that one is never undone.
TEST_F(JournalFiles, AKeptSideFileWrittenOverInPartIsNotTheChangeBefore) {
    put("plan.fig", old_bytes());
    RecordingCalls first;
    ASSERT_TRUE(change_through("plan.fig", first));
    const std::vector<char> kept = read_bytes("plan.fig-journal");
    cut_short_after("plan.fig", "write side");
    const std::vector<char> next = read_bytes("plan.fig-journal");
    ASSERT_GE(next.size(), 512u);
    for (const size_t reached : {16, 512}) {
        SCOPED_TRACE("the next change's first " + std::to_string(reached) + " bytes");
        ASSERT_LT(reached, kept.size());
        std::vector<char> torn = kept;
        std::copy_n(next.begin(), reached, torn.begin());
        put("plan.fig", new_bytes());
        put("plan.fig-journal", torn);
        EXPECT_NE(figfile::settle_interrupted_change("plan.fig"), Pending::Undone);
        EXPECT_EQ(read_bytes("plan.fig"), new_bytes());
    }
}

// Through a symbolic link, the side file is the target's: a reader by the
// target's name finds it. A file of several hard links is not changed in
// place, so that no name can miss a side file of another.
TEST_F(JournalFiles, TheSideFileBelongsToTheFileNotToAName) {
    put("real.fig", old_bytes());
    fs::create_symlink("real.fig", "link.fig");
    EXPECT_TRUE(fs::equivalent(fs::path(figfile::journal_path("link.fig")).parent_path(), "."));
    EXPECT_EQ(fs::path(figfile::journal_path("link.fig")).filename(), "real.fig-journal");
    cut_short_after("link.fig", "write file");
    EXPECT_FALSE(fs::exists("link.fig-journal"));
    EXPECT_TRUE(figfile::change_pending("real.fig"));
    EXPECT_EQ(figfile::settle_interrupted_change("real.fig"), Pending::Undone);
    EXPECT_EQ(read_bytes("real.fig"), old_bytes());

    fs::remove("real.fig-journal");
    fs::create_hard_link("real.fig", "other.fig");
    RecordingCalls calls;
    EXPECT_FALSE(change_through("other.fig", calls));
    EXPECT_EQ(calls.steps, Steps{});
    EXPECT_EQ(read_bytes("real.fig"), old_bytes());
    figfile::File file(std::fopen("other.fig", "r+b"));
    EXPECT_EQ(figfile::in_place_refusal(file.get()),
              "has 2 hard links, and a change cut short could not be undone through the other "
              "names");
    fs::remove("other.fig");
    figfile::File single(std::fopen("real.fig", "r+b"));
    EXPECT_EQ(figfile::in_place_refusal(single.get()), "");
}

// The side file takes the figures file's own mode and group whatever the
// writer's umask, so that whoever may read the file may read it; a kept
// side file of another mode is made again.
TEST_F(JournalFiles, TheSideFileHasTheFilesModeAndGroup) {
    put("plan.fig", old_bytes());
    const gid_t group = getuid() == 0 ? 100 : getgid();
    ASSERT_EQ(chown("plan.fig", static_cast<uid_t>(-1), group), 0);
    const mode_t mask = umask(077);
    for (const mode_t mode : {0664, 0640, 0666}) {
        SCOPED_TRACE(std::to_string(mode));
        ASSERT_EQ(chmod("plan.fig", mode), 0);
        RecordingCalls calls;
        EXPECT_TRUE(change_through("plan.fig", calls));
        struct stat st {};
        ASSERT_EQ(lstat("plan.fig-journal", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_gid, group);
    }
    umask(mask);
}

// A kept side file of another owner (who saved the file before) is
// written again when this user may write it and it has the file's mode and
// group; one of another mode is made anew.
TEST_F(JournalFiles, AKeptSideFileOfAnotherOwnerIsReusedWhenItMayServe) {
    if (getuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    struct Case {
        uid_t file_owner, side_owner;
        mode_t side_mode;
        bool reused;
    };
    const Case cases[] = {{0, 0, 0644, true},
                          {0, 65534, 0644, true},
                          {65534, 65534, 0644, true},
                          {0, 65534, 0600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.file_owner) + " " + std::to_string(c.side_owner) + " " +
                     std::to_string(c.side_mode));
        fs::remove("plan.fig-journal");
        put("plan.fig", old_bytes());
        ASSERT_EQ(chmod("plan.fig", 0644), 0);
        RecordingCalls first;
        ASSERT_TRUE(change_through("plan.fig", first));
        ASSERT_EQ(chown("plan.fig", c.file_owner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(chown("plan.fig-journal", c.side_owner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(chmod("plan.fig-journal", c.side_mode), 0);
        put("plan.fig", old_bytes());
        RecordingCalls calls;
        EXPECT_TRUE(change_through("plan.fig", calls));
        struct stat now {};
        ASSERT_EQ(lstat("plan.fig-journal", &now), 0);
        EXPECT_EQ(now.st_uid, c.reused ? c.side_owner : getuid());
        EXPECT_EQ(std::count(calls.steps.begin(), calls.steps.end(), "create side"),
                  c.reused ? 0 : 1);
    }
}


// A writer reuses the side file kept from the last change only when it
// holds no change and could be one: a change cut short in it is undone
// before the writer's own is journaled over it, and a file far larger than
// any change's (someone else's, under the name) is neither reused nor cut.
TEST_F(JournalFiles, AWriterReusesAKeptSideFileOnlyWhenItHoldsNoChange) {
    // The writer's own change appends, so that it must also know the size
    // the undo gave back.
    const std::vector<Patch> own{{0, std::vector<char>(4, 'Z')}, {8192, {'E', 'N', 'D'}}};
    std::vector<char> own_result = old_bytes();
    std::fill(own_result.begin(), own_result.begin() + 4, 'Z');
    own_result.insert(own_result.end(), {'E', 'N', 'D'});

    for (const char* cut_after : {"write file", "sync data file"}) {
        SCOPED_TRACE(cut_after);
        fs::remove("plan.fig-journal");
        put("plan.fig", old_bytes());
        cut_short_after("plan.fig", cut_after);  // the Xs in, the Ys perhaps
        ASSERT_TRUE(figfile::change_pending("plan.fig"));
        {
            figfile::File file(std::fopen("plan.fig", "r+b"));
            const test_support::HeldLock lock(file.get());
            RecordingCalls calls;
            EXPECT_TRUE(figfile::write_change(file.get(), "plan.fig", own, calls));
        }
        EXPECT_EQ(read_bytes("plan.fig"), own_result) << "the change cut short is still in";
        EXPECT_FALSE(figfile::change_pending("plan.fig"));
    }

    // 17 MiB of zeros in the side file's place, of the figures file's mode.
    put("plan.fig", old_bytes());
    std::vector<char> large(size_t{17} << 20);
    put("plan.fig-journal", large);
    ASSERT_EQ(chmod("plan.fig", 0644), 0);
    ASSERT_EQ(chmod("plan.fig-journal", 0644), 0);
    {
        figfile::File file(std::fopen("plan.fig", "r+b"));
        const test_support::HeldLock lock(file.get());
        RecordingCalls calls;
        EXPECT_FALSE(figfile::write_change(file.get(), "plan.fig", own, calls));
    }
    EXPECT_EQ(fs::file_size("plan.fig-journal"), large.size());
    EXPECT_EQ(read_bytes("plan.fig"), old_bytes());
}
// A side file this reader cannot read makes it refuse the file, never read
// it as absent (as root, the reader is a child that gives up root).
TEST_F(JournalFiles, AnUnreadableSideFileIsRefused) {
    put("plan.fig", old_bytes());
    ASSERT_EQ(chmod("plan.fig", 0644), 0);
    cut_short_after("plan.fig", "write file");
    ASSERT_EQ(chmod("plan.fig-journal", 0600), 0);
    ASSERT_EQ(chmod(".", 0755), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (getuid() != 0 && chmod("plan.fig-journal", 0) != 0) _exit(101);
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(static_cast<int>(figfile::settle_interrupted_change("plan.fig")));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(Pending::Refused));
    EXPECT_TRUE(figfile::change_pending("plan.fig"));
}

namespace {

// A child that takes the change lock on plan.fig, says so through a pipe,
// runs then (under the lock) and gives the lock up as it ends.
class LockHolder {
public:
    explicit LockHolder(void (*then)(FILE*)) {
        int ends[2];
        if (pipe(ends) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            ::close(ends[0]);
            figfile::File file(std::fopen("plan.fig", "r+b"));
            const test_support::HeldLock lock(file.get());
            if (::write(ends[1], "L", 1) != 1) _exit(2);
            then(file.get());
            _exit(0);
        }
        ::close(ends[1]);
        char held = 0;
        locked_ = ::read(ends[0], &held, 1) == 1;
        ::close(ends[0]);
    }
    ~LockHolder() { wait(); }
    bool locked() const { return locked_; }
    void wait() {
        if (child_ > 0) waitpid(child_, nullptr, 0);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    bool locked_ = false;
};

}  // namespace

// The change lock is exclusive: while one program holds it, no other may
// take it even shared; a reader that settles the file waits for it, and
// then finds the writer's change whole instead of undoing it under it.
TEST_F(JournalFiles, TheChangeLockIsExclusiveAndSettlingWaitsForIt) {
    put("plan.fig", old_bytes());
    {
        LockHolder holder([](FILE*) { usleep(300'000); });
        ASSERT_TRUE(holder.locked());
        const int fd = ::open("plan.fig", O_RDONLY);
        EXPECT_NE(flock(fd, LOCK_SH | LOCK_NB), 0) << "a shared lock beside the change lock";
        EXPECT_EQ(errno, EWOULDBLOCK);
        ::close(fd);
    }
    cut_short_after("plan.fig", "write file");
    LockHolder writer([](FILE* file) {
        usleep(300'000);
        // The writer settles the change cut short and makes its own.
        if (figfile::undo_interrupted_change(file, "plan.fig") != Pending::Undone) _exit(3);
        const std::vector<Patch> patches = change();
        if (!figfile::write_change(file, "plan.fig", patches)) _exit(4);
    });
    ASSERT_TRUE(writer.locked());
    EXPECT_EQ(figfile::settle_interrupted_change("plan.fig"), Pending::None);
    writer.wait();
    EXPECT_EQ(read_bytes("plan.fig"), new_bytes());
}

// A reader that settles the file takes no lock for a side file that holds
// no change (so it never waits for a writer with nothing to undo), and
// waits for the lock no longer than it is told when one is pending.
TEST_F(JournalFiles, SettlingWaitsOnlyForAPendingChangeAndOnlySoLong) {
    using namespace std::chrono_literals;
    put("plan.fig", old_bytes());
    RecordingCalls calls;
    ASSERT_TRUE(change_through("plan.fig", calls));  // the side file kept, holding none
    {
        LockHolder holder([](FILE*) { usleep(1'000'000); });
        ASSERT_TRUE(holder.locked());
        EXPECT_EQ(figfile::settle_interrupted_change("plan.fig", 200ms), Pending::None);
    }
    put("plan.fig", old_bytes());
    cut_short_after("plan.fig", "write file");
    {
        LockHolder holder([](FILE*) { usleep(1'000'000); });
        ASSERT_TRUE(holder.locked());
        EXPECT_EQ(figfile::settle_interrupted_change("plan.fig", 200ms), Pending::Busy);
    }
    EXPECT_EQ(figfile::settle_interrupted_change("plan.fig", 200ms), Pending::Undone);
    EXPECT_EQ(read_bytes("plan.fig"), old_bytes());
}

namespace {

// Plants a link to a file that does not exist in the side file's place
// just before the side file is made, as another program racing the change
// could.
class LinkPlantingCalls : public RecordingCalls {
public:
    int open(const char* path, int flags, mode_t mode) override {
        if ((flags & O_CREAT) != 0) fs::create_symlink("planted.bin", path);
        return RecordingCalls::open(path, flags, mode);
    }
};

}  // namespace

// The side file is made exclusively and never through a link: a link that
// appears in its place makes the change fail, and nothing is made where
// the link points.
TEST_F(JournalFiles, TheSideFileIsNeverMadeThroughALink) {
    put("plan.fig", old_bytes());
    LinkPlantingCalls calls;
    EXPECT_FALSE(change_through("plan.fig", calls));
    EXPECT_FALSE(fs::exists("planted.bin"));
    EXPECT_EQ(read_bytes("plan.fig"), old_bytes());

    // A link already there is refused by a writer as by a reader, and left.
    put("big.bin", std::vector<char>(1 << 20, 'B'));
    fs::remove("plan.fig-journal");
    fs::create_symlink("big.bin", "plan.fig-journal");
    figfile::File file(std::fopen("plan.fig", "r+b"));
    EXPECT_EQ(figfile::undo_interrupted_change(file.get(), "plan.fig"), Pending::Refused);
    RecordingCalls writer;
    EXPECT_FALSE(change_through("plan.fig", writer));
    EXPECT_EQ(writer.steps, Steps{});
    EXPECT_EQ(read_bytes("big.bin"), std::vector<char>(1 << 20, 'B'));
    EXPECT_TRUE(fs::is_symlink("plan.fig-journal"));
    EXPECT_EQ(figfile::side_file_problem("plan.fig"),
              "plan.fig-journal is a symbolic link, not a side file of a save");
}

namespace {

// A side file as the journal writes it, byte by byte: format 2 (with the
// change's number, the file's device and inode and both sizes) or format
// 1 of earlier versions (the old size alone), ranges of old and new bytes
// with lengths as given, extra bytes after them, and the hash over all.
struct Crafted {
    struct Range {
        int64_t offset;
        std::vector<char> old_bytes, new_bytes;
        int64_t old_length = -1, new_length = -1;  // -1: the bytes' own
    };
    int format = 2;
    int64_t old_size = 0, new_size = 0;
    std::vector<Range> ranges;
    std::vector<char> extra;

    std::vector<char> bytes(const std::string& path) const {
        std::vector<char> out{'F', 'I', 'G', 'J', 'R', 'N', 'L', static_cast<char>(format)};
        const auto put_number = [&out](uint64_t value, int n) {
            for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
        };
        struct stat st {};
        ::stat(path.c_str(), &st);
        if (format == 2) {
            put_number(0x5eed, 8);
            put_number(st.st_dev, 8);
            put_number(st.st_ino, 8);
        }
        put_number(static_cast<uint64_t>(old_size), 8);
        if (format == 2) put_number(static_cast<uint64_t>(new_size), 8);
        put_number(ranges.size(), 4);
        for (const Range& r : ranges) {
            put_number(static_cast<uint64_t>(r.offset), 8);
            put_number(r.old_length >= 0 ? r.old_length : r.old_bytes.size(), 4);
            put_number(r.new_length >= 0 ? r.new_length : r.new_bytes.size(), 4);
            out.insert(out.end(), r.old_bytes.begin(), r.old_bytes.end());
            out.insert(out.end(), r.new_bytes.begin(), r.new_bytes.end());
        }
        out.insert(out.end(), extra.begin(), extra.end());
        put_number(figfile::hash_bytes(out.data(), out.size()), 8);
        return out;
    }
};

// The ranges of change() as a side file holds them over old_bytes().
std::vector<Crafted::Range> change_ranges() {
    const std::vector<char> old = old_bytes();
    return {{4000, std::vector<char>(old.begin() + 4000, old.begin() + 4200),
             std::vector<char>(200, 'X')},
            {8192, {}, std::vector<char>(100, 'Y')}};
}

}  // namespace

// Side files written by hand: one of the earlier format is undone as one of
// today's; one whose counts do not hold (lengths past its end, bytes after
// its last range), however valid its hash, is no side file and undoes
// nothing, and neither does one whose file is now shorter than it was.
TEST_F(JournalFiles, HandWrittenSideFilesAreUndoneOnlyWhenWhole) {
    struct Case {
        const char* label;
        Crafted journal;
        Pending pending;
        bool undone;
    };
    const Crafted today{2, 8192, 8292, change_ranges(), {}};
    Crafted earlier = today;
    earlier.format = 1;
    Crafted trailing = today;
    trailing.extra = {'t', 'a', 'i', 'l'};
    // Each length fits what follows; both together do not.
    Crafted past_end{2, 8192, 8292, {{4000, std::vector<char>(150, 'a'), {}, 100, 100}}, {}};
    const Case cases[] = {
        {"today's format", today, Pending::Undone, true},
        {"the earlier format", earlier, Pending::Undone, true},
        {"bytes after the last range", trailing, Pending::None, false},
        {"old and new lengths past the end together", past_end, Pending::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        put("plan.fig", new_bytes());
        put("plan.fig-journal", c.journal.bytes("plan.fig"));
        ASSERT_EQ(chmod("plan.fig-journal", 0644), 0);
        EXPECT_EQ(figfile::settle_interrupted_change("plan.fig"), c.pending);
        EXPECT_EQ(read_bytes("plan.fig"), c.undone ? old_bytes() : new_bytes());
        EXPECT_FALSE(figfile::change_pending("plan.fig"));
    }

    // A change inside the file, all of it written, then the file cut below
    // its old size but not into the change: never undone.
    const std::vector<Patch> inside{{4000, std::vector<char>(200, 'X')}};
    put("plan.fig", old_bytes());
    fs::remove("plan.fig-journal");
    cut_short_after("plan.fig", "sync data file", inside);
    fs::resize_file("plan.fig", 8000);
    std::vector<char> cut = old_bytes();
    std::fill(cut.begin() + 4000, cut.begin() + 4200, 'X');
    cut.resize(8000);
    EXPECT_EQ(figfile::settle_interrupted_change("plan.fig"), Pending::None);
    EXPECT_EQ(read_bytes("plan.fig"), cut);
}

// A kept side file serves a change smaller than the one it held before: it
// is cut to the new change's length, so that one cut short after its first
// patch is still undone whole.
TEST_F(JournalFiles, AKeptSideFileServesASmallerChange) {
    put("plan.fig", old_bytes());
    RecordingCalls first;
    ASSERT_TRUE(change_through("plan.fig", first));  // 300 bytes changed
    put("plan.fig", old_bytes());
    const std::vector<Patch> smaller{{0, std::vector<char>(10, 'N')},
                                     {600, std::vector<char>(10, 'M')}};
    cut_short_after("plan.fig", "write file", smaller);
    ASSERT_EQ(read_bytes("plan.fig")[0], 'N');
    EXPECT_EQ(figfile::settle_interrupted_change("plan.fig"), Pending::Undone);
    EXPECT_EQ(read_bytes("plan.fig"), old_bytes());
}

// A name of several links in the side file's place (another file's, whose
// first 8 bytes happen to be zero) is never written as a kept side file.
TEST_F(JournalFiles, AKeptSideFileOfSeveralLinksIsNotWritten) {
    put("plan.fig", old_bytes());
    ASSERT_EQ(chmod("plan.fig", 0644), 0);
    std::vector<char> other(8, 0);
    const std::string text = "another file's own bytes, kept";
    other.insert(other.end(), text.begin(), text.end());
    put("other.bin", other);
    ASSERT_EQ(chmod("other.bin", 0644), 0);
    fs::create_hard_link("other.bin", "plan.fig-journal");
    RecordingCalls calls;
    EXPECT_TRUE(change_through("plan.fig", calls));
    EXPECT_EQ(read_bytes("other.bin"), other);
    EXPECT_EQ(read_bytes("plan.fig"), new_bytes());
}

// A change that appended a figure, cut short once written, then another
// program's figure appended after it: the file cannot be cut back without
// losing that one, so the figure appended is marked superseded instead,
// and only the old copy of it is live.
TEST_F(JournalFiles, AnAppendThatCannotBeCutBackIsSuperseded) {
    const std::vector<uint8_t> foo = test_support::Bytes().figure("FOO", {2, 2, 2}).data;
    const std::vector<uint8_t> bar = test_support::Bytes().figure("BAR", {2}).data;
    const std::vector<char> old(foo.begin(), foo.end());
    std::vector<char> appended(foo.begin(), foo.end());
    appended[7 + 3] = 0;  // the same header and slots, written again
    const std::vector<Patch> save{figfile::superseding(0),
                                  {static_cast<int64_t>(old.size()), appended}};
    for (const bool cut_back : {true, false}) {
        SCOPED_TRACE(cut_back ? "nothing after it" : "another figure after it");
        fs::remove("plan.fig-journal");
        put("plan.fig", old);
        cut_short_after("plan.fig", "sync data file", save);
        if (!cut_back)
            std::ofstream("plan.fig", std::ios::binary | std::ios::app)
                .write(reinterpret_cast<const char*>(bar.data()),
                       static_cast<std::streamsize>(bar.size()));
        EXPECT_EQ(figfile::settle_interrupted_change("plan.fig"), Pending::Undone);
        figfile::File file(std::fopen("plan.fig", "rb"));
        const figfile::Copies copies = figfile::find_copies(file.get(), "FOO", figfile::Case::Exact);
        EXPECT_EQ(copies.offsets, std::vector<int64_t>{0});
        EXPECT_EQ(copies.end.outcome, figfile::Outcome::NotFound);
        const int64_t size = static_cast<int64_t>(fs::file_size("plan.fig"));
        EXPECT_EQ(size, static_cast<int64_t>(old.size() +
                                             (cut_back ? 0 : appended.size() + bar.size())));
        if (!cut_back) {
            EXPECT_EQ(figfile::find_figure(file.get(), "BAR", figfile::Case::Exact).outcome,
                      figfile::Outcome::Found);
        }
        EXPECT_FALSE(figfile::change_pending("plan.fig"));
    }
}

// A figures file made anew beside a kept side file (the old one removed):
// the change that reuses the side file syncs the folder, which holds the
// new file's name; the next change of the same file does not.
TEST_F(JournalFiles, ANewFileBesideAKeptSideFileHasItsFolderSynced) {
    put("plan.fig", old_bytes());
    RecordingCalls first;
    ASSERT_TRUE(change_through("plan.fig", first));
    fs::remove("plan.fig");
    put("plan.fig", old_bytes());  // its inode number may be the old one's
    // The file system's clock moves on, so that the side file, once written
    // for the new file, is later than its birth.
    usleep(50'000);
    RecordingCalls calls;
    ASSERT_TRUE(change_through("plan.fig", calls));
    EXPECT_EQ(std::count(calls.steps.begin(), calls.steps.end(), "create side"), 0);
    EXPECT_EQ(std::count(calls.steps.begin(), calls.steps.end(), "sync folder"), 1);
    EXPECT_LT(calls.call_number("sync folder"), calls.call_number("write file"));
    put("plan.fig", old_bytes());
    RecordingCalls next;
    ASSERT_TRUE(change_through("plan.fig", next));
    EXPECT_EQ(std::count(next.steps.begin(), next.steps.end(), "sync folder"), 0);
}

// A wait for the lock is told: before each pause while another program
// holds it, never when it is free.
TEST_F(JournalFiles, AWaitForTheLockIsTold) {
    using namespace std::chrono_literals;
    put("plan.fig", old_bytes());
    figfile::File mine(std::fopen("plan.fig", "r+b"));
    int told = 0;
    const figfile::Waiting count = [&told] { ++told; };
    {
        figfile::File other(std::fopen("plan.fig", "rb"));
        const test_support::HeldLock held(other.get());
        EXPECT_FALSE(figfile::lock_within(fileno(mine.get()), 100ms, count));
        EXPECT_GT(told, 0);
    }
    told = 0;
    EXPECT_TRUE(figfile::lock_within(fileno(mine.get()), 100ms, count));
    EXPECT_EQ(told, 0);
}

namespace {

// Children that take the change lock without pause, each through a stream
// opened as mode says, holding it 20 ms each time; started once one of
// them holds it; killed when it goes.
class BusyLockers {
public:
    BusyLockers(const char* mode, int count) {
        int ready[2];
        if (pipe(ready) != 0) return;
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                ::close(ready[0]);
                std::signal(SIGPIPE, SIG_IGN);  // the test reads only the first one's word
                figfile::File file(std::fopen("plan.fig", mode));
                const int fd = fileno(file.get());
                bool said = false;
                for (;;) {
                    if (!figfile::lock_within(fd, std::chrono::seconds{10})) continue;
                    if (!said && ::write(ready[1], "L", 1) == 1) said = true;
                    usleep(20'000);
                    ::flock(fd, LOCK_UN);
                }
            }
            children_.push_back(child);
        }
        ::close(ready[1]);
        char held = 0;
        started_ = ::read(ready[0], &held, 1) == 1;
        ::close(ready[0]);
    }
    ~BusyLockers() {
        for (const pid_t child : children_) kill(child, SIGKILL);
        for (const pid_t child : children_) waitpid(child, nullptr, 0);
    }
    bool started() const { return started_; }

private:
    std::vector<pid_t> children_;
    bool started_ = false;
};

}  // namespace

// Programs waiting for the lock take it in turn: a writer that gives the
// lock up and takes it again at once, without pause, never keeps a reader
// or another writer out for the whole of its wait, and neither do readers
// that follow one another without pause keep a writer out. (Readers that
// may not write share their turn: among them the order is one of chance.)
TEST_F(JournalFiles, NoProgramWithoutPauseKeepsTheOthersOut) {
    using namespace std::chrono_literals;
    put("plan.fig", old_bytes());
    struct Case {
        const char* busy_mode;
        int busy;
        const char* waiting_mode;
    };
    for (const Case& c : {Case{"r+b", 1, "rb"}, Case{"r+b", 1, "r+b"}, Case{"rb", 3, "r+b"}}) {
        SCOPED_TRACE(std::to_string(c.busy) + " busy opened " + c.busy_mode + ", one waiting " +
                     c.waiting_mode);
        const BusyLockers busy(c.busy_mode, c.busy);
        ASSERT_TRUE(busy.started());
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            figfile::File file(std::fopen("plan.fig", c.waiting_mode));
            EXPECT_TRUE(figfile::lock_within(fileno(file.get()), 2s));
            ::flock(fileno(file.get()), LOCK_UN);
        }
    }
}
