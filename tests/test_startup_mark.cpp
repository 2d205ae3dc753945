// The origin mark of a start lands at the centre of the figure window
// whatever became of the file named on the command line, an error included.
#include <gtest/gtest.h>

#include "editor_support.h"

namespace {

using test_support::pixel;

using StartupMarkTest = test_support::EditorStateTest<test_support::RecordingHost>;

TEST_F(StartupMarkTest, TheMarkIsAtTheCentreAfterEveryStart) {
    struct Case {
        const char* argument;  // nullptr: none
        bool error;            // the file cannot be had: a message first
    };
    for (const Case& c : {Case{nullptr, false}, Case{"plan", false}, Case{"a/b", true}}) {
        SCOPED_TRACE(c.argument ? c.argument : "(none)");
        const test_support::TempDir dir("startup_mark");
        host = &test_support::install_editor_host<test_support::RecordingHost>();
        if (c.error) test_support::answer_error(*host);
        test_support::start_editor_with(c.argument);
        EXPECT_EQ(host->messages.size(), c.error ? 1u : 0u);
        const int cx = 320, cy = 240;
        for (const auto& [x, y] :
             {std::pair{cx - 12, cy}, {cx + 12, cy}, {cx, cy - 12}, {cx, cy + 12}})
            EXPECT_EQ(pixel(x, y), 1) << x << ", " << y;
        EXPECT_EQ(pixel(cx - 12, cy - 20), 0) << "no mark 20 pixels higher";
        EXPECT_EQ(pixel(cx + 12, cy - 20), 0);
        test_support::end_editor_test();
    }
}

}  // namespace
