// A file replaced whole: the replacement keeps the file's owner, group and
// mode, and the temporary file of a writer still at work is never taken
// for one left by a writer that is gone.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor_support.h"
#include "replace_file.h"

// The process's umask, as the code under test reaches it, held for a
// millisecond at each change: a change that is made and undone at once
// otherwise lasts too short a time for another thread to be seen meeting it.
extern "C" mode_t umask(mode_t mask) {
    static const auto real = reinterpret_cast<mode_t (*)(mode_t)>(dlsym(RTLD_NEXT, "umask"));
    const mode_t old = real(mask);
    if (mask != old) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return old;
}

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> temporaries() {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        if (entry.path().filename().string().starts_with(".plan.fig.part-"))
            found.push_back(entry.path().filename());
    return found;
}

bool replace_with(const std::string& text,
                  figfile::ReplaceFile::Leftovers leftovers = figfile::ReplaceFile::Leftovers::Remove) {
    figfile::ReplaceFile replacement;
    if (!replacement.open("plan.fig", leftovers)) return false;
    std::fputs(text.c_str(), replacement.stream());
    return replacement.commit();
}

std::string text_of(const char* name) {
    std::ifstream in(name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ReplaceFileTest : public ::testing::Test {
protected:
    const test_support::TempDir dir_{"replace_file"};
};

}  // namespace

// The group is set again when only the group differs from what a new file
// gets (the owner is the writer's own), and the mode is kept whatever the
// umask.
TEST_F(ReplaceFileTest, OwnerGroupAndModeAreKept) {
    std::ofstream("plan.fig") << "old";
    gid_t other = getgid();
    if (getuid() == 0) {
        other = 100;
    } else {
        gid_t groups[64];
        const int n = getgroups(64, groups);
        for (int i = 0; i < n; ++i)
            if (groups[i] != getegid()) other = groups[i];
    }
    if (other == getegid()) GTEST_SKIP() << "no second group to give the file";
    ASSERT_EQ(chown("plan.fig", static_cast<uid_t>(-1), other), 0);
    ASSERT_EQ(chmod("plan.fig", 0640), 0);
    const mode_t mask = umask(077);
    const bool replaced = replace_with("new");
    umask(mask);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(text_of("plan.fig"), "new");
    struct stat st {};
    ASSERT_EQ(stat("plan.fig", &st), 0);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_gid, other);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A replacement at work holds its temporary file's lock: another one of
// the same file leaves it be, while a temporary file no writer holds is
// removed by the next replacement.
TEST_F(ReplaceFileTest, OnlyATemporaryFileWhoseWriterIsGoneIsRemoved) {
    std::ofstream("plan.fig") << "old";
    std::ofstream(".plan.fig.part-AbCdEf") << "left by a writer that was killed";
    figfile::ReplaceFile first;
    ASSERT_TRUE(first.open("plan.fig"));
    EXPECT_FALSE(fs::exists(".plan.fig.part-AbCdEf"));
    const std::vector<fs::path> at_work = temporaries();
    ASSERT_EQ(at_work.size(), 1u);
    ASSERT_TRUE(replace_with("second"));
    EXPECT_TRUE(fs::exists(at_work[0])) << "the first writer's file stays";
    std::fputs("first", first.stream());
    EXPECT_TRUE(first.commit()) << first.error();
    EXPECT_EQ(text_of("plan.fig"), "first");
    EXPECT_TRUE(temporaries().empty());
}

// A killed writer's file at the first name is removed by the next
// replacement, listing the folder or not. Where a live writer holds that
// name, the replacement takes a name of its own and leaves the live one be;
// only then does a picture's replacement list the folder, so that the
// name's other leftovers go too.
TEST_F(ReplaceFileTest, ALeftoverAtTheFirstNameGoesAndAHeldOneStays) {
    using Leftovers = figfile::ReplaceFile::Leftovers;
    const std::string first = figfile::first_temporary_name("plan.fig");
    for (const Leftovers leftovers : {Leftovers::Remove, Leftovers::AtTheFirstName}) {
        SCOPED_TRACE(leftovers == Leftovers::Remove ? "listed" : "at the first name");
        std::ofstream("plan.fig") << "old";
        std::ofstream(first) << "left by a writer that was killed";
        ASSERT_TRUE(replace_with("second", leftovers));
        EXPECT_EQ(text_of("plan.fig"), "second");
        EXPECT_TRUE(temporaries().empty());

        std::ofstream(first) << "a writer at work";
        std::ofstream(".plan.fig.part-AbCdEf") << "left by a writer that was killed";
        const int held = ::open(first.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        ASSERT_TRUE(replace_with("third", leftovers));
        ::close(held);
        EXPECT_EQ(text_of("plan.fig"), "third");
        EXPECT_EQ(temporaries(), std::vector<fs::path>{first});
        fs::remove(first);
    }
}

// Writers that race to replace one file all succeed, whichever finds
// another's temporary file before its lock is taken: none is removed as
// abandoned while its writer lives, and none is left behind.
TEST_F(ReplaceFileTest, WritersThatRaceAllReplaceTheFile) {
    std::ofstream("plan.fig") << "old";
    constexpr int WRITERS = 8, ROUNDS = 150;
    std::mutex failures_lock;
    std::vector<std::string> failures;
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w)
        writers.emplace_back([&, w] {
            for (int round = 0; round < ROUNDS; ++round) {
                figfile::ReplaceFile replacement;
                const std::string text = "writer " + std::to_string(w);
                if (!replacement.open("plan.fig",
                                      figfile::ReplaceFile::Leftovers::AtTheFirstName) ||
                    !replacement.write(text) ||
                    !replacement.commit(figfile::ReplaceFile::Sync::No)) {
                    const std::lock_guard<std::mutex> hold(failures_lock);
                    failures.push_back(replacement.error());
                }
            }
        });
    for (std::thread& writer : writers) writer.join();
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first: " << failures[0];
    EXPECT_TRUE(text_of("plan.fig").starts_with("writer ")) << text_of("plan.fig");
    EXPECT_TRUE(temporaries().empty());
}

// A replacement never changes the process's umask, not even for a moment:
// a file another thread creates meanwhile gets the mode the umask gives it
// (the editor's recovery file is written on a thread of its own). And a
// new file gets the mode a new file gets under the umask, or its own.
TEST_F(ReplaceFileTest, TheUmaskHoldsForFilesOtherThreadsCreate) {
    const mode_t saved = ::umask(022);
    std::atomic<bool> done{false};
    std::thread replacements([&done] {
        for (int i = 0; i < 50; ++i) {
            figfile::ReplaceFile file;
            const std::string name = "new-" + std::to_string(i);
            if (file.open(name, figfile::ReplaceFile::Leftovers::AtTheFirstName) &&
                file.write("x") && file.commit(figfile::ReplaceFile::Sync::No))
                fs::remove(name);
        }
        done = true;
    });
    int unmasked = 0, created = 0;
    while (!done) {
        const int fd = ::open("other", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) continue;
        struct stat st {};
        ::fstat(fd, &st);
        ::close(fd);
        ::unlink("other");
        ++created;
        if ((st.st_mode & 0777) != 0644) ++unmasked;
    }
    replacements.join();
    EXPECT_EQ(unmasked, 0) << "of " << created << " files created";
    ASSERT_TRUE(replace_with("new", figfile::ReplaceFile::Leftovers::AtTheFirstName));
    struct stat st {};
    ASSERT_EQ(::stat("plan.fig", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    figfile::ReplaceFile own;
    ASSERT_TRUE(own.open("own.fig", figfile::ReplaceFile::Leftovers::Remove, 0600));
    ASSERT_TRUE(own.write("x") && own.commit()) << own.error();
    ASSERT_EQ(::stat("own.fig", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::umask(saved);
}
