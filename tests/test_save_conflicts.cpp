// A save never writes over work it has not seen, never leaves two live
// copies of a figure behind, and every reader walks the file with one
// policy; the side file of a change is applied only when it is whole and
// belongs to the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor_support.h"
#include "fault_stream.h"
#include "figfile.h"
#include "figtool_support.h"
#include "figure_bytes.h"
#include "journal.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::Fault;
using test_support::Messages;

std::vector<uint8_t> file_bytes(const char* name = "plan.fig") {
    return test_support::file_bytes(name);
}

void put_bytes(const std::vector<uint8_t>& bytes, const char* name = "plan.fig") {
    test_support::put_bytes(name, bytes);
}

std::vector<int16_t> draws(int n) {
    std::vector<int16_t> types(static_cast<size_t>(n), DETAIL_DRAW);
    types[0] = DETAIL_MOVE;
    return types;
}

class SaveConflictTest : public test_support::FilesTest {
protected:
    void edit(const char* name) {
        std::memset(current_figure.name, 0, sizeof current_figure.name);
        std::strcpy(current_figure.name, name);
        figure_offset = load_figure(name);
    }

    // The offsets of the live records of a name, as every reader finds them.
    static std::vector<int64_t> live_copies(const char* name) {
        figfile::File file(std::fopen("plan.fig", "rb"));
        return figfile::find_copies(file.get(), name, figfile::Case::Ignored).offsets;
    }

    const test_support::TempDir dir_{"save_conflicts"};
};

}  // namespace

// ---- two editors on one file -------------------------------------------------------------

// Editor A loads FOO; editor B (another process) loads it, adds to it and
// saves; then A's save is refused and B's bytes stay. Both in place and
// when A's figure has outgrown its record. A "save as" keeps both.
TEST_F(SaveConflictTest, SecondEditorsSaveIsRefusedAndTheFirstOnesBytesStay) {
    struct Case {
        const char* label;
        int a_adds;  // elements A adds before saving: 1 fits FOO's record, 6 outgrow it
    };
    for (const Case c : {Case{"in place", 1}, Case{"outgrown", 6}}) {
        SCOPED_TRACE(c.label);
        Bytes start = Bytes().figure("OTHER", draws(3));
        start.header("FOO", 6);
        for (int16_t t :
             {DETAIL_MOVE, DETAIL_DRAW, DETAIL_DRAW, DETAIL_EMPTY, DETAIL_EMPTY, DETAIL_EMPTY})
            start.detail(t, 1.0f, 2.0f);
        put_bytes(start.data);
        open_plan();
        edit("FOO");
        ASSERT_EQ(figure_offset, 66);

        const pid_t b = fork();
        ASSERT_GE(b, 0);
        if (b == 0) {
            // Editor B: its own stream, load, one more element, save.
            std::fclose(figures_file);
            figures_file = nullptr;
            open_figures_file(0);
            figure_offset = load_figure("FOO");
            append_detail(DETAIL_DRAW, 7.0, 7.0);
            save_figure();
            _exit(figure_offset == 66 && host->messages.empty() ? 0 : 3);
        }
        int status = 0;
        waitpid(b, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "B saved";
        const std::vector<uint8_t> after_b = file_bytes();
        ASSERT_NE(after_b, start.data);

        for (int i = 0; i < c.a_adds; ++i) append_detail(DETAIL_DRAW, -3.0, -3.0);
        answer_errors(1);
        host->messages.clear();
        save_figure();
        EXPECT_EQ(host->messages,
                  Messages{"Figure FOO was changed by another program since it was loaded: not "
                           "saved."});
        EXPECT_EQ(file_bytes(), after_b) << "B's save stays";

        // Saving A's figure under another name keeps both.
        host->messages.clear();
        std::strcpy(current_figure.name, "FOO2");
        figure_offset = -1;
        save_figure();
        EXPECT_TRUE(host->messages.empty());
        EXPECT_EQ(live_copies("FOO"), std::vector<int64_t>{66});
        EXPECT_EQ(live_copies("FOO2").size(), 1u);
        EXPECT_EQ(load_figure("FOO"), 66);
        EXPECT_EQ(detail_count, 4) << "B's figure";
        close_figures_file();
    }
}

// The figure's own saves go on in place: what it saved is what it expects.
TEST_F(SaveConflictTest, OwnSavesFollowOneAnother) {
    put_bytes(
        Bytes()
            .figure("FOO", {DETAIL_MOVE, DETAIL_DRAW, DETAIL_EMPTY, DETAIL_EMPTY, DETAIL_EMPTY})
            .data);
    open_plan();
    edit("FOO");
    for (int i = 0; i < 5; ++i) {
        append_detail(DETAIL_DRAW, i, i);
        save_figure();
    }
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(load_figure("FOO"), figure_offset);
    EXPECT_EQ(detail_count, 7);
}

// ---- copies left live by a save cut short ----------------------------------------------------

// Two live records of FOO (the second a copy left by a moving save cut
// short before the file had a journal). Saving the figure loaded from the
// first leaves one live copy, whether it fits its record or not; a "save
// as" of another figure onto the name still reports the duplicate.
TEST_F(SaveConflictTest, SavingAFigureWithALeftoverCopyLeavesOneLiveCopy) {
    const Bytes two_copies = Bytes()
                                 .figure("FOO", {DETAIL_MOVE, DETAIL_DRAW, DETAIL_EMPTY})
                                 .figure("BAR", draws(2))
                                 .figure("FOO", draws(4));
    struct Case {
        const char* label;
        int adds;
        int64_t live_after;  // the one live copy of FOO
    };
    const Case cases[] = {
        {"fits its record", 1, 0},
        {"outgrows it", 3, 66 + 56 + 76},  // placed at the end, the copies superseded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        put_bytes(two_copies.data);
        open_plan();
        edit("FOO");
        ASSERT_EQ(figure_offset, 0) << "the editor loads the first copy";
        for (int i = 0; i < c.adds; ++i) append_detail(DETAIL_DRAW, 5.0, i);
        host->messages.clear();
        save_figure();
        EXPECT_TRUE(host->messages.empty());
        EXPECT_EQ(live_copies("FOO"), std::vector<int64_t>{c.live_after});
        EXPECT_EQ(load_figure("FOO"), c.live_after);
        EXPECT_EQ(detail_count, 2 + c.adds);
        close_figures_file();
    }

    put_bytes(two_copies.data);
    open_plan();
    edit("BAR");
    std::strcpy(current_figure.name, "FOO");
    figure_offset = -1;  // as the name prompt of "save as" leaves it
    answer_errors(2);
    host->messages.clear();
    save_figure();
    EXPECT_EQ(host->messages,
              (Messages{"Duplicate figure name.  Please remove or save as another figure.",
                        "I/O error on file plan.fig"}));
    EXPECT_EQ(file_bytes(), two_copies.data);
}

// ---- one walk, one policy
// -------------------------------------------------------------------------

// Every reader stops at a read error and says so: the list hides its
// window, a load reports the error instead of "not found".
TEST_F(SaveConflictTest, ReadErrorStopsEveryReaderAndIsReported) {
    const Bytes bytes = Bytes().figure("A", draws(2)).figure("B", draws(2));
    put_bytes(bytes.data);
    // Reads fail from inside B's header on.
    test_support::FaultStream source("plan.fig", {{Fault::Kind::ReadsFrom, 56 + 10}});
    std::snprintf(figures_file_name, sizeof figures_file_name, "plan.fig");
    figures_file = source.stream();
    ASSERT_NE(figures_file, nullptr);

    answer_errors(1);
    EXPECT_EQ(list_figures(), -1);
    EXPECT_EQ(host->messages, Messages{"I/O error on file plan.fig"});
    EXPECT_EQ(twindows[LIST_WINDOW].hidden, 1) << "the list window is hidden";

    host->messages.clear();
    answer_errors(1);
    EXPECT_EQ(load_figure("B"), -1);
    EXPECT_EQ(host->messages, Messages{"I/O error on file plan.fig"});
    EXPECT_EQ(load_figure("A"), 0) << "what lies before the error is still read";
    std::fclose(figures_file);
    figures_file = nullptr;
}

// The steps of the one walk over a small table of files.
TEST(ChainWalk, OneStepPerRecordAndOneForWhatStopsIt) {
    using Step = figfile::Chain::Step;
    const std::vector<uint8_t> torn_tail = {1, 2, 3};
    Bytes with_tail = Bytes().figure("A", draws(2));
    with_tail.data.insert(with_tail.data.end(), torn_tail.begin(), torn_tail.end());
    struct Case {
        const char* label;
        Bytes bytes;
        std::vector<Step> steps;  // after the last one the walk has stopped
    };
    const Case cases[] = {
        {"empty", Bytes(), {Step::End}},
        {"two records",
         Bytes().figure("A", draws(2)).figure("B", {}, 1),
         {Step::Record, Step::Record, Step::End}},
        {"torn tail", with_tail, {Step::Record, Step::End}},
        {"another version, then on by its count",
         Bytes().header("X", 1, 0, 7).detail(DETAIL_MOVE).figure("B", draws(1)),
         {Step::Version, Step::Record, Step::End}},
        {"negative count", Bytes().header("X", -1), {Step::Record, Step::BadCount}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> data = c.bytes.data;
        FILE* stream = fmemopen(data.empty() ? nullptr : data.data(), data.size(), "rb");
        if (data.empty()) stream = fmemopen(nullptr, 1, "w+b");
        ASSERT_NE(stream, nullptr);
        figfile::Chain chain(stream);
        ASSERT_TRUE(chain.start());
        std::vector<Step> steps;
        for (int i = 0; i < 5; ++i) {
            steps.push_back(chain.next());
            if (steps.back() != Step::Record && steps.back() != Step::Version) break;
        }
        EXPECT_EQ(steps, c.steps);
        std::fclose(stream);
    }
}

// ---- the side file
// ----------------------------------------------------------------------------------

namespace {

// A change of A's record cut short right after its side file was written:
// the file is as before, the side file whole.
void leave_journal(const std::vector<uint8_t>& before, const std::vector<char>& new_record) {
    put_bytes(before);
    const std::vector<figfile::Patch> change{{0, new_record}};
    const pid_t child = fork();
    if (child == 0) {
        // The process ends at the stream's first write: the change is cut
        // short right after its side file is made.
        test_support::FaultStream file("plan.fig", {{Fault::Kind::ExitAtWrite}});
        figfile::write_change(file.stream(), "plan.fig", change);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

// A whole side file is applied; one cut short at any byte, or with any byte
// changed, is dropped and the file left as it is; one that does not belong
// to the file's content (the file was replaced since) is dropped too.
TEST(Journal, OnlyAWholeSideFileOfThisFileIsApplied) {
    const test_support::TempDir dir("journal");
    const std::vector<uint8_t> before = Bytes().figure("A", draws(3)).figure("B", draws(2)).data;
    FIG_HEADER header{FIG_VERSION, 3, 0, "A", 0.5f, 1.0f, 1.0f};
    const std::vector<FIG_DETAIL> elements{{DETAIL_MOVE, 9.0f, 9.0f}, {DETAIL_DRAW, 8.0f, 8.0f}};
    const std::vector<char> new_record = figfile::record_bytes(header, elements, 3);
    leave_journal(before, new_record);
    ASSERT_TRUE(figfile::change_pending("plan.fig"));
    const std::vector<uint8_t> journal = file_bytes("plan.fig-journal");

    // Half of the new record reached the file before the end.
    std::vector<uint8_t> mixed = before;
    std::copy(new_record.begin(), new_record.begin() + 30, mixed.begin());
    put_bytes(mixed);
    EXPECT_EQ(figfile::settle_interrupted_change("plan.fig"), figfile::Pending::Undone);
    EXPECT_EQ(file_bytes(), before);
    EXPECT_FALSE(figfile::change_pending("plan.fig"));

    for (size_t cut = 0; cut < journal.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        put_bytes(mixed);
        put_bytes(std::vector<uint8_t>(journal.begin(), journal.begin() + static_cast<long>(cut)),
                  "plan.fig-journal");
        EXPECT_EQ(figfile::settle_interrupted_change("plan.fig"), figfile::Pending::None);
        EXPECT_EQ(file_bytes(), mixed) << "a torn side file is never applied";
        EXPECT_FALSE(figfile::change_pending("plan.fig"));
    }
    for (size_t at = 0; at < journal.size(); at += 7) {
        SCOPED_TRACE("byte changed at " + std::to_string(at));
        std::vector<uint8_t> damaged = journal;
        damaged[at] ^= 0x20;
        put_bytes(mixed);
        put_bytes(damaged, "plan.fig-journal");
        EXPECT_EQ(figfile::settle_interrupted_change("plan.fig"), figfile::Pending::None);
        EXPECT_EQ(file_bytes(), mixed);
    }

    // The file replaced by another one since: its bytes are neither the old
    // nor the new ones, and stay.
    const std::vector<uint8_t> other = Bytes().figure("ZZZ", draws(5)).data;
    put_bytes(other);
    put_bytes(journal, "plan.fig-journal");
    EXPECT_EQ(figfile::settle_interrupted_change("plan.fig"), figfile::Pending::None);
    EXPECT_EQ(file_bytes(), other);

    // A reader that may not write the file cannot undo the change: it says
    // so and leaves both as they are.
    put_bytes(mixed);
    put_bytes(journal, "plan.fig-journal");
    {
        figfile::File read_only(std::fopen("plan.fig", "rb"));
        EXPECT_EQ(figfile::undo_interrupted_change(read_only.get(), "plan.fig"),
                  figfile::Pending::CannotUndo);
    }
    EXPECT_EQ(file_bytes(), mixed);
    EXPECT_TRUE(figfile::change_pending("plan.fig"));
}

// The editor's open undoes a change cut short before it reads the file.
TEST_F(SaveConflictTest, EditorOpenUndoesASaveCutShort) {
    const std::vector<uint8_t> before = Bytes().figure("A", draws(3)).figure("B", draws(2)).data;
    FIG_HEADER header{FIG_VERSION, 3, 0, "A", 0.5f, 1.0f, 1.0f};
    const std::vector<FIG_DETAIL> elements{{DETAIL_MOVE, 9.0f, 9.0f}};
    const std::vector<char> new_record = figfile::record_bytes(header, elements, 3);
    leave_journal(before, new_record);
    std::vector<uint8_t> mixed = before;
    std::copy(new_record.begin(), new_record.begin() + 50, mixed.begin());
    put_bytes(mixed);
    open_plan();
    EXPECT_EQ(file_bytes(), before);
    EXPECT_EQ(load_figure("A"), 0);
    EXPECT_EQ(detail_count, 3);
    EXPECT_TRUE(host->messages.empty());
}

namespace {

// The file made immutable (chattr +i) while the object lives, so that not
// even root may write it; false when the file system or the rights do not
// allow it.
class Immutable {
public:
    explicit Immutable(const char* name) : name_(name) {
        set_ = std::system(("chattr +i " + name_ + " 2>/dev/null").c_str()) == 0;
    }
    ~Immutable() {
        if (set_) std::system(("chattr -i " + name_).c_str());
    }
    bool set() const { return set_; }

private:
    std::string name_;
    bool set_ = false;
};

}  // namespace

// A save cut short in a file this editor may not write cannot be undone:
// the file is not opened (its mixed bytes never shown), and the message
// says why; the side file stays for an editor that may write the file.
TEST_F(SaveConflictTest, EditorRefusesAFileWhoseCutShortSaveCannotBeUndone) {
    const std::vector<uint8_t> before = Bytes().figure("A", draws(3)).data;
    FIG_HEADER header{FIG_VERSION, 3, 0, "A", 0.5f, 1.0f, 1.0f};
    const std::vector<FIG_DETAIL> elements{{DETAIL_MOVE, 9.0f, 9.0f}};
    const std::vector<char> new_record = figfile::record_bytes(header, elements, 3);
    leave_journal(before, new_record);
    std::vector<uint8_t> mixed = before;
    std::copy(new_record.begin(), new_record.begin() + 50, mixed.begin());
    put_bytes(mixed);
    const Immutable locked("plan.fig");
    if (!locked.set()) GTEST_SKIP() << "chattr +i is not available here";
    answer_errors(1);
    std::snprintf(figures_file_name, sizeof figures_file_name, "plan.fig");
    EXPECT_EQ(open_figures_file(0), 2);
    EXPECT_EQ(host->messages,
              Messages{"File plan.fig holds a save cut short that cannot be undone here: not "
                       "opened."});
    EXPECT_EQ(figures_file, nullptr);
    EXPECT_EQ(file_bytes(), mixed);
    EXPECT_TRUE(figfile::change_pending("plan.fig"));
}

// ---- one gate for every writer ---------------------------------------------------------------

namespace {

using figtool_test::lock_is_held;
using figtool_test::LockHolder;
using figtool_test::start_figtool;

// The live records of a name as the editor's load finds them (letters
// without case), in file order.
std::vector<int64_t> live_without_case(const char* name) {
    figfile::File file(std::fopen("plan.fig", "rb"));
    return figfile::find_copies(file.get(), name, figfile::Case::Ignored).offsets;
}

}  // namespace

// A save started while compact rewrites the file waits for compact's lock,
// then saves into the new file, where it finds the figure's record again by
// its content; the next save goes on in place there.
TEST_F(SaveConflictTest, ASaveRacingCompactGoesIntoTheFileCompactLeaves) {
    Bytes many;
    for (int i = 0; i < 30000; ++i) {
        many.figure(("F" + std::to_string(i)).c_str(), draws(2));
        many.figure(("G" + std::to_string(i)).c_str(), draws(2), 1);
    }
    many.figure("FOO", draws(3));
    put_bytes(many.data);
    open_plan();
    edit("FOO");
    ASSERT_EQ(figure_offset, 60000 * 56);
    append_detail(DETAIL_DRAW, 4.0, 4.0);
    std::future<figtool_test::Outcome> compact = start_figtool({"compact", "plan.fig"});
    // The save starts once compact holds the lock (however long a loaded
    // machine takes to start it), so that it waits and then meets the new
    // file under the name.
    bool met = false;
    while (!met && compact.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        met = lock_is_held("plan.fig");
        if (!met) usleep(100);
    }
    ASSERT_TRUE(met) << "compact was seen holding the lock";
    host->messages.clear();
    save_figure();
    EXPECT_TRUE(host->messages.empty());
    const figtool_test::Outcome compacted = compact.get();
    EXPECT_EQ(compacted.status, 0) << compacted.err;
    EXPECT_EQ(test_support::stored_elements_of("FOO"), 4) << "the save is in the file under the name";
    EXPECT_EQ(live_without_case("FOO"), std::vector<int64_t>{figure_offset});
    // Compacted, FOO's record of 3 slots starts after the 30000 live F; its
    // fourth element moved it to the end, after that record.
    EXPECT_EQ(figure_offset, 30000 * (36 + 2 * 10) + 36 + 3 * 10)
        << "the figure follows its record";

    append_detail(DETAIL_DRAW, 5.0, 5.0);
    save_figure();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(test_support::stored_elements_of("FOO"), 5);
    EXPECT_EQ(live_without_case("FOO"), std::vector<int64_t>{figure_offset});
}

// A refused save tells why only once it has given up the file's lock: while
// the message waits for its key, other programs may change the file.
TEST_F(SaveConflictTest, TheMessageOfASaveIsShownWithoutTheLockHeld) {
    put_bytes(Bytes().figure("FOO", draws(3)).data);
    open_plan();
    edit("FOO");
    append_detail(DETAIL_DRAW, 4.0, 4.0);
    std::vector<uint8_t> changed = file_bytes();
    changed[36 + 2] = 0x7F;  // another program's change of FOO's first slot
    put_bytes(changed);
    std::vector<bool> held;
    host->on_message = [&held] { held.push_back(lock_is_held("plan.fig")); };
    answer_errors(1);
    host->messages.clear();
    save_figure();
    host->on_message = nullptr;
    EXPECT_EQ(host->messages,
              Messages{"Figure FOO was changed by another program since it was loaded: not "
                       "saved."});
    EXPECT_EQ(held, std::vector<bool>{false});
    EXPECT_EQ(file_bytes(), changed);
}

// Another program holding the lock past the wait: the save is refused with
// a message, never hangs, and the figure stays unsaved.
TEST_F(SaveConflictTest, ASaveGivesUpALockHeldPastTheWait) {
    put_bytes(Bytes().figure("FOO", draws(3)).data);
    open_plan();
    edit("FOO");
    append_detail(DETAIL_DRAW, 4.0, 4.0);
    const std::vector<uint8_t> before = file_bytes();
    LockHolder holder("plan.fig");
    ASSERT_TRUE(holder.holding());
    answer_errors(1);
    host->messages.clear();
    save_figure();
    EXPECT_EQ(host->messages,
              Messages{"File plan.fig is being changed by another program: figure not saved."});
    EXPECT_EQ(file_bytes(), before);
    holder.release();
    host->messages.clear();
    save_figure();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(test_support::stored_elements_of("FOO"), 4);
}

// figtool renames the figure the editor holds: the save is refused once as
// a record stored under another name, and the next places it anew beside
// the renamed record.
TEST_F(SaveConflictTest, ARecordRenamedByAnotherProgramIsRefusedOnce) {
    put_bytes(Bytes().figure("FOO", draws(3)).data);
    open_plan();
    edit("FOO");
    append_detail(DETAIL_DRAW, 4.0, 4.0);
    const figtool_test::Outcome renamed =
        figtool_test::run_figtool({"rename", "plan.fig", "FOO", "BAR"});
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    const std::vector<uint8_t> after_rename = file_bytes();
    answer_errors(1);
    host->messages.clear();
    save_figure();
    EXPECT_EQ(host->messages, Messages{"Sanity check: mismatched names FOO & BAR"});
    EXPECT_EQ(file_bytes(), after_rename);
    host->messages.clear();
    save_figure();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(test_support::stored_elements_of("BAR"), 3);
    EXPECT_EQ(test_support::stored_elements_of("FOO"), 4);
}

// The healing of copies supersedes only the figure's own copies, of its
// very name: a live "FOO" beside the "foo" the editor loaded is another
// figure (another program wrote it) and stays live, before and after the
// figure outgrows its record; the load says once that it cannot be opened
// by name here. The records known from the load are looked for again when
// the file changed since, by its size or (a record rewritten in place) by
// its change time alone.
TEST_F(SaveConflictTest, ASaveSupersedesOnlyTheCopiesOfItsVeryName) {
    struct Case {
        const char* label;
        Bytes start;
        // What another program does after the load; empty: nothing.
        std::vector<uint8_t> (*after_load)(std::vector<uint8_t>);
        int adds;  // elements added before the save: 1 outgrows the record
        bool told;
        std::vector<int64_t> live_any_case, live_foo;
    };
    const auto append_copy = [](std::vector<uint8_t> bytes) {
        const Bytes copy = Bytes().figure("foo", draws(2));
        bytes.insert(bytes.end(), copy.data.begin(), copy.data.end());
        return bytes;
    };
    const auto revive = [](std::vector<uint8_t> bytes) {
        bytes[86 + 6] = 0;  // the superseded record after it made live, in place
        return bytes;
    };
    const Case cases[] = {
        {"another case beside it",
         Bytes().figure("foo", draws(5)).figure("FOO", draws(4)),
         nullptr,
         0,
         true,
         {0, 86},
         {0}},
        {"another case, outgrown",
         Bytes().figure("foo", draws(5)).figure("FOO", draws(4)),
         nullptr,
         1,
         true,
         {86, 162},
         {162}},
        {"a copy added after the load",
         Bytes().figure("foo", draws(5)),
         +append_copy,
         0,
         false,
         {0},
         {0}},
        {"a copy made live in place after the load",
         Bytes().figure("foo", draws(5)).figure("foo", draws(4), 1),
         +revive,
         0,
         false,
         {0},
         {0}},
        {"another case made live in place after the load",
         Bytes().figure("foo", draws(5)).figure("fOO", draws(4), 1),
         +revive,
         0,
         false,
         {0, 86},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        put_bytes(c.start.data);
        open_plan();
        answer_errors(c.told ? 1 : 0);
        host->messages.clear();
        edit("FOO");
        ASSERT_EQ(figure_offset, 0);
        EXPECT_EQ(host->messages,
                  c.told ? Messages{"Figure foo: the file also holds FOO, which cannot be opened "
                                    "by name here (figtool rename can rename one of them)."}
                         : Messages{});
        if (c.after_load) put_bytes(c.after_load(file_bytes()));
        for (int i = 0; i < c.adds; ++i) append_detail(DETAIL_DRAW, 3.0, 3.0);
        host->messages.clear();
        save_figure();
        EXPECT_TRUE(host->messages.empty());
        EXPECT_EQ(live_copies("FOO"), c.live_any_case);
        figfile::File file(std::fopen("plan.fig", "rb"));
        EXPECT_EQ(figfile::find_copies(file.get(), "foo", figfile::Case::Exact).offsets,
                  c.live_foo);
        // The next save says nothing more and leaves the others as they are.
        save_figure();
        EXPECT_TRUE(host->messages.empty());
        EXPECT_EQ(live_copies("FOO"), c.live_any_case);
        close_figures_file();
    }
}

// The file replaced under its name since the figure was loaded (a new file
// renamed over it, as compact does): the save goes into the new file when
// the figure's record is there with the content it was loaded with, at
// whatever offset and in whatever number of slots; else it is refused as a
// change by another program, and the new file stays as it is.
TEST_F(SaveConflictTest, AFileReplacedSinceTheLoadIsSavedIntoOnlyWhereItHoldsTheFigure) {
    struct Case {
        const char* label;
        Bytes replacement;
        bool saved;
    };
    const Bytes foo3 = Bytes().figure("FOO", draws(3));
    Bytes roomier = Bytes().figure("NEW", draws(2)).header("FOO", 8);
    for (const int16_t t : draws(3)) roomier.detail(t, 0.5f, 0.5f);
    for (int i = 0; i < 5; ++i) roomier.detail(DETAIL_EMPTY);
    const Case cases[] = {
        {"the same record moved", Bytes().figure("NEW", draws(2)).figure("FOO", draws(3)), true},
        {"the same figure in more slots", roomier, true},
        {"its elements changed", Bytes().figure("FOO", draws(4)), false},
        {"the figure gone", Bytes().figure("NEW", draws(2)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        put_bytes(foo3.data);
        open_plan();
        edit("FOO");
        ASSERT_EQ(figure_offset, 0);
        append_detail(DETAIL_DRAW, 4.0, 4.0);
        put_bytes(c.replacement.data, "plan.new");
        fs::rename("plan.new", "plan.fig");
        answer_errors(1);
        host->messages.clear();
        save_figure();
        if (c.saved) {
            EXPECT_TRUE(host->messages.empty());
            EXPECT_EQ(test_support::stored_elements_of("FOO"), 4);
            EXPECT_EQ(live_without_case("FOO"), std::vector<int64_t>{figure_offset});
            EXPECT_EQ(test_support::stored_elements_of("NEW"), 2);
        } else {
            EXPECT_EQ(host->messages,
                      Messages{"Figure FOO was changed by another program since it was loaded: "
                               "not saved."});
            EXPECT_EQ(file_bytes(), c.replacement.data);
            EXPECT_EQ(figure_offset, -1);
        }
        close_figures_file();
    }
}
