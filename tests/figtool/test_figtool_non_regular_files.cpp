// What is not a regular figures file is refused at once by every command,
// and a rewrite replaces only a regular file, keeping what it replaces:
// mode, owner and group, hard links, symbolic links, and nothing left over
// from a run that was killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figfile.h"
#include "figtool_support.h"

namespace {

using namespace figtool_test;
namespace fs = std::filesystem;

// figtool killed after five seconds, so that a command that blocks fails
// instead of hanging the test (status 137).
constexpr const char* BOUNDED = "exec timeout -s KILL 5";
// The same, as the user nobody, without any group of root's.
constexpr const char* AS_NOBODY =
    "exec timeout -s KILL 5 setpriv --reuid=65534 --regid=65534 --clear-groups";

std::vector<FIG_DETAIL> moves(int n) {
    std::vector<FIG_DETAIL> out;
    for (int i = 0; i < n; ++i) out.push_back({DETAIL_MOVE, 0.01f * i, -0.01f * i});
    return out;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class SpecialFilesTest : public ::testing::Test {
protected:
    test_support::TempDir dir{"figtool_non_regular"};

    void write_plan(const std::string& path = "plan.fig") {
        write_figures_file(path, {{"A", moves(3)}, {"OLD", moves(2), 1}, {"B", moves(4)}});
    }
};

// Every command, each with the file in its place.
const std::vector<std::vector<std::string>> COMMANDS = {
    {"check", "@"},  {"list", "@"},          {"show", "@", "A"},          {"compact", "@"},
    {"remove", "@", "A"}, {"rename", "@", "A", "C"}, {"export", "@", "A", "-o", "a.svg"},
};

TEST_F(SpecialFilesTest, EveryCommandRefusesWhatIsNotARegularFileAtOnce) {
    ASSERT_EQ(mkfifo("pipe.fig", 0644), 0);
    ASSERT_EQ(mkdir("folder.fig", 0755), 0);
    fs::create_symlink("/dev/zero", "zero.fig");
    fs::create_symlink("pipe.fig", "pipe-link.fig");
    test_support::make_socket("socket.fig");
    struct Kind {
        const char* path;
        const char* is;
    };
    const Kind kinds[] = {
        {"pipe.fig", "a named pipe"}, {"pipe-link.fig", "a named pipe"}, {"/dev/zero", "a device"},
        {"zero.fig", "a device"},     {"folder.fig", "a folder"},        {"socket.fig", "a socket"},
        {"/dev/tty", "a terminal"},   {"/dev/ptmx", "a terminal"},
    };
    for (const Kind& kind : kinds) {
        for (std::vector<std::string> args : COMMANDS) {
            std::replace(args.begin(), args.end(), std::string("@"), std::string(kind.path));
            SCOPED_TRACE(args[0] + " " + kind.path);
            const Outcome run = run_figtool(args, "", BOUNDED);
            EXPECT_EQ(run.status, 2) << "137: it blocked";
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "figtool: " + std::string(kind.path) + ": is " + kind.is +
                                   ", not a figures file\n");
        }
    }
    EXPECT_TRUE(fs::is_fifo("pipe.fig"));
    EXPECT_TRUE(fs::is_symlink("zero.fig"));
    EXPECT_TRUE(fs::is_character_file("zero.fig"));
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"folder.fig", "pipe-link.fig", "pipe.fig",
                                                       "socket.fig", "zero.fig"}))
        << "nothing written beside them";
}

// The compacted file replaces the old one only as the old one was.
TEST_F(SpecialFilesTest, CompactKeepsModeOwnerAndGroup) {
    write_plan();
    ASSERT_EQ(chown("plan.fig", 65534, 65534), 0);
    ASSERT_EQ(chmod("plan.fig", 0444), 0);
    const Outcome run = run_figtool({"compact", "plan.fig"});
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat st {};
    ASSERT_EQ(stat("plan.fig", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(run_figtool({"list", "plan.fig"}).status, 0);
}

TEST_F(SpecialFilesTest, CompactRefusesWhatItCannotReplaceAsItIs) {
    // Another user's folder that anyone may write into, as /tmp is.
    ASSERT_EQ(chmod(".", 0777), 0);
    write_plan("readonly.fig");
    ASSERT_EQ(chmod("readonly.fig", 0444), 0);
    write_plan("theirs.fig");  // root's, but anyone may write it
    ASSERT_EQ(chmod("theirs.fig", 0666), 0);
    write_plan("linked.fig");
    ASSERT_EQ(link("linked.fig", "other-name.fig"), 0);
    struct Case {
        const char* file;
        const char* runner;
        const char* why;
    };
    const Case cases[] = {
        {"readonly.fig", AS_NOBODY, "it may not be written: Permission denied"},
        {"theirs.fig", AS_NOBODY,
         "cannot keep the file's owner and group: Operation not permitted"},
        {"linked.fig", BOUNDED, "it has 2 hard links, which replacing it would break"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> before = file_bytes(c.file);
        struct stat was {};
        ASSERT_EQ(stat(c.file, &was), 0);
        const Outcome run = run_figtool({"compact", c.file}, "", c.runner);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  "figtool: " + std::string(c.file) + ": not compacted: " + c.why + "\n");
        struct stat is {};
        ASSERT_EQ(stat(c.file, &is), 0);
        EXPECT_EQ(file_bytes(c.file), before);
        EXPECT_EQ(is.st_ino, was.st_ino) << "the same file, not a copy";
        EXPECT_EQ(is.st_uid, was.st_uid);
        EXPECT_EQ(is.st_mode, was.st_mode);
    }
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"linked.fig", "other-name.fig",
                                                       "readonly.fig", "theirs.fig"}));
}

TEST_F(SpecialFilesTest, CompactThroughASymbolicLinkReplacesItsTarget) {
    fs::create_directory("store");
    write_plan("store/real.fig");
    fs::create_symlink("store/real.fig", "plan.fig");
    const Outcome run = run_figtool({"compact", "plan.fig"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink("plan.fig"));
    EXPECT_EQ(fs::read_symlink("plan.fig"), "store/real.fig");
    const int64_t compacted = 2 * figfile::record_size(figfile::allotment(4));
    EXPECT_LE(static_cast<int64_t>(fs::file_size("store/real.fig")), compacted);
    EXPECT_EQ(names_in("store"), std::vector<std::string>{"real.fig"});
}

// A picture written through a link replaces the link's target, as compact does.
TEST_F(SpecialFilesTest, ExportThroughASymbolicLinkReplacesItsTarget) {
    write_plan();
    fs::create_directory("pictures");
    put_bytes("pictures/a.svg", {'o', 'l', 'd'});
    ASSERT_EQ(chmod("pictures/a.svg", 0640), 0);
    fs::create_symlink("pictures/a.svg", "a.svg");
    const Outcome run = run_figtool({"export", "plan.fig", "A", "-o", "a.svg"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink("a.svg"));
    const std::vector<uint8_t> picture = file_bytes("pictures/a.svg");
    EXPECT_NE(std::string(picture.begin(), picture.end()).find("<svg"), std::string::npos);
    EXPECT_EQ(fs::status("pictures/a.svg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names_in("pictures"), std::vector<std::string>{"a.svg"});
}

// A figure of more elements than an allotment holds keeps them all.
TEST_F(SpecialFilesTest, CompactKeepsAFigureOfMoreThanAHundredElements) {
    write_figures_file("plan.fig", {{"OLD", moves(2), 1}, {"BIG", moves(150), 0, 150}});
    ASSERT_EQ(run_figtool({"compact", "plan.fig"}).status, 0);
    const Outcome shown = run_figtool({"show", "plan.fig", "BIG"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(file_bytes("plan.fig").size(), static_cast<size_t>(figfile::record_size(150)));
    EXPECT_NE(shown.out.find("0.01"), std::string::npos);
}

// Temporary files of a compact that was killed go with the next one; those
// of a run still writing (its lock is held) and of other files stay.
TEST_F(SpecialFilesTest, ALeftoverTemporaryFileIsRemovedByTheNextRun) {
    write_plan();
    put_bytes(".plan.fig.part-k1ll3d", {1, 2, 3});
    put_bytes(".other.fig.part-k1ll3d", {1, 2, 3});
    put_bytes(".plan.fig.part-short", {1});
    put_bytes(".plan.fig.part-busy01", {4});
    const int busy = ::open(".plan.fig.part-busy01", O_RDONLY);
    ASSERT_EQ(flock(busy, LOCK_EX), 0);
    ASSERT_EQ(run_figtool({"compact", "plan.fig"}).status, 0);
    ::close(busy);
    EXPECT_EQ(names_in("."), (std::vector<std::string>{".other.fig.part-k1ll3d",
                                                       ".plan.fig.part-busy01",
                                                       ".plan.fig.part-short", "plan.fig"}));
}

// export --all removes the leftovers of every picture it writes, the folder
// listed once for the run; those of other files, and of a run still
// writing, stay.
TEST_F(SpecialFilesTest, ExportAllRemovesTheLeftoversOfEachPictureItWrites) {
    write_plan();
    fs::create_directory("pictures");
    for (const char* name : {".A.svg.part-k1ll3d", ".B.svg.part-k1ll3d", ".B.svg.part-busy01",
                             ".C.svg.part-k1ll3d", ".A.png.part-k1ll3d", ".B.svg.part-short"})
        put_bytes(std::string("pictures/") + name, {1});
    const int busy = ::open("pictures/.B.svg.part-busy01", O_RDONLY);
    ASSERT_EQ(flock(busy, LOCK_EX), 0);
    const Outcome run = run_figtool({"export", "plan.fig", "--all", "pictures"});
    ::close(busy);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        names_in("pictures"),
        (std::vector<std::string>{".A.png.part-k1ll3d", ".B.svg.part-busy01", ".B.svg.part-short",
                                  ".C.svg.part-k1ll3d", "A.svg", "B.svg"}));
}

}  // namespace
