// A recovered figure goes back only to its own file, and to its own record
// there only while that record is still the one its work started from; the
// recovery note's values are checked before they are used; special files
// and leftovers in the recovery folder never stop a start; a file named on
// the command line waits while a recovery comes back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figfile.h"
#include "recovery.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;
using test_support::Messages;

std::vector<char> bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

FIG_HEADER header_named(const char* name, uint8_t deleted = 0) {
    FIG_HEADER h{};
    h.version = FIG_VERSION;
    h.deleted = deleted;
    std::snprintf(h.name, sizeof h.name, "%s", name);
    h.scale = 0.1f;
    return h;
}

// A recovery file written by hand: a figure of `slots` moves, then a note
// of the given slots.
void write_recovery_file(const fs::path& path, const char* name, int slots,
                         const std::vector<FIG_DETAIL>& note) {
    std::vector<FIG_DETAIL> details;
    for (int i = 0; i < slots; ++i) details.push_back({DETAIL_MOVE, 0.001f * i, 0.0f});
    const figfile::File file(std::fopen(path.c_str(), "wb"));
    const auto count = static_cast<int16_t>(slots);
    ASSERT_TRUE(figfile::write_record(file.get(), 0, header_named(name), details, count));
    ASSERT_TRUE(figfile::write_record(file.get(), figfile::record_size(count),
                                      header_named("FIGED RECOVERY", 1), note,
                                      static_cast<int16_t>(note.size())));
}

class RecoveryPlaceTest : public test_support::EditorTest<test_support::RecordingHost> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        fs::create_directories("a");
        fs::create_directories("b");
        fs::current_path("a");
        begin_editing_session(state());
    }
    fs::path state() const { return dir_.file("state"); }
    fs::path folder(const char* name) const { return dir_.file(name); }

    // HOUSE saved at the end of a/plan.fig (after `before` other figures of
    // 100 slots), then changed, and the change on the disk.
    void draw_unsaved(int before = 1) {
        {
            const figfile::File file(std::fopen("plan.fig", "wb"));
            for (int i = 0; i < before; ++i)
                figfile::write_record(file.get(), i * figfile::record_size(MAX_DETAILS),
                                      header_named(("F" + std::to_string(i)).c_str()), {},
                                      MAX_DETAILS);
        }
        test_support::open_named_figure("plan.fig", "HOUSE");
        append_detail(DETAIL_MOVE, 0.1, 0.1);
        append_detail(DETAIL_DRAW, 0.2, 0.1);
        save_figure();
        ASSERT_EQ(figure_offset, before * figfile::record_size(MAX_DETAILS));
        append_detail(DETAIL_MOVE, -0.1, 0.05);
        append_detail(DETAIL_CIRCLE, 0.05, 0.0);
        changed();
    }
    static void changed() {
        track_changes();
        finish_recovery_writes();
    }
    // The editor killed; started again in folder `in`, answering `messages`
    // messages.
    void restart(const char* in, int messages = 1, const char* argument = nullptr) {
        drop_editing_session();
        fs::current_path(folder(in));
        host = &test_support::install_editor_host<test_support::RecordingHost>();
        for (int i = 0; i < messages; ++i) test_support::answer_error(*host);
        std::string program = "figed", arg = argument ? argument : "";
        std::vector<char*> argv{program.data()};
        if (argument) argv.push_back(arg.data());
        argv.push_back(nullptr);
        start_editing(static_cast<int>(argv.size() - 1), argv.data(), state());
    }
    fs::path recovery_folder_file(const std::string& name) const { return state() / name; }

private:
    const test_support::TempDir dir_{"recovery_place"};
};

// What happened to a/plan.fig between the crash and the restart.
enum class Since { Nothing, RecordChanged, Renamed, FileReplaced, FileGone };

struct PlaceCase {
    const char* label;
    const char* restart_in;
    bool same_named_file_there;
    Since since;
    bool keeps_place;
    const char* message_end;  // after "Recovered unsaved figure HOUSE of <file>"
};

class PlaceTest : public RecoveryPlaceTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceTest, TheFigureGoesOnlyToItsOwnFileAndRecord) {
    const PlaceCase& c = GetParam();
    draw_unsaved();
    const int32_t place = figure_offset;
    const fs::path own = folder("a") / "plan.fig";
    const std::vector<FIG_DETAIL> work(detail_array, detail_array + detail_count);
    close_figures_file();
    std::vector<char> stored = bytes_of(own);
    switch (c.since) {
        case Since::Nothing:
            break;
        case Since::RecordChanged:  // another editor saved HOUSE in place
            stored[place + sizeof(FIG_HEADER) + 2] ^= 0x40;
            break;
        case Since::Renamed:  // its record now holds another figure
            stored[place + 7] = 'M';
            break;
        case Since::FileReplaced:  // the same bytes in a new file renamed over it
            write_bytes(own.string() + ".new", stored);
            fs::rename(own.string() + ".new", own);
            break;
        case Since::FileGone:
            break;
    }
    if (c.since == Since::FileGone)
        fs::remove(own);
    else if (c.since != Since::FileReplaced)
        write_bytes(own, stored);
    const std::vector<char> theirs = {'B', 'B'};
    if (c.same_named_file_there) write_bytes(folder("b") / "plan.fig", theirs);

    restart(c.restart_in);
    EXPECT_EQ(detail_count, 4);
    EXPECT_EQ(std::memcmp(detail_array, work.data(), work.size() * sizeof(FIG_DETAIL)), 0);
    const std::string shown = std::string(c.restart_in) == "a" ? "plan.fig" : own.string();
    ASSERT_EQ(host->notices.size(), 1u);
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(host->notices[0], "Recovered unsaved figure HOUSE" + std::string(c.message_end)
                                     .replace(std::string(c.message_end).find('@'), 1, shown));
    EXPECT_EQ(figure_offset, c.keeps_place ? place : -1);
    if (c.since == Since::FileGone) {
        EXPECT_STREQ(figures_file_name, "");
        EXPECT_FALSE(fs::exists(own)) << "a file gone is not made again";
    } else {
        EXPECT_STREQ(figures_file_name, shown.c_str());
        EXPECT_EQ(bytes_of(own), stored) << "nothing written at the restart";
    }
    if (c.same_named_file_there) {
        EXPECT_EQ(bytes_of(folder("b") / "plan.fig"), theirs) << "the other folder's file";
    }

    if (c.keeps_place) {  // saved into its own record, which it outgrew
        save_figure();
        EXPECT_EQ(load_figure("HOUSE"), figure_offset);
        EXPECT_EQ(detail_count, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Restarts, PlaceTest,
    ::testing::Values(
        PlaceCase{"same_folder", "a", false, Since::Nothing, true,
                  " of @. It is not saved yet."},
        PlaceCase{"other_folder", "b", false, Since::Nothing, true,
                  " of @. It is not saved yet."},
        PlaceCase{"other_folder_with_its_own_plan", "b", true, Since::Nothing, true,
                  " of @. It is not saved yet."},
        PlaceCase{"record_changed", "a", false, Since::RecordChanged, false,
                  " of @ (its copy there changed; not saved over). Not saved yet."},
        PlaceCase{"record_changed_other_folder", "b", true, Since::RecordChanged, false,
                  " of @ (its copy there changed; not saved over). Not saved yet."},
        PlaceCase{"record_holds_another_figure", "a", false, Since::Renamed, false,
                  " of @ (its copy there changed; not saved over). Not saved yet."},
        PlaceCase{"file_replaced", "b", true, Since::FileReplaced, false,
                  " of @ (the file was replaced; not saved over). Not saved yet."},
        PlaceCase{"file_gone", "b", true, Since::FileGone, false,
                  "; its file @ cannot be opened. Not saved yet."}),
    [](const auto& info) { return std::string(info.param.label); });

// The place rests on the record and the file the figure was loaded from,
// whether or not the walk for other copies of its name could end: here a
// record of another version after it stops that walk.
TEST_F(RecoveryPlaceTest, AFigureLoadedBeforeARecordNoWalkPassesKeepsItsPlace) {
    {
        const figfile::File file(std::fopen("plan.fig", "wb"));
        const std::vector<FIG_DETAIL> house{{DETAIL_MOVE, 0.1f, 0.1f}, {DETAIL_DRAW, 0.2f, 0.1f}};
        ASSERT_TRUE(figfile::write_record(file.get(), 0, header_named("HOUSE"), house, 2));
        FIG_HEADER other = header_named("OTHER");
        other.version = FIG_VERSION + 1;
        ASSERT_TRUE(figfile::write_record(file.get(), figfile::record_size(2), other, {}, 2));
    }
    std::snprintf(figures_file_name, sizeof figures_file_name, "plan.fig");
    ASSERT_EQ(open_figures_file(0), 0);
    ASSERT_EQ(load_figure("HOUSE"), 0);
    figure_offset = 0;
    note_figure_saved();  // as FIGURES edit leaves it
    ASSERT_FALSE(editing_session.stored_record.copies_known) << "the walk stopped";
    append_detail(DETAIL_MOVE, -0.1, 0.05);
    changed();

    restart("a");
    ASSERT_EQ(host->notices.size(), 1u);
    EXPECT_EQ(host->notices[0], "Recovered unsaved figure HOUSE of plan.fig. It is not saved yet.");
    EXPECT_EQ(figure_offset, 0);
    EXPECT_EQ(detail_count, 3);
}

// A save of a figure whose stored copy changed meanwhile keeps that copy.
TEST_F(RecoveryPlaceTest, ASaveAfterAChangedRecordKeepsTheNewerCopy) {
    draw_unsaved();
    const int32_t place = figure_offset;
    close_figures_file();
    std::vector<char> stored = bytes_of("plan.fig");
    stored[place + sizeof(FIG_HEADER) + 2] ^= 0x40;
    write_bytes("plan.fig", stored);
    restart("b");
    test_support::answer_error(*host);
    test_support::answer_error(*host);
    save_figure();
    ASSERT_GE(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], "Duplicate figure name.  Please remove or save as another figure.");
    close_figures_file();
    EXPECT_EQ(bytes_of(folder("a") / "plan.fig"), stored);
}

// The record's stamp comes back with the recovered place: another
// program's change of the record after the restart is not saved over.
TEST_F(RecoveryPlaceTest, ARecoveredPlaceIsGuardedByItsRecordAsItWasThen) {
    draw_unsaved();
    const int32_t place = figure_offset;
    restart("a");
    ASSERT_EQ(figure_offset, place);
    std::vector<char> theirs = bytes_of("plan.fig");
    theirs[place + sizeof(FIG_HEADER) + 2] ^= 0x40;  // another editor saved HOUSE in place
    write_bytes("plan.fig", theirs);
    host->messages.clear();
    test_support::answer_error(*host);
    save_figure();
    EXPECT_EQ(host->messages,
              Messages{"Figure HOUSE was changed by another program since it was loaded: not "
                       "saved."});
    EXPECT_EQ(bytes_of("plan.fig"), theirs);
}

// Past 64 KiB the offset needs both of its halves.
TEST_F(RecoveryPlaceTest, AnOffsetPastSixtyFourKibibytesComesBackExactly) {
    draw_unsaved(70);
    const int32_t place = figure_offset;
    ASSERT_GT(place, 65536);
    restart("b");
    EXPECT_EQ(figure_offset, place);
}

// A note of an older editor: the offset and a file name relative to where
// it ran, without the file's identity.
TEST_F(RecoveryPlaceTest, AnOlderNoteIsReadAndItsFigureComesBackWithoutItsPlace) {
    draw_unsaved();
    const int32_t place = figure_offset;
    drop_editing_session();
    fs::remove_all(state());
    fs::create_directories(state());
    std::vector<FIG_DETAIL> note{{0, 0.0f, static_cast<float>(place)}};
    for (const char c : std::string("plan.fig")) note.push_back({1, float(c), 0.0f});
    write_recovery_file(recovery_folder_file("recovery-7.fig"), "HOUSE", 3, note);
    restart("a");
    EXPECT_EQ(detail_count, 3);
    EXPECT_STREQ(figures_file_name, "plan.fig");
    EXPECT_EQ(figure_offset, -1);
    EXPECT_EQ(host->notices,
              (Messages{"Recovered unsaved figure HOUSE of plan.fig (an older editor's note; not "
                        "saved over). Not saved yet."}));
}

// Values no editor writes are damage, whatever their bytes: checked before
// they are converted.
TEST_F(RecoveryPlaceTest, ANoteOfValuesNoEditorWritesIsDamage) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* label;
        std::vector<FIG_DETAIL> note;
    };
    const std::vector<FIG_DETAIL> identity(6, FIG_DETAIL{2, 1.0f, 2.0f});
    auto with_identity = [&](FIG_DETAIL first, FIG_DETAIL number) {
        std::vector<FIG_DETAIL> note{first};
        note.insert(note.end(), identity.begin(), identity.end());
        note[3] = number;
        note.push_back({1, 'x', 0.0f});
        return note;
    };
    const Case cases[] = {
        {"offset NaN", {{0, nan, 0.0f}}},
        {"offset low NaN", {{0, 0.0f, nan}}},
        {"offset infinite", {{0, inf, 0.0f}}},
        {"offset 1e30", {{0, 1e30f, 0.0f}}},
        {"offset -1e30", {{0, 0.0f, -1e30f}}},
        {"offset high 40000", {{0, 40000.0f, 0.0f}}},
        {"offset high -40000", {{0, -40000.0f, 0.0f}}},
        {"offset low 70000", {{0, 0.0f, 70000.0f}}},
        {"offset low -40000", {{0, 0.0f, -40000.0f}}},
        {"offset not whole", {{0, 0.0f, 0.5f}}},
        {"negative after a high half", {{0, 1.0f, -1.0f}}},
        {"character NaN", {{0, 0.0f, -1.0f}, {1, nan, 0.0f}}},
        {"character 1e30", {{0, 0.0f, -1.0f}, {1, 1e30f, 0.0f}}},
        {"character 0", {{0, 0.0f, -1.0f}, {1, 0.0f, 0.0f}}},
        {"number NaN", with_identity({0, 0.0f, 0.0f}, {2, nan, 0.0f})},
        {"number 65536", with_identity({0, 0.0f, 0.0f}, {2, 65536.0f, 0.0f})},
        {"number -1", with_identity({0, 0.0f, 0.0f}, {2, 0.0f, -1.0f})},
        {"numbers cut short", {{0, 0.0f, 0.0f}, {2, 1.0f, 1.0f}, {1, 'x', 0.0f}}},
        {"identity without a name", std::vector<FIG_DETAIL>(identity.size() + 1, {2, 0.0f, 0.0f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<FIG_DETAIL> note = c.note;
        if (std::string(c.label) == "identity without a name") note[0] = {0, 0.0f, 0.0f};
        restart("a", 0);
        drop_editing_session();
        fs::remove_all(state());
        fs::create_directories(state());
        write_recovery_file(recovery_folder_file("recovery-9.fig"), "HOUSE", 2, note);
        restart("a");
        EXPECT_EQ(detail_count, 0);
        EXPECT_TRUE(fs::exists(recovery_folder_file("recovery-9.fig.damaged")));
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].rfind("Recovery file recovery-9.fig is damaged", 0), 0u);
    }
}

// A figure record of more slots than the editor holds is damage, not a
// figure read past its end.
TEST_F(RecoveryPlaceTest, AFigureOfMoreSlotsThanTheEditorHoldsIsDamage) {
    drop_editing_session();
    write_recovery_file(recovery_folder_file("recovery-5.fig"), "BIG", MAX_DETAILS + 1,
                        {{0, 0.0f, -1.0f}});
    restart("a");
    EXPECT_EQ(detail_count, 0);
    EXPECT_STREQ(current_figure.name, "");
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].rfind("Recovery file recovery-5.fig is damaged", 0), 0u);
}

// Of the work of two editors that are gone, the newer comes back first.
TEST_F(RecoveryPlaceTest, TheNewestRecoveryFileComesBackFirst) {
    drop_editing_session();
    const fs::path older = recovery_folder_file("recovery-1.fig");
    const fs::path newer = recovery_folder_file("recovery-2.fig");
    write_recovery_file(newer, "NEWER", 2, {{0, 0.0f, -1.0f}});
    write_recovery_file(older, "OLDER", 3, {{0, 0.0f, -1.0f}});
    fs::last_write_time(older, fs::last_write_time(newer) - std::chrono::hours(1));
    restart("a");
    EXPECT_STREQ(current_figure.name, "NEWER");
}

// Neither a named pipe nor a leftover of a killed write stops a start.
TEST_F(RecoveryPlaceTest, SpecialFilesAndLeftoversInTheFolderNeverStopAStart) {
    drop_editing_session();
    ASSERT_EQ(mkfifo(recovery_folder_file("recovery-1.fig").c_str(), 0600), 0);
    write_bytes(recovery_folder_file(".recovery-3.fig.part-k1ll3d"), {'x'});
    restart("a");
    EXPECT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].rfind("Recovery file recovery-1.fig is damaged", 0), 0u);
    EXPECT_TRUE(fs::is_fifo(recovery_folder_file("recovery-1.fig.damaged")));
    EXPECT_FALSE(fs::exists(recovery_folder_file(".recovery-3.fig.part-k1ll3d")));
}

// "figed b" while work of a.fig waits: the work comes back, b is neither
// opened nor created, and the message says so; with nothing waiting, b is
// opened (created) as always.
TEST_F(RecoveryPlaceTest, AFileNamedAtTheStartWaitsWhileARecoveryComesBack) {
    draw_unsaved();
    restart("b", 1, "other");
    EXPECT_EQ(detail_count, 4);
    EXPECT_EQ(host->notices,
              (Messages{"Recovered unsaved figure HOUSE of " + (folder("a") / "plan.fig").string() +
                        ". It is not saved yet. other was not opened."}));
    EXPECT_FALSE(fs::exists(folder("b") / "other.fig"));
    EXPECT_FALSE(fs::exists(folder("b") / "other"));

    save_figure();
    changed();  // nothing waits any more
    restart("b", 0, "other");
    EXPECT_TRUE(host->messages.empty());
    EXPECT_TRUE(host->notices.empty());
    EXPECT_STREQ(figures_file_name, "other.fig");
    EXPECT_TRUE(fs::exists(folder("b") / "other.fig"));
}

// A write that fails off the editor's thread is told at a change that
// follows it, once, and told again only after a write has succeeded since.
TEST_F(RecoveryPlaceTest, AFailedWriteIsToldOnceAtTheNextChange) {
    append_detail(DETAIL_MOVE, 0.1, 0.1);
    changed();
    const fs::path path = recovery_file_path();
    ASSERT_TRUE(fs::exists(path));
    fs::remove(path);
    fs::create_directory(path);  // in the way of the next write
    test_support::answer_error(*host);
    append_detail(DETAIL_DRAW, 0.2, 0.1);
    changed();  // told here, or at the next change when the write ends after it
    append_detail(DETAIL_DRAW, 0.3, 0.1);
    changed();
    EXPECT_EQ(host->messages, (Messages{"Recovery file " + path.string() +
                                        " not written: it is a folder, not a regular file."}));
    append_detail(DETAIL_DRAW, 0.4, 0.1);
    changed();
    EXPECT_EQ(host->messages.size(), 1u) << "told once";
    fs::remove(path);
    append_detail(DETAIL_DRAW, 0.5, 0.1);
    changed();
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(host->messages.size(), 1u);
}

}  // namespace
