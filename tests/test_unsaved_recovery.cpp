// The recovery file follows whether anything is unsaved, also when only
// that changes: a save of the figure as it was last looked at leaves
// nothing to recover.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor_support.h"
#include "recovery.h"

namespace {

namespace fs = std::filesystem;

class UnsavedRecoveryTest : public test_support::EditorTest<test_support::RecordingHost> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        begin_editing_session(dir_.file("state"));
    }

private:
    const test_support::TempDir dir_{"unsaved_recovery"};
};

TEST_F(UnsavedRecoveryTest, ASaveOfWhatWasLastSeenRemovesTheFile) {
    test_support::open_named_figure("PLAN.fig", "HOUSE");
    append_detail(DETAIL_MOVE, 0.1, 0.1);
    append_detail(DETAIL_DRAW, 0.2, 0.1);
    save_figure();
    track_changes();
    finish_recovery_writes();
    ASSERT_FALSE(fs::exists(recovery_file_path()));
    const int32_t stored_at = figure_offset;

    current_figure.scale = 2.0f;
    track_changes();
    finish_recovery_writes();
    ASSERT_TRUE(fs::exists(recovery_file_path())) << "an unsaved change is kept";

    save_figure();  // in its place: the figure, its file and offset as last seen
    ASSERT_EQ(figure_offset, stored_at);
    track_changes();
    finish_recovery_writes();
    EXPECT_FALSE(figure_has_unsaved_changes());
    EXPECT_FALSE(fs::exists(recovery_file_path())) << "nothing is left to recover";
    EXPECT_TRUE(host->messages.empty());
}

}  // namespace
