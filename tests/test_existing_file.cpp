// Every way the editor is told a figures file's name finds an existing file
// whatever the case of its letters; a new file is created by the entry
// point's own rule (the command line: the name as given plus ".fig"; the
// file prompt: the name upper-cased plus ".fig").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "editor_support.h"

namespace {

namespace fs = std::filesystem;

enum class EntryPoint { command_line, file_prompt };

struct Case {
    EntryPoint entry;
    std::set<std::string> present;
    const char* opened;
};

std::set<std::string> files_here() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
    return names;
}

class ExistingFileTest : public test_support::EditorStateTest<test_support::RecordingHost> {};

TEST_F(ExistingFileTest, PlanFindsTheFileThatIsThereOrCreatesOne) {
    using enum EntryPoint;
    const Case cases[] = {
        {command_line, {"plan.fig"}, "plan.fig"},
        {command_line, {"PLAN.fig"}, "PLAN.fig"},
        {command_line, {"plan.fig", "PLAN.fig"}, "plan.fig"},
        {command_line, {}, "plan.fig"},
        {file_prompt, {"plan.fig"}, "plan.fig"},
        {file_prompt, {"PLAN.fig"}, "PLAN.fig"},
        {file_prompt, {"plan.fig", "PLAN.fig"}, "PLAN.fig"},
        {file_prompt, {}, "PLAN.fig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry == command_line ? "figed plan" : "prompt: plan") +
                     " with " + ::testing::PrintToString(c.present));
        const test_support::TempDir dir("existing_file");
        for (const std::string& name : c.present) std::ofstream(name) << "";
        host = &test_support::install_editor_host<test_support::RecordingHost>();
        if (c.entry == command_line) {
            test_support::start_editor_with("plan");
        } else {
            test_support::start_editor_with();
            for (char k : std::string("plan")) host->add(dev::Step::key(k));
            host->add(dev::Step::key(13));
            EXPECT_EQ(ask_figures_file(1), 0);
        }
        EXPECT_STREQ(figures_file_name, c.opened);
        EXPECT_NE(figures_file, nullptr);
        EXPECT_TRUE(host->messages.empty());
        std::set<std::string> expected = c.present;
        expected.insert(c.opened);
        EXPECT_EQ(files_here(), expected) << "no second file beside the one there";
        test_support::end_editor_test();
    }
}

}  // namespace
