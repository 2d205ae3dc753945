// The editing session's one reset: after it nothing can be undone, nothing
// counts as unsaved and the next redraw in the last view uses a start's view.
#include <gtest/gtest.h>

#include "editor_support.h"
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

}  // namespace
