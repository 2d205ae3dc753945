// The editing session's one reset: after it nothing can be undone, nothing
// counts as unsaved and the next redraw in the last view uses a start's view.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "editor_support.h"
#include "recovery.h"
#include "session.h"

namespace {

class SessionTest : public test_support::EditorTest<test_support::RecordingHost> {};

TEST_F(SessionTest, OneResetStartsEverythingAfresh) {
    begin_editing_session({});
    append_detail(DETAIL_MOVE, 0.1, 0.1);
    append_detail(DETAIL_CIRCLE, 0.05, 0.0);
    track_changes();  // one undo step, and unsaved work
    redraw_figure(2.0, 0.1, 0.0);
    ASSERT_TRUE(figure_has_unsaved_changes());
    ASSERT_DOUBLE_EQ(editing_session.last_view.scale, 2.0);

    reset_editing_session();
    EXPECT_FALSE(undo_step()) << "no history";
    EXPECT_EQ(detail_count, 2) << "the figure itself stays";
    EXPECT_FALSE(figure_has_unsaved_changes()) << "nothing tracked";
    EXPECT_DOUBLE_EQ(editing_session.last_view.scale, 1.0);
    EXPECT_DOUBLE_EQ(editing_session.last_view.dx, 0.0);
    EXPECT_DOUBLE_EQ(editing_session.last_view.dy, 0.0);
}

// What the session knows of the figure's record in its file and what the
// figure's drawing carries to the next one go with the same reset: the
// next figure neither starts from this one's circle centre nor is saved
// against this one's record.
TEST_F(SessionTest, OneResetForgetsTheStoredRecordAndWhatTheDrawingCarries) {
    const test_support::TempDir dir("figed_session");
    test_support::open_named_figure("plan.fig", "HOUSE");
    begin_editing_session({});
    append_detail(DETAIL_MOVE, 0.1, 0.2);
    append_detail(DETAIL_CIRCLE, 0.05, 0.0);
    save_figure();
    redraw_figure(1.0, current_figure.origin_x, current_figure.origin_y);
    const StoredRecord& stored = editing_session.stored_record;
    ASSERT_EQ(figure_offset, 0);
    ASSERT_EQ(stored.offset, 0) << "the save remembers its record";
    ASSERT_TRUE(stored.copies_known);
    ASSERT_FLOAT_EQ(editing_session.carried.move_point.y, 0.2f) << "the circle's centre";

    reset_editing_session();
    EXPECT_EQ(stored.offset, -1);
    EXPECT_EQ(stored.stamp, 0u);
    EXPECT_FALSE(stored.copies_known);
    EXPECT_DOUBLE_EQ(editing_session.carried.move_point.x, 0.0);
    EXPECT_DOUBLE_EQ(editing_session.carried.move_point.y, 0.0);
}

// Every value of the element-editing state, to compare two of them whole.
std::string described(const ElementEditState& e) {
    std::string out;
    char one[160];
    std::snprintf(one, sizeof one, "selected %zu chosen_in %zu clipboard %zu of '%s' pastes %d ",
                  e.selected.size(), e.chosen_in.size(), e.clipboard.size(),
                  e.clipboard_figure.data(), e.pastes);
    out += one;
    std::snprintf(one, sizeof one, "grid %d step %zu points %d left_down %d ", e.grid, e.grid_step,
                  e.point_snap, e.left_down);
    out += one;
    std::snprintf(one, sizeof one, "drag %d at %d,%d from %g,%g before %zu moved %zu chosen %zu",
                  e.drag.active, e.drag.x, e.drag.y, e.drag.start.x, e.drag.start.y,
                  e.drag.before.size(), e.drag.moved.size(), e.drag.chosen.size());
    out += one;
    std::snprintf(one, sizeof one, " moving %d banding %d cancelled %d clicked %d into '%s'",
                  e.drag.moving, e.drag.banding, e.drag.cancelled, e.clicked, e.pasted_into.data());
    return out + one;
}

// A start after work (the reset every start runs) leaves the recovery state
// and the element-editing state as a process's first start has them; the
// recovery file is given up as by a killed editor: written to the end, its
// lock free, the file left for the next start.
TEST_F(SessionTest, StartAfterWorkLeavesRecoveryAndElementEditingAsAFirstStart) {
    const test_support::TempDir dir("figed_session");
    const std::filesystem::path folder = dir.file("state");
    begin_editing_session(folder);
    const std::filesystem::path file = recovery_file_path();
    ASSERT_FALSE(file.empty()) << "a recovery file is kept";
    append_detail(DETAIL_MOVE, 0.1, 0.1);
    append_detail(DETAIL_CIRCLE, 0.05, 0.0);
    track_changes();  // unsaved: the recovery file is handed over to its writer
    ASSERT_FALSE(recovery_waiting(folder)) << "held by this editor";

    ElementEditState& edit = editing_session.element_edit;
    edit.selected = {0};
    edit.chosen_in = {detail_array, detail_array + detail_count};
    edit.clipboard = edit.chosen_in;
    edit.clipboard_figure = {'H', 'O', 'U', 'S', 'E'};
    edit.pastes = 2;
    edit.grid = edit.point_snap = edit.left_down = true;
    edit.grid_step = 0;
    edit.drag.active = edit.drag.moving = edit.drag.cancelled = true;
    edit.drag.x = 40;
    edit.drag.y = 50;
    edit.drag.start = {0.1, 0.2};
    edit.drag.before = edit.drag.moved = edit.chosen_in;
    edit.clicked = true;
    edit.pasted_into = {'H'};
    ASSERT_NE(described(edit), described(ElementEditState{}));

    reset_editor_state_for_start();

    EXPECT_EQ(described(editing_session.element_edit), described(ElementEditState{}));
    const RecoveryState& recovery = editing_session.recovery;
    const RecoveryState first;
    EXPECT_EQ(recovery.folder, first.folder);
    EXPECT_EQ(recovery.id, first.id);
    EXPECT_EQ(recovery.lock_fd, first.lock_fd);
    EXPECT_EQ(recovery.writer, nullptr);
    EXPECT_EQ(recovery.write_failed, first.write_failed);
    EXPECT_TRUE(recovery.held_argument.empty());
    EXPECT_TRUE(recovery_file_path().empty());

    // Left as a killed editor leaves it: the whole figure on the disk and
    // nobody holding its lock.
    EXPECT_TRUE(recovery_waiting(folder)) << "the file is left, sound and free";
    std::filesystem::path lock = file;
    lock.replace_extension(".lock");
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock was given up";
    ::close(fd);

    // And the next start brings the work back, as after a first start.
    test_support::start_editor_with();
    test_support::answer_error(*host);
    begin_editing_session(folder);
    EXPECT_EQ(detail_count, 2);
    EXPECT_FALSE(recovery_file_path().empty());
}

// The way recovery files are written (off the editor's thread or waited
// for) is the process's setting, which a reset keeps.
TEST_F(SessionTest, ResetKeepsTheRecoveryWriteMode) {
    write_recovery_in_background(false);
    reset_editing_session();
    EXPECT_EQ(editing_session.recovery.mode, BackgroundFile::Mode::Waited);
    write_recovery_in_background(true);
    reset_editing_session();
    EXPECT_EQ(editing_session.recovery.mode, BackgroundFile::Mode::Background);
}

}  // namespace
