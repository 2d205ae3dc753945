// figtool rename and remove change a header whole or not at all: killed at
// any write, the next figtool run finds the old name or the new one; a
// change that cannot be made leaves the file as it was and says so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figfile.h"
#include "figtool_support.h"

namespace {

using namespace figtool_test;
namespace fs = std::filesystem;

class JournalTest : public ::testing::Test {
protected:
    const test_support::TempDir dir_{"figtool_journal"};
};

std::vector<FIG_DETAIL> elements(int n) {
    std::vector<FIG_DETAIL> out;
    for (int i = 0; i < n; ++i)
        out.push_back({static_cast<int16_t>(i == 0 ? DETAIL_MOVE : DETAIL_DRAW), 0.5f * i, 1.0f});
    return out;
}

// Figures whose records fill the file up to offset 65526, so that the
// next header crosses 64 KiB: 63 records of 96 slots and 3 of 89.
std::vector<StoredFigure> fill_to_64_kib() {
    std::vector<StoredFigure> figures;
    for (int i = 0; i < 66; ++i) {
        const int16_t slots = i < 63 ? 96 : 89;
        figures.push_back({"FILL" + std::to_string(i), elements(slots), 0, slots});
    }
    return figures;
}

// The live names figtool list gives, each with its elements.
std::vector<std::string> listed_names(const std::string& path) {
    const Outcome run = run_figtool({"list", path});
    std::vector<std::string> names;
    for (const std::string& line : lines(run.out))
        if (line.rfind("NAME ", 0) != 0) names.push_back(line.substr(0, line.find(' ')));
    return names;
}

// Runs figtool under strace (LeakSanitizer cannot run under it), killed at its n-th write (or sync,
// truncation or removal of a file); the exit status, 128 + the signal when killed.
int run_killed_at(int n, const std::vector<std::string>& args) {
    std::string command =
        "ASAN_OPTIONS=detect_leaks=0 exec strace -qq -o /dev/null -e "
        "inject=write,pwrite64,fsync,fdatasync,ftruncate,unlink:"
        "signal=KILL:when=" +
        std::to_string(n) + " " FIGTOOL_PATH;
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >/dev/null 2>&1";
    const int raw = std::system(("sh -c \"" + command + "\"").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// A rename of B to XY killed right after its side file was written: the
// first write at which a kill leaves a whole side file behind.
bool rename_cut_short() {
    const std::vector<uint8_t> before = file_bytes("plan.fig");
    for (int n = 1; n < 200; ++n) {
        put_bytes("plan.fig", before);
        fs::remove("plan.fig-journal");
        if (run_killed_at(n, {"rename", "plan.fig", "B", "XY"}) != 128 + SIGKILL) return false;
        if (figfile::change_pending("plan.fig")) return true;
    }
    return false;
}

}  // namespace

// Killed at every write of a rename whose header crosses 64 KiB: the next
// run lists the old name or the new one, never a torn one, the file holds
// the old bytes or the renamed ones, and check finds nothing wrong.
TEST_F(JournalTest, RenameKilledAtAnyWriteLeavesTheOldNameOrTheNew) {
    std::vector<StoredFigure> figures = fill_to_64_kib();
    figures.push_back({"VICTIM", elements(3)});
    figures.push_back({"TAIL", elements(2)});
    const std::vector<int64_t> offsets = write_figures_file("plan.fig", figures);
    ASSERT_EQ(offsets[66], 65526);
    const std::vector<uint8_t> before = file_bytes("plan.fig");
    ASSERT_EQ(run_figtool({"rename", "plan.fig", "VICTIM", "NEWNAME"}).status, 0);
    const std::vector<uint8_t> renamed = file_bytes("plan.fig");

    int kills = 0;
    for (int n = 1; n < 200; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        put_bytes("plan.fig", before);
        const int status = run_killed_at(n, {"rename", "plan.fig", "VICTIM", "NEWNAME"});
        const std::vector<std::string> names = listed_names("plan.fig");
        const bool old_name = std::count(names.begin(), names.end(), "VICTIM") == 1;
        const bool new_name = std::count(names.begin(), names.end(), "NEWNAME") == 1;
        EXPECT_NE(old_name, new_name) << "exactly one of the names";
        EXPECT_EQ(names.size(), 68u);
        EXPECT_EQ(file_bytes("plan.fig"), new_name ? renamed : before);
        EXPECT_FALSE(figfile::change_pending("plan.fig"));
        const Outcome check = run_figtool({"check", "plan.fig"});
        EXPECT_EQ(check.status, 0) << check.out;
        if (status == 0) {
            EXPECT_TRUE(new_name) << "a rename that ended well is there";
            break;
        }
        EXPECT_EQ(status, 128 + SIGKILL);
        ++kills;
    }
    EXPECT_GE(kills, 2) << "killed while the side file and while the header were written";
}

// The whole name field is written: nothing of a longer old name stays
// behind the new name's end.
TEST_F(JournalTest, RenameWritesTheWholeNameField) {
    const std::vector<int64_t> offsets =
        write_figures_file("plan.fig", {{"A", elements(2)}, {"LONGVICTIMNAME", elements(2)}});
    ASSERT_EQ(run_figtool({"rename", "plan.fig", "longvictimname", "ab"}).status, 0);
    const std::vector<uint8_t> bytes = file_bytes("plan.fig");
    const auto field = bytes.begin() + offsets[1] + 7;
    EXPECT_EQ(std::vector<uint8_t>(field, field + FIG_NAME_SIZE),
              (std::vector<uint8_t>{'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// What stands in the side file's place and is not a side file (a folder, a
// link to a big file or to nothing, a named pipe, a file larger than any
// side file) makes every command
// refuse the file with status 2 and a message naming it: nothing is read
// as if it were absent, nothing written through the link, nothing changed.
TEST_F(JournalTest, WhatIsNotASideFileMakesEveryCommandRefuseTheFile) {
    struct Planted {
        const char* label;
        void (*plant)();
        const char* says;
    };
    const Planted planted[] = {
        {"folder", [] { fs::create_directory("plan.fig-journal"); },
         "is a folder, not a side file of a save"},
        {"link to a big file",
         [] {
             put_bytes("big.bin", std::vector<uint8_t>(1 << 20, 0x5a));
             fs::create_symlink("big.bin", "plan.fig-journal");
         },
         "is a symbolic link, not a side file of a save"},
        {"dangling link", [] { fs::create_symlink("made.bin", "plan.fig-journal"); },
         "is a symbolic link, not a side file of a save"},
        {"named pipe", [] { ASSERT_EQ(mkfifo("plan.fig-journal", 0644), 0); },
         "is a named pipe, not a side file of a save"},
        {"file of 17 MiB",
         [] { put_bytes("plan.fig-journal", std::vector<uint8_t>(17 << 20, 0x5a)); },
         "is larger than any side file of a save"},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"remove", "plan.fig", "B"}, {"rename", "plan.fig", "B", "C"},
        {"list", "plan.fig"},        {"show", "plan.fig", "B"},
        {"check", "plan.fig"},
    };
    write_figures_file("plan.fig", {{"A", elements(2)}, {"B", elements(3)}});
    const std::vector<uint8_t> before = file_bytes("plan.fig");
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.label);
        fs::remove_all("plan.fig-journal");
        p.plant();
        for (const std::vector<std::string>& args : commands) {
            SCOPED_TRACE(args[0]);
            const Outcome run = run_figtool(args);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "figtool: plan.fig: plan.fig-journal " + std::string(p.says) + "\n");
            EXPECT_EQ(file_bytes("plan.fig"), before);
        }
        EXPECT_FALSE(fs::exists("made.bin")) << "nothing made through a dangling link";
        if (fs::exists("big.bin")) {
            EXPECT_EQ(file_bytes("big.bin"), std::vector<uint8_t>(1 << 20, 0x5a));
        }
        if (fs::is_regular_file(fs::symlink_status("plan.fig-journal"))) {
            EXPECT_EQ(fs::file_size("plan.fig-journal"), size_t{17} << 20) << "left as it was";
        }
    }
    fs::remove_all("plan.fig-journal");
    EXPECT_EQ(listed_names("plan.fig"), (std::vector<std::string>{"A", "B"}));
}

// Every command opens the file by first undoing a change cut short: a
// side file left with half a new header is applied before list, show or
// check read anything (show finds B, which the torn header had renamed),
// and before a writer looks for its figure.
TEST_F(JournalTest, EveryCommandUndoesAChangeCutShortFirst) {
    const std::vector<std::vector<std::string>> commands = {
        {"list", "plan.fig"},        {"show", "plan.fig", "B"},        {"check", "plan.fig"},
        {"remove", "plan.fig", "A"}, {"rename", "plan.fig", "A", "Z"},
        // Writers that read the torn record itself, or every record.
        {"remove", "plan.fig", "B"}, {"rename", "plan.fig", "B", "Y"},
        {"compact", "plan.fig"},
    };
    write_figures_file("plan.fig", {{"A", elements(2)}, {"B", elements(3)}});
    const std::vector<uint8_t> before = file_bytes("plan.fig");
    ASSERT_TRUE(rename_cut_short());
    const std::vector<uint8_t> journal = file_bytes("plan.fig-journal");
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0]);
        std::vector<uint8_t> torn = before;
        torn[56 + 7] = 'X';  // the first byte of the new name reached the file too
        put_bytes("plan.fig", torn);
        put_bytes("plan.fig-journal", journal);
        const Outcome run = run_figtool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(figfile::change_pending("plan.fig"));
        if (args[0] == "list" || args[0] == "show" || args[0] == "check") {
            EXPECT_EQ(file_bytes("plan.fig"), before);
        }
    }
}

// A reader that may not write the file cannot undo a change cut short
// there: it refuses with a message rather than show the mixed bytes.
TEST_F(JournalTest, ReaderThatCannotUndoRefusesClearly) {
    write_figures_file("plan.fig", {{"A", elements(2)}, {"B", elements(3)}});
    ASSERT_TRUE(rename_cut_short());
    if (std::system("chattr +i plan.fig 2>/dev/null") != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    const Outcome run = run_figtool({"list", "plan.fig"});
    std::system("chattr -i plan.fig");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "figtool: plan.fig: a save into it was cut short and cannot be undone here (it and "
              "plan.fig-journal must be writable)\n");
    EXPECT_TRUE(figfile::change_pending("plan.fig"));
}

// Through a symbolic link, rename's side file lies beside the file the link
// names: killed at any write, a reader of that file finds the old name or
// the new one. A file of several hard links is not changed: rename and
// remove say why and leave it as it is.
TEST_F(JournalTest, ChangesThroughAnotherNameReachTheFileOrAreRefused) {
    write_figures_file("real.fig", {{"A", elements(2)}, {"B", elements(3)}});
    const std::vector<uint8_t> before = file_bytes("real.fig");
    fs::create_symlink("real.fig", "plan.fig");
    int kills = 0;
    for (int n = 1; n < 200; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        put_bytes("real.fig", before);
        const int status = run_killed_at(n, {"rename", "plan.fig", "B", "XY"});
        EXPECT_FALSE(fs::exists("plan.fig-journal")) << "nothing beside the link";
        const std::vector<std::string> names = listed_names("real.fig");
        EXPECT_TRUE(names == (std::vector<std::string>{"A", "B"}) ||
                    names == (std::vector<std::string>{"A", "XY"}))
            << names.size();
        EXPECT_FALSE(figfile::change_pending("real.fig"));
        if (status == 0) {
            EXPECT_EQ(names, (std::vector<std::string>{"A", "XY"}));
            break;
        }
        ++kills;
    }
    EXPECT_GE(kills, 2);

    fs::remove("plan.fig");
    put_bytes("real.fig", before);
    fs::create_hard_link("real.fig", "plan.fig");
    const std::vector<std::vector<std::string>> commands = {
        {"remove", "plan.fig", "B"},
        {"rename", "plan.fig", "B", "C"},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0]);
        const Outcome run = run_figtool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  "figtool: plan.fig: not changed: it has 2 hard links, and a change cut short "
                  "could not be undone through the other names\n");
        EXPECT_EQ(file_bytes("real.fig"), before);
    }
    EXPECT_EQ(listed_names("plan.fig"), (std::vector<std::string>{"A", "B"}));
}
