// A file replaced whole: the replacement keeps the file's owner, group and
// mode, and the temporary file of a writer still at work is never taken
// for one left by a writer that is gone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor_support.h"
#include "replace_file.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> temporaries() {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        if (entry.path().filename().string().starts_with(".plan.fig.part-"))
            found.push_back(entry.path().filename());
    return found;
}

bool replace_with(const std::string& text) {
    figfile::ReplaceFile replacement;
    if (!replacement.open("plan.fig")) return false;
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
