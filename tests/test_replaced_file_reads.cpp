// An open editor's reads of its figures file (list, edit) follow the path:
// when another program replaced the file under its name (figtool compact, a
// new file renamed over it), the editor reads the file the name now names,
// finds the figure it holds there again by its content, and saves there.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figfile.h"
#include "figtool_support.h"
#include "figure_bytes.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::Messages;

std::vector<int16_t> draws(int n) {
    std::vector<int16_t> types(static_cast<size_t>(n), DETAIL_DRAW);
    types[0] = DETAIL_MOVE;
    return types;
}

// A superseded record first, so that compacting moves every live one.
const Bytes START =
    Bytes().figure("OLD", draws(3), 1).figure("ONE", draws(4)).figure("TWO", draws(6));

// The live figures in file order, as another reader finds them.
std::vector<std::string> live_names() {
    figfile::File file(std::fopen("plan.fig", "rb"));
    std::vector<std::string> names;
    figfile::Chain chain(file.get());
    if (!chain.start()) return names;
    while (chain.next() == figfile::Chain::Step::Record)
        if (chain.header().deleted == 0) names.emplace_back(chain.header().name);
    return names;
}

void run(const std::vector<std::string>& args) {
    const figtool_test::Outcome ran = figtool_test::run_figtool(args);
    ASSERT_EQ(ran.status, 0) << ran.err;
}

// Ways another program replaces plan.fig with a file where TWO is NEWNAME.
struct Replacement {
    const char* label;
    void (*replace)();
    friend void PrintTo(const Replacement& r, std::ostream* os) { *os << r.label; }
};

const Replacement REPLACEMENTS[] = {
    {"figtool compact, then rename",
     [] {
         run({"compact", "plan.fig"});
         run({"rename", "plan.fig", "TWO", "NEWNAME"});
     }},
    {"a new file renamed over it",
     [] {
         const Bytes fresh = Bytes().figure("ONE", draws(4)).figure("NEWNAME", draws(6));
         test_support::put_bytes("plan.new", fresh.data);
         fs::rename("plan.new", "plan.fig");
     }},
};

class ReplacedFileTest : public test_support::FilesTest,
                         public ::testing::WithParamInterface<Replacement> {
protected:
    void edit(const char* name) {
        std::memset(current_figure.name, 0, sizeof current_figure.name);
        std::strcpy(current_figure.name, name);
        figure_offset = load_figure(name);
    }
    void SetUp() override {
        FilesTest::SetUp();
        test_support::put_bytes("plan.fig", START.data);
        open_plan();
        edit("ONE");
        ASSERT_EQ(figure_offset, 66);
    }
    const test_support::TempDir dir_{"replaced_file_reads"};
};

TEST_P(ReplacedFileTest, TheListShowsTheFileTheNameNamesNow) {
    GetParam().replace();
    ASSERT_EQ(list_figures(), 0);
    EXPECT_EQ(test_support::listed_names(), (std::vector<std::string>{"ONE", "NEWNAME"}));
    EXPECT_TRUE(host->messages.empty());
}

TEST_P(ReplacedFileTest, AnEditFindsTheFigureInTheFileTheNameNamesNow) {
    GetParam().replace();
    edit("NEWNAME");
    EXPECT_EQ(figure_offset, 76) << "after ONE's record of 4 slots";
    EXPECT_EQ(detail_count, 6);
    EXPECT_STREQ(current_figure.name, "NEWNAME");
    // Its save goes into that file, in its record.
    detail_array[5].x = 2.0f;
    save_figure();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(figure_offset, 76);
    EXPECT_EQ(live_names(), (std::vector<std::string>{"ONE", "NEWNAME"}));
}

// The figure held since before the replacement is found again there by its
// content, after a list, and saved into its record in the new file.
TEST_P(ReplacedFileTest, TheFigureHeldIsFoundAgainByTheReadAndSavedThere) {
    GetParam().replace();
    ASSERT_EQ(list_figures(), 0);
    EXPECT_EQ(figure_offset, 0) << "ONE's record in the file the name names now";
    append_detail(DETAIL_DRAW, 1.0, 1.0);
    save_figure();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(live_names(), (std::vector<std::string>{"NEWNAME", "ONE"}))
        << "grown past its 4 slots, ONE moved to the end of that file";
    EXPECT_EQ(test_support::stored_elements_of("ONE"), 5);
    EXPECT_EQ(test_support::stored_elements_of("NEWNAME"), 6);
}

INSTANTIATE_TEST_SUITE_P(Replacements, ReplacedFileTest, ::testing::ValuesIn(REPLACEMENTS),
                         [](const auto& info) {
                             std::string name = info.param.label;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The figure is found again by its very name, behind a figure whose name
// differs only in case (another program's), which stays live beside it.
TEST_F(ReplacedFileTest, TheFigureHeldIsFoundAgainBehindACaseVariant) {
    const Bytes fresh = Bytes().figure("one", draws(4)).figure("ONE", draws(4));
    test_support::put_bytes("plan.new", fresh.data);
    fs::rename("plan.new", "plan.fig");
    ASSERT_EQ(list_figures(), 0);
    EXPECT_EQ(figure_offset, 76) << "ONE's record, after one's";
    append_detail(DETAIL_DRAW, 1.0, 1.0);
    save_figure();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(live_names(), (std::vector<std::string>{"one", "ONE"}));
    EXPECT_EQ(figure_offset, 152) << "grown past its 4 slots, at the end";
}

// A file put in its place where the figure held is not as it was loaded: a
// read opens that file, and the next save says once that another program
// changed the figure; the save after it places the figure anew.
TEST_F(ReplacedFileTest, AFigureChangedInTheNewFileIsToldAtTheSave) {
    const Bytes fresh = Bytes().figure("TWO", draws(6)).figure("ONE", draws(5));
    test_support::put_bytes("plan.new", fresh.data);
    fs::rename("plan.new", "plan.fig");
    ASSERT_EQ(list_figures(), 0);
    EXPECT_EQ(test_support::listed_names(), (std::vector<std::string>{"TWO", "ONE"}));
    const std::vector<uint8_t> replaced = test_support::file_bytes("plan.fig");
    answer_errors(1);
    save_figure();
    EXPECT_EQ(
        host->messages,
        Messages{"Figure ONE was changed by another program since it was loaded: not saved."});
    EXPECT_EQ(test_support::file_bytes("plan.fig"), replaced);
    host->messages.clear();
    answer_errors(2);
    save_figure();
    EXPECT_EQ(host->messages,
              (Messages{"Duplicate figure name.  Please remove or save as another figure.",
                        "I/O error on file plan.fig"}))
        << "the other program's ONE is live: save as keeps both";
}

}  // namespace
