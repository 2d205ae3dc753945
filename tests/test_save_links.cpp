// The editor's save into a file reached through another name: through a
// symbolic link the save and its side file go to the file the link names;
// a file of several hard links is not saved into, and the editor says so.
#include <gtest/gtest.h>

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
using test_support::Messages;

using test_support::file_bytes;
using test_support::put_bytes;

Bytes& figure(Bytes& b, const char* name, int n) {
    b.header(name, static_cast<int16_t>(n + 2));
    for (int i = 0; i < n + 2; ++i)
        b.detail(i >= n ? DETAIL_EMPTY : i == 0 ? DETAIL_MOVE : DETAIL_DRAW, 0.5f * i, 1.0f);
    return b;
}

class SaveLinksTest : public test_support::FilesTest {
protected:
    // Loads FOO from plan.fig, adds an element and saves.
    void add_and_save() {
        open_plan();
        std::memset(current_figure.name, 0, sizeof current_figure.name);
        std::strcpy(current_figure.name, "FOO");
        figure_offset = load_figure("FOO");
        ASSERT_GE(figure_offset, 0);
        append_detail(DETAIL_DRAW, 7.0, 7.0);
        save_figure();
    }
    // FOO's elements as an editor opening name finds them.
    int foo_in(const char* name) {
        close_figures_file();
        open_file(name, 0);
        const int found = load_figure("FOO") >= 0 ? detail_count : -1;
        close_figures_file();
        return found;
    }

    const test_support::TempDir dir_{"save_links"};
};

}  // namespace

TEST_F(SaveLinksTest, ThroughASymbolicLinkTheFileItNamesIsSaved) {
    Bytes b;
    put_bytes("real.fig", figure(figure(b, "ONE", 3), "FOO", 2).data);
    fs::create_symlink("real.fig", "plan.fig");
    add_and_save();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_TRUE(fs::is_symlink("plan.fig")) << "the link stays";
    EXPECT_FALSE(fs::exists("plan.fig-journal")) << "no side file beside the link";
    EXPECT_TRUE(fs::exists("real.fig-journal"));
    EXPECT_FALSE(figfile::change_pending("real.fig"));
    EXPECT_EQ(foo_in("real.fig"), 3);
}

TEST_F(SaveLinksTest, AFileOfSeveralHardLinksIsNotSavedInto) {
    Bytes b;
    put_bytes("real.fig", figure(figure(b, "ONE", 3), "FOO", 2).data);
    fs::create_hard_link("real.fig", "plan.fig");
    const std::vector<uint8_t> before = file_bytes("real.fig");
    answer_errors(1);
    add_and_save();
    EXPECT_EQ(host->messages,
              Messages{"File plan.fig has 2 hard links, and a change cut short could not be "
                       "undone through the other names: figure not saved."});
    EXPECT_EQ(file_bytes("real.fig"), before);
    EXPECT_FALSE(fs::exists("plan.fig-journal"));
    EXPECT_FALSE(fs::exists("real.fig-journal"));
}
