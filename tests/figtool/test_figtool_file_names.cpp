// The figures file a FILE operand names: ".fig" added to a name without an
// extension as the editor adds it, then found whatever the case of its
// letters, part by part; every command opens what that finds, and an error
// names the path tried.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figtool_support.h"

namespace {

using namespace figtool_test;
namespace fs = std::filesystem;

// Creates each entry: a name ending in '/' is a folder, any other a figures
// file holding one figure, F.
void make_entries(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        if (entry.ends_with('/')) {
            fs::create_directories(entry);
            continue;
        }
        if (fs::path(entry).has_parent_path()) fs::create_directories(fs::path(entry).parent_path());
        write_figures_file(entry, {{"F", line_figure()}});
    }
}

// Every file under the current folder, as relative paths.
std::set<std::string> files_here() {
    std::set<std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator("."))
        if (e.is_regular_file()) found.insert(fs::relative(e.path(), ".").string());
    return found;
}

class FileNamesTest : public ::testing::Test {
protected:
    test_support::TempDir dir{"figtool_names"};
};

TEST_F(FileNamesTest, TheNameFindsTheFileAsTheEditorWould) {
    struct Case {
        std::vector<std::string> present;
        std::string given;
        std::string opened;  // empty: none, and error is the message
        std::string error;
    };
    const std::string missing = ": No such file or directory\n";
    const std::vector<Case> cases = {
        {{"plan.fig"}, "plan", "plan.fig", ""},
        {{"plan.fig"}, "PLAN", "plan.fig", ""},
        {{"plan.fig"}, "plan.fig", "plan.fig", ""},
        {{"plan.fig"}, "PLAN.FIG", "plan.fig", ""},
        {{"PLAN.fig"}, "plan", "PLAN.fig", ""},
        {{"PLAN.fig"}, "PLAN", "PLAN.fig", ""},
        {{"PLAN.fig"}, "plan.fig", "PLAN.fig", ""},
        // Both: the name as composed wins where it exists.
        {{"plan.fig", "PLAN.fig"}, "plan", "plan.fig", ""},
        {{"plan.fig", "PLAN.fig"}, "PLAN", "PLAN.fig", ""},
        {{"plan.fig", "PLAN.fig"}, "plan.fig", "plan.fig", ""},
        {{"plan.fig", "Plan.fig"}, "pLAN", "", "figtool: pLAN.fig: several files match it but "
                                                "for the case of letters (Plan.fig, plan.fig); "
                                                "name one of them\n"},
        {{"plan.fig", "PLAN.FIG"}, "pLAN.FIG", "PLAN.FIG", ""},  // the upper-cased one
        // Neither: the error names the path tried.
        {{}, "plan", "", "figtool: plan.fig" + missing},
        {{}, "PLAN", "", "figtool: PLAN.fig" + missing},
        {{"plan.fig"}, "plan.dat", "", "figtool: plan.dat" + missing},
        // Paths: each folder found without case too.
        {{"sub/plan.fig"}, "sub/plan", "sub/plan.fig", ""},
        {{"sub/PLAN.fig"}, "SUB/plan", "sub/PLAN.fig", ""},
        {{"sub/"}, "sub/plan", "", "figtool: sub/plan.fig" + missing},
        {{"sub/"}, "SUB/plan", "", "figtool: sub/plan.fig" + missing},
        {{}, "sub/plan", "", "figtool: sub/plan.fig" + missing},
        {{"figs.d/plan.fig"}, "figs.d/plan", "figs.d/plan.fig", ""},  // a point in a folder
        // A file without an extension is opened when no .fig file is found.
        {{"plan"}, "plan", "plan", ""},
        {{"plan", "PLAN.fig"}, "plan", "PLAN.fig", ""},
        {{"plan/"}, "plan", "", "figtool: plan.fig" + missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given + " among " + ::testing::PrintToString(c.present));
        make_entries(c.present);
        const Outcome run = run_figtool({"list", c.given, "--json"});
        if (c.opened.empty()) {
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, c.error);
            EXPECT_EQ(run.out, "");
        } else {
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(nlohmann::json::parse(run.out).at("file"), c.opened);
        }
        for (const std::string& entry : c.present) fs::remove_all(fs::path(entry).begin()->string());
    }
}

// Each command, named "plan" beside PLAN.fig and plan (a folder), works on
// PLAN.fig; with no file, each says which file it tried.
TEST_F(FileNamesTest, EveryCommandOpensTheFileFound) {
    struct Command {
        std::vector<std::string> args;  // after the command's name and FILE
        std::string out;                // what it prints, with PLAN.fig
        bool changes = false;           // it writes PLAN.fig
    };
    const std::vector<std::pair<std::string, Command>> commands = {
        {"list", {{}, "\nF "}},
        {"show", {{"f"}, "figure F\n"}},
        {"export", {{"F", "-o", "f.svg"}, ""}},
        {"check", {{}, "PLAN.fig: live figures: 1"}},
        {"compact", {{}, "PLAN.fig: 1 live figures kept", true}},
        {"remove", {{"f"}, "", true}},
        {"rename", {{"f", "G"}, "", true}},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        make_entries({"PLAN.fig", "plan/"});
        fs::last_write_time("PLAN.fig", fs::file_time_type::clock::now() - std::chrono::hours(1));
        const std::vector<uint8_t> before = file_bytes("PLAN.fig");
        const auto written = fs::last_write_time("PLAN.fig");
        std::vector<std::string> args{name, "plan"};
        args.insert(args.end(), command.args.begin(), command.args.end());
        const Outcome run = run_figtool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(command.out), std::string::npos) << run.out;
        EXPECT_EQ(file_bytes("PLAN.fig") != before || fs::last_write_time("PLAN.fig") != written,
                  command.changes);
        std::set<std::string> expected{"PLAN.fig"};
        if (name == "export") expected.insert("f.svg");
        // A change in place keeps its side file, marked as holding nothing.
        if (name == "remove" || name == "rename") expected.insert("PLAN.fig-journal");
        EXPECT_EQ(files_here(), expected);
        fs::remove_all("plan");
        fs::remove("f.svg");

        fs::remove("PLAN.fig");
        fs::remove("PLAN.fig-journal");
        const Outcome none = run_figtool(args);
        EXPECT_EQ(none.status, 2);
        EXPECT_EQ(none.err, "figtool: plan.fig: No such file or directory\n");
        EXPECT_TRUE(files_here().empty());
    }
}

}  // namespace
