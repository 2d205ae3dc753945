// Every output of figtool is checked: a command whose standard output cannot
// be written (a full disk, /dev/full, a closed descriptor) ends with status 2
// and says "write error" with the reason, whatever it had to say; one that
// writes nothing there is not troubled by it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_support.h"
#include "figtool_support.h"

namespace {

using namespace figtool_test;

class OutputTest : public ::testing::Test {
protected:
    test_support::TempDir dir{"figtool_output"};

    OutputTest() {
        write_figures_file("plan.fig", {{"HOUSE", rectangle_figure()}, {"ROOF", line_figure()}});
        // More text than a stream's buffer holds: a write fails before the end.
        std::vector<StoredFigure> many;
        for (int i = 0; i < 3000; ++i) many.push_back({"F" + std::to_string(i), line_figure()});
        write_figures_file("many.fig", many);
        // A problem found: status 1 when the report is read.
        write_figures_file("twice.fig", {{"HOUSE", rectangle_figure()}, {"house", line_figure()}});
    }
};

TEST_F(OutputTest, AFailedStandardOutputIsStatusTwoWithItsReason) {
    struct Case {
        std::vector<std::string> args;
        int status;  // with the output written
    };
    const std::vector<Case> cases = {
        {{"list", "plan.fig"}, 0},
        {{"list", "plan.fig", "--json"}, 0},
        {{"list", "many.fig"}, 0},
        {{"list", "many.fig", "--json"}, 0},
        {{"show", "plan.fig", "house"}, 0},
        {{"check", "plan.fig"}, 0},
        {{"check", "twice.fig"}, 1},
        {{"check", "many.fig"}, 0},
        {{"compact", "many.fig"}, 0},
        {{"export", "plan.fig", "house", "-o", "-"}, 0},
        {{"export", "plan.fig", "house", "-o", "-", "--format", "pdf"}, 0},
        {{"export", "plan.fig", "house", "-o", "-", "--pixel"}, 0},
        {{"--help"}, 0},
        {{"list", "--help"}, 0},
        {{"--version"}, 0},
    };
    struct Sink {
        const char* output;
        const char* reason;
    };
    const Sink sinks[] = {{">/dev/full", "No space left on device"},
                          {">&-", "Bad file descriptor"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome written = run_figtool(c.args);
        ASSERT_EQ(written.status, c.status) << written.err;
        ASSERT_NE(written.out, "") << "the command writes to standard output";
        for (const Sink& sink : sinks) {
            SCOPED_TRACE(sink.output);
            const Outcome run = run_figtool_output_to(c.args, sink.output);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "figtool: write error: " + std::string(sink.reason) + "\n");
        }
    }
}

// Commands that write nothing to standard output succeed without it.
TEST_F(OutputTest, ACommandThatWritesNothingThereIsNotTroubled) {
    const std::vector<std::vector<std::string>> cases = {
        {"rename", "plan.fig", "roof", "barn"},
        {"remove", "plan.fig", "barn"},
        {"export", "plan.fig", "house", "-o", "house.svg"},
        {"export", "plan.fig", "--all", "pictures"},
    };
    for (const char* output : {">/dev/full", ">&-"}) {
        write_figures_file("plan.fig", {{"HOUSE", rectangle_figure()}, {"ROOF", line_figure()}});
        for (const std::vector<std::string>& args : cases) {
            SCOPED_TRACE(::testing::PrintToString(args) + output);
            const Outcome run = run_figtool_output_to(args, output);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
        }
    }
    EXPECT_EQ(
        run_figtool({"list", "plan.fig"}).out,
        "NAME              RECORDS  SLOTS      SCALE   ORIGIN_X   ORIGIN_Y     OFFSET   SIZE\n"
        "HOUSE                   5      5        0.1          0          0          0     86\n");
}

}  // namespace
