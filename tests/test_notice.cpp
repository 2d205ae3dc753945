// Good news is told in a window of its own: not headed "Error", without the
// error window's red, kept until a key, and the screen behind it put back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_support.h"

namespace {

using dev::Step;

constexpr int RED = 4;

class NoticeTest : public test_support::EditorTest<test_support::WatchingHost> {};

TEST_F(NoticeTest, ToldApartFromErrorsAndGoneAfterAKey) {
    const char* news = "Recovered unsaved figure HOUSE of PLAN.fig. It is not saved yet.";
    const std::vector<uint8_t> before = test_support::snapshot();
    std::string first_row;
    int red = -1;
    bool error_window_shown = false;
    host->on_poll = [&] {
        error_window_shown = error_window_shown || twindows[0].hidden == 0;
        const TWINDOW& w = twindows[NOTICE_WINDOW];
        if (w.hidden != 0 || red >= 0) return;
        first_row = test_support::screen_text(w.top, w.left, w.right - w.left + 1, w.text_color);
        red = test_support::count_colour(w.frame_left, w.frame_top, w.frame_right, w.frame_bottom,
                                         RED);
    };
    host->add({Step::idle(), Step::idle(), Step::key(13)});
    show_notice(news);
    EXPECT_EQ(host->steps_left(), 0u) << "waited for the key";
    EXPECT_EQ(first_row.substr(0, std::string(news).size()), news)
        << "told as it is, not as an error";
    EXPECT_EQ(red, 0);
    EXPECT_FALSE(error_window_shown);
    EXPECT_EQ(test_support::count_differences(before, test_support::snapshot()), 0)
        << "the screen behind the notice is put back";
}

// A message of two rows in the notice and in the error window breaks at the
// space before the word that would not fit: no word is cut in two.
TEST_F(NoticeTest, NoticesAndErrorsBreakTheirRowsAtSpaces) {
    const std::string text =
        "Recovered unsaved figure HOUSE of /home/someone/drawing/plan.fig. It is not saved yet; "
        "its copy there changed and other.fig was not opened.";
    for (const int16_t window : {NOTICE_WINDOW, int16_t{0}}) {
        SCOPED_TRACE(window == 0 ? "error" : "notice");
        std::string rows[2];
        bool seen = false;
        host->on_poll = [&] {
            const TWINDOW& w = twindows[window];
            if (w.hidden != 0 || seen) return;
            seen = true;
            for (int r = 0; r < 2; ++r)
                rows[r] = test_support::screen_text(w.top + r, w.left, w.right - w.left + 1,
                                                    w.text_color);
        };
        host->add({Step::idle(), Step::idle(), Step::key(13)});
        if (window == 0)
            c_error(text.c_str());
        else
            show_notice(text.c_str());
        host->on_poll = nullptr;
        ASSERT_TRUE(seen);
        const std::string first = rows[0].substr(0, rows[0].find_last_not_of(' ') + 1);
        ASSERT_FALSE(first.empty());
        ASSERT_LT(first.size(), rows[0].size()) << "the row ends at a space, not cut";
        const size_t second_start = rows[1].find_first_not_of(' ');
        ASSERT_EQ(second_start, 0u);
        const std::string joined =
            first + " " + rows[1].substr(0, rows[1].find_last_not_of(' ') + 1);
        EXPECT_NE(text.find(joined.substr(window == 0 ? 8 : 0)), std::string::npos)
            << "the words as written: " << joined;
    }
}

}  // namespace
