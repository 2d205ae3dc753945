// figtool check and the most slots the editor can load: a record of up to
// 100 slots is sound, one more is a problem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_support.h"
#include "figtool_support.h"

namespace {

using namespace figtool_test;

TEST(CheckSlots, RecordsUpToTheEditorsLimitAreSound) {
    test_support::TempDir dir{"figtool_slots"};
    struct Case {
        int16_t slots;
        int status;
        std::string problem;  // the first line, when there is one
    };
    const std::vector<Case> cases = {
        {99, 0, ""},
        {100, 0, ""},
        {101, 1, "slots.fig: offset 0: figure BIG: 101 slots, more than the editor can load (100)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots);
        write_figures_file("slots.fig", {{"BIG", line_figure(), 0, c.slots}});
        const Outcome run = run_figtool({"check", "slots.fig"});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        const std::vector<std::string> out = lines(run.out);
        ASSERT_FALSE(out.empty());
        if (c.problem.empty())
            EXPECT_EQ(out.back(), "slots.fig: no problems found");
        else
            EXPECT_EQ(out.front(), c.problem);
    }
}

}  // namespace
