// The editor's save killed at every write, sync, truncation or removal it
// makes (strace injects SIGKILL there): after the next open the file holds
// the figure before the save or after it, byte for byte, with one live copy.
// The program runs itself as the editor that is killed ("--victim").
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figfile.h"
#include "figure_bytes.h"
#include "file_bytes.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;

std::vector<uint8_t> file_bytes(const char* name = "plan.fig") {
    return test_support::file_bytes(name);
}

void put_bytes(const std::vector<uint8_t>& bytes) { test_support::put_bytes("plan.fig", bytes); }

Bytes& figure(Bytes& b, const char* name, int n, int slots) {
    b.header(name, static_cast<int16_t>(slots));
    for (int i = 0; i < slots; ++i)
        b.detail(i >= n ? DETAIL_EMPTY : i == 0 ? DETAIL_MOVE : DETAIL_DRAW, 0.25f * i, 0.5f);
    return b;
}

struct Scenario {
    const char* label;
    Bytes bytes;
    int elements;  // FOO's before the save
    int added;
    // The name the figure is read by after the kill: plan.fig, or real.fig
    // when the editor saved through plan.fig, a symbolic link to it.
    const char* read_as = "plan.fig";
};

std::vector<Scenario> scenarios() {
    // Three records of 100 slots put FOO's record across 4 KiB (3108 to
    // 4144): its elements 89 to 98, the ones the save adds, lie at 4034 to
    // 4134, new bytes on both sides of the page boundary (a hundredth
    // element would fill the editor's array, which it tells in a message).
    Bytes in_place, moving;
    for (Bytes* b : {&in_place, &moving})
        for (const char* name : {"ONE", "TWO", "THREE"}) figure(*b, name, 100, 100);
    figure(in_place, "FOO", 89, 100);
    figure(figure(moving, "FOO", 5, 5), "TAIL", 3, 3);
    return {{"in-place save across 4 KiB", in_place, 89, 10},
            {"moving save", moving, 5, 2},
            {"in-place save through a symbolic link, read by the file's name", in_place, 89, 10,
             "real.fig"}};
}

// The editor that is killed: opens plan.fig in folder, loads FOO, adds
// elements and saves. Status 0 when the save went through without a word.
int run_victim(const char* folder, int added) {
    test_support::install_editor_host<test_support::RecordingHost>();
    c_open_screen();
    mouse_reset();
    reset_figure();
    if (chdir(folder) != 0) return 4;
    std::snprintf(figures_file_name, sizeof figures_file_name, "plan.fig");
    if (open_figures_file(0) != 0) return 5;
    std::strcpy(current_figure.name, "FOO");
    figure_offset = load_figure("FOO");
    for (int i = 0; i < added; ++i) append_detail(DETAIL_DRAW, 3.0 + i, -2.0);
    save_figure();
    return figure_offset >= 0 ? 0 : 3;
}

std::string self_path() { return fs::read_symlink("/proc/self/exe").string(); }

// Runs the victim under strace (LeakSanitizer cannot run under it), killed
// at its n-th write (or sync, truncation, removal); its status, 128 + the
// signal when killed.
int run_killed_at(int n, int added) {
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 exec strace -qq -o /dev/null -e "
        "inject=write,pwrite64,fsync,fdatasync,ftruncate,unlink:signal=KILL:when=" +
        std::to_string(n) + " '" + self_path() + "' --victim '" + fs::current_path().string() +
        "' " + std::to_string(added) + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

class SaveKillTest : public test_support::FilesTest {
protected:
    // FOO's elements and live copies as the editor finds them after opening.
    int foo_after_open(size_t& live, const char* name) {
        std::snprintf(figures_file_name, sizeof figures_file_name, "%s", name);
        EXPECT_EQ(open_figures_file(0), 0);
        live = figfile::find_copies(figures_file, "FOO", figfile::Case::Ignored).offsets.size();
        const int32_t at = load_figure("FOO");
        const int count = at >= 0 ? detail_count : -1;
        close_figures_file();
        return count;
    }

    const test_support::TempDir dir_{"save_kills"};
};

}  // namespace

TEST_F(SaveKillTest, KilledAtAnyWriteLeavesTheFigureBeforeOrAfterTheSave) {
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.label);
        fs::remove("plan.fig");
        fs::remove("plan.fig-journal");
        fs::remove("real.fig-journal");
        if (std::strcmp(s.read_as, "plan.fig") != 0) {
            std::ofstream(s.read_as).flush();
            fs::create_symlink(s.read_as, "plan.fig");
        }
        put_bytes(s.bytes.data);
        ASSERT_EQ(run_killed_at(1000, s.added), 0);
        const std::vector<uint8_t> saved = file_bytes();
        ASSERT_NE(saved, s.bytes.data);
        if (s.elements == 89) {
            // The save's new bytes lie on both sides of 4096.
            ASSERT_GE(saved.size(), 4134u);
            EXPECT_FALSE(std::equal(saved.begin() + 4034, saved.begin() + 4096,
                                    s.bytes.data.begin() + 4034));
            EXPECT_FALSE(std::equal(saved.begin() + 4096, saved.begin() + 4134,
                                    s.bytes.data.begin() + 4096));
        }
        int kills = 0, mixed = 0, lost = 0;
        for (int n = 1; n < 200; ++n) {
            SCOPED_TRACE("killed at " + std::to_string(n));
            put_bytes(s.bytes.data);
            const int status = run_killed_at(n, s.added);
            size_t live = 0;
            const int elements = foo_after_open(live, s.read_as);
            const std::vector<uint8_t> bytes = file_bytes(s.read_as);
            if (bytes != s.bytes.data && bytes != saved) ++mixed;
            if (live != 1 || (elements != s.elements && elements != s.elements + s.added)) ++lost;
            EXPECT_FALSE(figfile::change_pending(s.read_as));
            if (std::strcmp(s.read_as, "plan.fig") != 0) {
                EXPECT_FALSE(fs::exists("plan.fig-journal")) << "no side file beside the link";
            }
            if (status == 0) {
                EXPECT_EQ(bytes, saved) << "a save that ended well is there";
                break;
            }
            ASSERT_EQ(status, 128 + SIGKILL);
            ++kills;
        }
        EXPECT_EQ(mixed, 0);
        EXPECT_EQ(lost, 0);
        EXPECT_GE(kills, 3) << "killed at the side file, the record and the side file's end";
    }
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--victim") == 0)
        return run_victim(argv[2], std::atoi(argv[3]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
