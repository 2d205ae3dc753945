// The recovery file: written after every change, removed once nothing is
// unsaved, brought back by the next start after a crash, put aside when
// damaged, and never taken from an editor that still runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor_support.h"
#include "recovery.h"
#include "recovery_folder.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;
using dev::Step;

std::vector<unsigned char> bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// One record of a figures file: its header and the bytes of its slots.
struct Record {
    FIG_HEADER header;
    std::vector<unsigned char> slots;
};

// The chain of records; the walk stops at a header it cannot read whole.
std::vector<Record> records_of(const std::vector<unsigned char>& bytes) {
    std::vector<Record> records;
    size_t at = 0;
    while (at + sizeof(FIG_HEADER) <= bytes.size()) {
        Record r{};
        std::memcpy(&r.header, bytes.data() + at, sizeof r.header);
        at += sizeof r.header;
        const size_t size =
            sizeof(FIG_DETAIL) * static_cast<size_t>(std::max<int>(r.header.count, 0));
        if (at + size > bytes.size()) break;
        r.slots.assign(bytes.begin() + static_cast<long>(at),
                       bytes.begin() + static_cast<long>(at + size));
        at += size;
        records.push_back(r);
    }
    return records;
}

class RecoveryTest : public test_support::EditorTest<test_support::RecordingHost> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        begin_editing_session(state());
    }
    fs::path state() const { return dir_.file("state"); }

    // A figure HOUSE of two elements saved in PLAN.fig, then a circle more.
    void draw_unsaved() {
        test_support::open_named_figure("PLAN.fig", "HOUSE");
        append_detail(DETAIL_MOVE, 0.1, 0.1);
        append_detail(DETAIL_DRAW, 0.2, 0.1);
        save_figure();
        append_detail(DETAIL_MOVE, -0.1, 0.05);
        append_detail(DETAIL_CIRCLE, 0.05, 0.0);
        changed();
    }
    // A change looked at, and its recovery write (made off the editor's
    // thread) on the disk.
    static void changed() {
        track_changes();
        finish_recovery_writes();
    }
    // The editor killed and started again: its state goes, its files stay.
    void restart(bool answer_message = true) {
        host = &test_support::install_editor_host<test_support::RecordingHost>();
        test_support::start_editor_with();
        if (answer_message) test_support::answer_error(*host);
        begin_editing_session(state());
        EXPECT_EQ(host->steps_left(), 0u);
    }
    std::vector<fs::path> files_in_state() const {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(state()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    const test_support::TempDir dir_{"recovery"};
};

TEST_F(RecoveryTest, WrittenAfterEveryChangeAsAFiguresFile) {
    EXPECT_FALSE(fs::exists(recovery_file_path())) << "nothing unsaved at the start";
    draw_unsaved();
    const std::vector<Record> records = records_of(bytes_of(recovery_file_path()));
    ASSERT_EQ(records.size(), 2u);
    const FIG_HEADER& figure = records[0].header;
    EXPECT_EQ(int32_t{figure.version}, FIG_VERSION);
    EXPECT_EQ(int{figure.deleted}, 0);
    EXPECT_STREQ(figure.name, "HOUSE");
    EXPECT_EQ(int16_t{figure.count}, 4);
    EXPECT_EQ(std::memcmp(records[0].slots.data(), detail_array, 4 * sizeof(FIG_DETAIL)), 0);
    // The note: a superseded record, with the offset (0: high and low
    // halves), the file's device, inode and the record's hash (64 bits in
    // two slots each, 16-bit halves in x and y), and the file's absolute
    // name, a character a slot.
    EXPECT_EQ(int{records[1].header.deleted}, 1);
    EXPECT_STREQ(records[1].header.name, "FIGED RECOVERY");
    std::vector<FIG_DETAIL> note(records[1].slots.size() / sizeof(FIG_DETAIL));
    std::memcpy(note.data(), records[1].slots.data(), records[1].slots.size());
    const std::string absolute = fs::absolute("PLAN.fig").string();
    ASSERT_EQ(note.size(), 1 + 6 + absolute.size());
    EXPECT_EQ(float{note[0].x}, 0.0f);
    EXPECT_EQ(float{note[0].y}, 0.0f);
    std::array<uint64_t, 3> numbers{};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(int16_t{note[1 + i].type}, 2);
        numbers[i / 2] = numbers[i / 2] << 32 |
                         uint64_t(float{note[1 + i].x}) << 16 | uint64_t(float{note[1 + i].y});
    }
    struct stat st {};
    ASSERT_EQ(::stat("PLAN.fig", &st), 0);
    EXPECT_EQ(numbers[0], uint64_t(st.st_dev));
    EXPECT_EQ(numbers[1], uint64_t(st.st_ino));
    EXPECT_NE(numbers[2], 0u) << "the stored record's hash";
    std::string file;
    for (size_t i = 7; i < note.size(); ++i) file.push_back(static_cast<char>(float{note[i].x}));
    EXPECT_EQ(file, absolute);

    current_figure.scale = 2.0f;  // the next change is written too
    changed();
    EXPECT_EQ(float{records_of(bytes_of(recovery_file_path()))[0].header.scale}, 2.0f);
}

TEST_F(RecoveryTest, RemovedWhenNothingIsUnsaved) {
    draw_unsaved();
    ASSERT_TRUE(fs::exists(recovery_file_path()));
    save_figure();
    changed();
    EXPECT_FALSE(fs::exists(recovery_file_path())) << "after a save";

    append_detail(DETAIL_MOVE, 0.3, 0.3);
    changed();
    ASSERT_TRUE(fs::exists(recovery_file_path()));
    const fs::path path = recovery_file_path();
    EXPECT_THROW(dev::end_process(1), dev::ProcessEnded);
    EXPECT_FALSE(fs::exists(path)) << "after the end of the program";
    EXPECT_EQ(files_in_state(), std::vector<fs::path>{}) << "the lock file goes too";
}

TEST_F(RecoveryTest, TheNextStartBringsTheWorkBack) {
    draw_unsaved();
    std::vector<FIG_DETAIL> drawn(detail_array, detail_array + detail_count);
    restart();
    EXPECT_EQ(detail_count, 4);
    EXPECT_EQ(std::memcmp(detail_array, drawn.data(), 4 * sizeof(FIG_DETAIL)), 0);
    EXPECT_STREQ(current_figure.name, "HOUSE");
    EXPECT_STREQ(figures_file_name, "PLAN.fig");
    EXPECT_NE(figures_file, nullptr);
    EXPECT_EQ(figure_offset, 0);
    EXPECT_GE(test_support::ink_near(-0.1 + 0.05, 0.05), 1) << "the circle is drawn";
    EXPECT_TRUE(host->messages.empty()) << "good news is not an error";
    EXPECT_EQ(host->notices,
              (test_support::Messages{
                  "Recovered unsaved figure HOUSE of PLAN.fig. It is not saved yet."}));
    EXPECT_TRUE(figure_has_unsaved_changes());
    EXPECT_EQ(host->title(), "FIGURES EDITOR - HOUSE* (PLAN.fig)");

    save_figure();  // into its stored record's place, which it outgrew
    changed();
    EXPECT_FALSE(fs::exists(recovery_file_path()));
    EXPECT_EQ(load_figure("HOUSE"), figure_offset);
    EXPECT_EQ(detail_count, 4);
}

TEST_F(RecoveryTest, AnOffsetTheFileNoLongerHoldsIsDropped) {
    draw_unsaved();
    close_figures_file();
    fs::resize_file("PLAN.fig", 0);  // the figure left its file meanwhile
    restart();
    EXPECT_EQ(detail_count, 4);
    EXPECT_EQ(figure_offset, -1);
}

struct Damage {
    const char* name;
    void (*spoil)(std::vector<unsigned char>&);
};

class DamagedTest : public RecoveryTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedTest, IsReportedOnceAndPutAsideNeverLoadedHalf) {
    draw_unsaved();
    const fs::path path = recovery_file_path();
    std::vector<unsigned char> bytes = bytes_of(path);
    GetParam().spoil(bytes);
    write_bytes(path, bytes);
    restart();
    EXPECT_EQ(detail_count, 0);
    EXPECT_STREQ(current_figure.name, "");
    EXPECT_STREQ(figures_file_name, "");
    const std::string aside = path.string() + ".damaged";
    EXPECT_EQ(host->messages,
              (test_support::Messages{"Recovery file " + path.filename().string() +
                                      " is damaged; it was put aside as " + aside + "."}));
    EXPECT_TRUE(fs::exists(aside));
    EXPECT_FALSE(fs::exists(path));
    restart(false);
    EXPECT_TRUE(host->messages.empty()) << "reported once";
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedTest,
    ::testing::Values(
        Damage{"cut_short", [](std::vector<unsigned char>& b) { b.pop_back(); }},
        Damage{"longer", [](std::vector<unsigned char>& b) { b.push_back(0); }},
        Damage{"empty", [](std::vector<unsigned char>& b) { b.clear(); }},
        Damage{"wrong_version", [](std::vector<unsigned char>& b) { b[0] ^= 1; }},
        Damage{"too_many_details",
               [](std::vector<unsigned char>& b) {
                   const int16_t count = 101;
                   std::memcpy(b.data() + 4, &count, 2);
               }},
        Damage{"no_note",
               [](std::vector<unsigned char>& b) {
                   b.resize(sizeof(FIG_HEADER) + 4 * sizeof(FIG_DETAIL));
               }},
        Damage{"bad_note_slot", [](std::vector<unsigned char>& b) { b[b.size() - 10] = 9; }},
        Damage{"note_not_superseded",
               [](std::vector<unsigned char>&
                      b) { b[sizeof(FIG_HEADER) + 4 * sizeof(FIG_DETAIL) + 6] = 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecoveryTest, TheFileOfARunningEditorIsLeftAlone) {
    draw_unsaved();
    const fs::path theirs = recovery_file_path();
    const std::vector<unsigned char> their_bytes = bytes_of(theirs);
    drop_editing_session();  // its process is gone...
    fs::path lock = theirs;
    lock.replace_extension(".lock");
    const int fd = ::open(lock.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // ...but another one runs with it

    restart(false);
    EXPECT_EQ(detail_count, 0);
    EXPECT_TRUE(host->messages.empty());
    append_detail(DETAIL_MOVE, 0.0, 0.0);
    changed();
    EXPECT_NE(recovery_file_path(), theirs);
    EXPECT_TRUE(fs::exists(recovery_file_path()));
    EXPECT_EQ(bytes_of(theirs), their_bytes);

    EXPECT_THROW(dev::end_process(1), dev::ProcessEnded);  // this one ends normally
    ::close(fd);  // and that one is gone too: the next start takes its work
    restart();
    EXPECT_EQ(detail_count, 4);
}

// The display gone under the editor: the process ends at once with status
// 1 and says so in one line; the recovery file stays as it was, whole, for
// the next start; the figures file is left as it is.
TEST_F(RecoveryTest, ADisplayGoneEndsAsASignalWouldAndKeepsTheWork) {
    write_recovery_in_background(false);  // a forked child has no writer thread
    draw_unsaved();
    const fs::path kept = recovery_file_path();
    const std::vector<unsigned char> kept_bytes = bytes_of(kept);
    const std::vector<unsigned char> file_bytes = bytes_of("PLAN.fig");
    std::array<int, 2> err{};
    ASSERT_EQ(::pipe(err.data()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(err[1], STDERR_FILENO);
        install_ways_out();
        dev::end_without_display();
    }
    ::close(err[1]);
    std::string said;
    std::array<char, 256> chunk{};
    for (ssize_t n; (n = ::read(err[0], chunk.data(), chunk.size())) > 0;)
        said.append(chunk.data(), static_cast<size_t>(n));
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    write_recovery_in_background(true);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said, "figed: the display went away; unsaved work is kept for the next start\n");
    EXPECT_EQ(bytes_of(kept), kept_bytes);
    EXPECT_EQ(bytes_of("PLAN.fig"), file_bytes);

    drop_editing_session();  // this process is gone too
    restart();
    EXPECT_EQ(detail_count, 4);
}

// The state folder: XDG_STATE_HOME only when it is an absolute path (a
// relative one would name a folder wherever the editor was started), else
// under HOME.
TEST(RecoveryFolder, ARelativeStateHomeIsRefused) {
    struct Case {
        const char* state;  // nullptr: unset
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/var/state", "/home/ann", "/var/state/figed"},
        {"state", "/home/ann", "/home/ann/.local/state/figed"},
        {"./state", "/home/ann", "/home/ann/.local/state/figed"},
        {"", "/home/ann", "/home/ann/.local/state/figed"},
        {nullptr, "/home/ann", "/home/ann/.local/state/figed"},
        {"state", "", ""},
    };
    const char* kept_state = std::getenv("XDG_STATE_HOME");
    const char* kept_home = std::getenv("HOME");
    const std::string state_before = kept_state ? kept_state : "";
    const std::string home_before = kept_home ? kept_home : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state ? c.state : "(unset)");
        if (c.state)
            setenv("XDG_STATE_HOME", c.state, 1);
        else
            unsetenv("XDG_STATE_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(default_recovery_folder(), fs::path(c.folder));
    }
    if (kept_state)
        setenv("XDG_STATE_HOME", state_before.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
    if (kept_home)
        setenv("HOME", home_before.c_str(), 1);
    else
        unsetenv("HOME");
}

// An editor's own id is one no file claims yet: its lock file is made anew,
// never taken over from a file already there, nor made through a link.
TEST_F(RecoveryTest, AnOwnIdIsMadeAnewNeverThroughWhatIsThere) {
    struct Case {
        const char* label;
        bool link;  // a symbolic link to a missing file, else a regular file
    };
    for (const Case c : {Case{"a file", false}, Case{"a link", true}}) {
        SCOPED_TRACE(c.label);
        drop_editing_session();
        const std::string first = "recovery-" + std::to_string(::getpid());
        const fs::path planted = state() / (first + ".lock");
        const fs::path target = state() / "elsewhere";
        fs::remove(planted);
        fs::remove(target);
        if (c.link)
            fs::create_symlink(target, planted);
        else
            std::ofstream(planted) << "kept";
        begin_editing_session(state());
        EXPECT_NE(editing_session.recovery.id, first);
        EXPECT_EQ(editing_session.recovery.id.rfind(first + "-", 0), 0u)
            << editing_session.recovery.id;
        EXPECT_FALSE(fs::exists(target)) << "nothing made through the link";
    }
}

}  // namespace
