// Saves in folders that several users share, as those users: a group
// folder with the sticky bit, a folder that may not be written, and a file
// of a group its writer is not of. The users are children that give up
// root for unused user and group numbers.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "change.h"
#include "editor.h"
#include "editor_support.h"
#include "figtool_support.h"
#include "figure_bytes.h"
#include "journal.h"

namespace {

namespace fs = std::filesystem;

struct User {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

constexpr gid_t SHARED = 61010;  // the folder's group
const User ANN{61001, 61001, {SHARED}};
const User BOB{61002, 61002, {SHARED}};
const User OUTSIDER{61003, 61003, {}};  // not of the shared group

// What a child run as a user ended with: its status, and what it wrote.
struct Ended {
    int status = -1;
    std::string said;
};

// Runs body in a child as user; body writes what it has to say to the fd
// it is given and returns the child's status.
Ended as_user(const User& user, const std::function<int(int)>& body) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        ::close(ends[0]);
        if (setgroups(user.groups.size(), user.groups.data()) != 0 ||
            setresgid(user.gid, user.gid, user.gid) != 0 ||
            setresuid(user.uid, user.uid, user.uid) != 0)
            _exit(100);
        _exit(body(ends[1]));
    }
    ::close(ends[1]);
    Ended out;
    std::array<char, 512> buffer{};
    ssize_t got;
    while ((got = ::read(ends[0], buffer.data(), buffer.size())) > 0)
        out.said.append(buffer.data(), static_cast<size_t>(got));
    ::close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Statuses of a save as a user.
constexpr int SAVED = 0, REFUSED = 1, FAILED = 2, NOT_OPENED = 3;

// A save of bytes at the start of the file through the gate, as figtool's
// and the editor's are: refused (the reason written) when it cannot be
// made safe.
Ended save_as(const User& user, const std::string& path, const std::string& bytes) {
    return as_user(user, [&](int said) {
        figfile::Change gate(path);
        if (gate.open(figfile::Access::ReadWrite) != figfile::Entry::Open) return NOT_OPENED;
        const std::string why = figfile::side_file_refusal(gate.file(), path);
        if (!why.empty()) {
            (void)!::write(said, why.data(), why.size());
            return REFUSED;
        }
        const figfile::Patch patch{0, std::vector<char>(bytes.begin(), bytes.end())};
        return figfile::write_change(gate.file(), path, {&patch, 1}) ? SAVED : FAILED;
    });
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void make_file(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
    std::ofstream(path, std::ios::binary) << "........figures";
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void make_folder(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
    fs::create_directory(path);
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

class SharedFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
        ASSERT_EQ(chmod(".", 0755), 0);
    }
    const test_support::TempDir dir_{"shared_folders"};
};

}  // namespace

// A group folder with the sticky bit, where the file is one user's and of
// the group: each user's save reuses the side file the other left (it may
// write it, and it holds no change); one it may not write, which the
// sticky bit keeps it from removing, is named with its owner.
TEST_F(SharedFolderTest, UsersOfAStickyGroupFolderSaveInTurn) {
    make_folder("group", 0, SHARED, 03775);
    const std::string plan = "group/plan.fig";
    make_file(plan, ANN.uid, SHARED, 0664);
    struct Turn {
        const User& user;
        const char* bytes;
    };
    for (const Turn& turn : {Turn{BOB, "BOB1"}, Turn{ANN, "ANN1"}, Turn{BOB, "BOB2"},
                             Turn{ANN, "ANN2"}}) {
        SCOPED_TRACE(turn.bytes);
        const Ended saved = save_as(turn.user, plan, turn.bytes);
        EXPECT_EQ(saved.status, SAVED) << saved.said;
        EXPECT_EQ(file_text(plan).substr(0, 4), turn.bytes);
        EXPECT_FALSE(figfile::change_pending(plan));
    }
    struct stat side {};
    ASSERT_EQ(lstat("group/plan.fig-journal", &side), 0);
    EXPECT_EQ(side.st_uid, BOB.uid) << "the side file Bob made first serves every save";

    ASSERT_EQ(chmod("group/plan.fig-journal", 0644), 0);  // Bob's alone to write
    const Ended refused = save_as(ANN, plan, "ANN3");
    EXPECT_EQ(refused.status, REFUSED);
    EXPECT_EQ(refused.said,
              "plan.fig-journal is user 61002's, which this user may neither reuse nor, in a "
              "folder with the sticky bit, remove");
    EXPECT_EQ(file_text(plan).substr(0, 4), "ANN2");
}

// A folder that may not be written: a save that would need a new side file
// there is refused, naming the folder, and the file is left as it was; one
// that finds a kept side file it may reuse needs no new file and is made.
TEST_F(SharedFolderTest, AReadOnlyFolderRefusesASaveThatNeedsANewSideFile) {
    make_folder("locked", ANN.uid, ANN.gid, 0555);
    const std::string plan = "locked/plan.fig";
    make_file(plan, ANN.uid, ANN.gid, 0644);
    const Ended refused = save_as(ANN, plan, "ANN1");
    EXPECT_EQ(refused.status, REFUSED);
    EXPECT_EQ(refused.said, "the folder locked cannot be written");
    EXPECT_EQ(file_text(plan), "........figures");
    EXPECT_FALSE(fs::exists("locked/plan.fig-journal"));

    // figtool's changes say the same.
    const std::vector<uint8_t> figures = test_support::Bytes().figure("FOO", {2, 2}).data;
    ASSERT_EQ(chmod("locked", 0755), 0);
    std::ofstream("locked/tool.fig", std::ios::binary)
        .write(reinterpret_cast<const char*>(figures.data()),
               static_cast<std::streamsize>(figures.size()));
    ASSERT_EQ(chown("locked/tool.fig", ANN.uid, ANN.gid), 0);
    ASSERT_EQ(chmod("locked", 0555), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"rename", "locked/tool.fig", "FOO", "BAR"},
          std::vector<std::string>{"remove", "locked/tool.fig", "FOO"}}) {
        SCOPED_TRACE(args.front());
        const Ended run = as_user(ANN, [&args](int said) {
            const figtool_test::Outcome done = figtool_test::run_figtool(args);
            (void)!::write(said, done.err.data(), done.err.size());
            return done.status;
        });
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.said,
                  "figtool: locked/tool.fig: the folder locked cannot be written, so a change "
                  "cannot be made safe: nothing was changed\n");
    }
    EXPECT_EQ(file_text("locked/tool.fig"),
              std::string(figures.begin(), figures.end()));

    ASSERT_EQ(chmod("locked", 0755), 0);
    ASSERT_EQ(save_as(ANN, plan, "ANN2").status, SAVED);
    ASSERT_EQ(chmod("locked", 0555), 0);
    const Ended saved = save_as(ANN, plan, "ANN3");
    EXPECT_EQ(saved.status, SAVED) << saved.said;
    EXPECT_EQ(file_text(plan).substr(0, 4), "ANN3");
}

// A file of a group its writer is not of: the side file the writer makes
// cannot be given that group, so it goes with the change, and a member of
// the group may still read the file.
TEST_F(SharedFolderTest, ASideFileWithoutTheFilesGroupDoesNotOutlastTheChange) {
    make_folder("open", 0, 0, 0777);
    const std::string plan = "open/plan.fig";
    make_file(plan, OUTSIDER.uid, SHARED, 0640);
    const Ended saved = save_as(OUTSIDER, plan, "OUT1");
    ASSERT_EQ(saved.status, SAVED) << saved.said;
    struct stat side {};
    if (lstat("open/plan.fig-journal", &side) == 0) {
        EXPECT_EQ(side.st_gid, SHARED) << "a side file the group cannot read is kept";
    }
    const Ended read = as_user(BOB, [&plan](int said) {
        const figfile::Pending pending = figfile::settle_interrupted_change(plan);
        const std::string text = file_text(plan);
        (void)!::write(said, text.data(), text.size());
        return static_cast<int>(pending);
    });
    EXPECT_EQ(read.status, static_cast<int>(figfile::Pending::None));
    EXPECT_EQ(read.said.substr(0, 4), "OUT1");
}

namespace {

class SharedFolderEditorTest : public test_support::FilesTest {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
        FilesTest::SetUp();
        ASSERT_EQ(chmod(".", 0755), 0);
    }
    const test_support::TempDir dir_{"shared_folders"};
};

}  // namespace

// The editor's save into a folder that may not be written says why, and
// what to do.
TEST_F(SharedFolderEditorTest, TheEditorSaysWhyASaveInAReadOnlyFolderCannotBeMade) {
    make_folder("locked", ANN.uid, ANN.gid, 0755);
    const std::vector<uint8_t> bytes = test_support::Bytes().figure("FOO", {2, 2}).data;
    std::ofstream("locked/plan.fig", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(chown("locked/plan.fig", ANN.uid, ANN.gid), 0);
    ASSERT_EQ(chmod("locked", 0555), 0);
    const Ended told = as_user(ANN, [this](int said) {
        open_file("locked/plan.fig", 0);
        answer_errors(1);
        host->messages.clear();
        std::strcpy(current_figure.name, "NEW");
        figure_offset = -1;
        save_figure();
        for (const std::string& message : host->messages)
            (void)!::write(said, message.data(), message.size());
        return host->messages.size() == 1 ? 0 : 1;
    });
    EXPECT_EQ(told.status, 0) << told.said;
    EXPECT_EQ(told.said,
              "File locked/plan.fig: the folder locked cannot be written, so a save cannot be "
              "made safe: figure not saved; save as into another folder.");
}
