// A typed name found part by part with the case of its letters ignored: the
// path given back is the one on disk, with one '/' between a folder and a
// name whether the path is relative, absolute or typed with doubled slashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor_support.h"
#include "file_lookup.h"

namespace {

namespace fs = std::filesystem;
using figfile::FoundFile;

class FileLookupTest : public ::testing::Test {
protected:
    const test_support::TempDir dir{"file_lookup"};

    FileLookupTest() {
        fs::create_directories("sub/deeper");
        for (const char* name : {"sub/PLAN.fig", "sub/deeper/house.fig", "sub/Ab.fig", "sub/aB.fig",
                                 "sub/x.fig", "sub/X.FIG"})
            std::ofstream{name};
    }
};

TEST_F(FileLookupTest, TheNameOnDiskWithOneSlashBetweenItsParts) {
    const std::string root = dir.path().string();  // absolute, without a '/' at its end
    struct Case {
        std::string typed;
        FoundFile::Result result;
        std::string path;
        std::vector<std::string> candidates;
    };
    const std::vector<Case> cases = {
        {"sub/PLAN.fig", FoundFile::Found, "sub/PLAN.fig", {}},
        {"sub/plan.FIG", FoundFile::Found, "sub/PLAN.fig", {}},
        {"SUB/Deeper/HOUSE.fig", FoundFile::Found, "sub/deeper/house.fig", {}},
        {"sub//plan.fig", FoundFile::Found, "sub/PLAN.fig", {}},
        {"Sub/Deeper/", FoundFile::Found, "sub/deeper", {}},
        {"./sub/plan.fig", FoundFile::Found, "./sub/PLAN.fig", {}},
        {root + "/sub/plan.fig", FoundFile::Found, root + "/sub/PLAN.fig", {}},
        {root + "/SUB/deeper/House.fig", FoundFile::Found, root + "/sub/deeper/house.fig", {}},
        {"/", FoundFile::Found, "/", {}},
        {"sub/x.Fig", FoundFile::Found, "sub/X.FIG", {}},
        {"sub/missing.fig", FoundFile::Missing, "sub/missing.fig", {}},
        {"Sub/none/plan.fig", FoundFile::Missing, "sub/none/plan.fig", {}},
        {root + "/sub/none/plan.fig", FoundFile::Missing, root + "/sub/none/plan.fig", {}},
        {"sub/ab.fig", FoundFile::Ambiguous, "sub/ab.fig", {"Ab.fig", "aB.fig"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const FoundFile found = figfile::find_file_ignoring_case(c.typed);
        EXPECT_EQ(found.result, c.result);
        EXPECT_EQ(found.path, c.path);
        EXPECT_EQ(found.candidates, c.candidates);
    }
}

}  // namespace
