// Every writer of a figures file takes its change lock, waits a bounded time
// for it, and once it holds it writes into the file the name names now:
// renames and removes that race compact are all in the file compact leaves,
// and none is reported done that is not there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editor_support.h"
#include "figtool_support.h"

namespace {

using namespace figtool_test;
namespace fs = std::filesystem;

class WritersTest : public ::testing::Test {
protected:
    const test_support::TempDir dir_{"figtool_writers"};
};

std::vector<FIG_DETAIL> two_elements() {
    return {{DETAIL_MOVE, 0.0f, 0.0f}, {DETAIL_DRAW, 1.0f, 1.0f}};
}

// The live names figtool list gives.
std::set<std::string> listed(const std::string& path) {
    const Outcome run = run_figtool({"list", path});
    EXPECT_EQ(run.status, 0) << run.err;
    std::set<std::string> names;
    for (const std::string& line : lines(run.out))
        if (line.rfind("NAME ", 0) != 0 && !line.empty())
            names.insert(line.substr(0, line.find(' ')));
    return names;
}

// F0 ... F<n-1>, each live, with a superseded record between each two so
// that compact has something to drop.
void write_many(const std::string& path, int n) {
    std::vector<StoredFigure> figures;
    for (int i = 0; i < n; ++i) {
        figures.push_back({"F" + std::to_string(i), two_elements()});
        figures.push_back({"GONE" + std::to_string(i), two_elements(), 1});
    }
    write_figures_file(path, figures);
}

}  // namespace

// While another program holds the lock, a writer changes nothing; it waits,
// and goes on as soon as the lock is given up.
TEST_F(WritersTest, AWriterWaitsForTheLockAndGoesOnWhenItIsGiven) {
    struct Case {
        std::vector<std::string> args;
        const char* gone;  // the name no longer listed after the change
        const char* added;
    };
    const Case cases[] = {
        {{"remove", "plan.fig", "b"}, "B", nullptr},
        {{"rename", "plan.fig", "B", "C"}, "B", "C"},
        {{"compact", "plan.fig"}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        write_figures_file(
            "plan.fig", {{"A", two_elements()}, {"OLD", two_elements(), 1}, {"B", two_elements()}});
        const std::vector<uint8_t> before = file_bytes("plan.fig");
        LockHolder holder("plan.fig");
        ASSERT_TRUE(holder.holding());
        std::future<Outcome> run = start_figtool(c.args);
        EXPECT_EQ(run.wait_for(std::chrono::milliseconds(400)), std::future_status::timeout)
            << "it waits";
        EXPECT_EQ(file_bytes("plan.fig"), before) << "nothing is written while the lock is held";
        holder.release();
        const Outcome done = run.get();
        EXPECT_EQ(done.status, 0) << done.err;
        std::set<std::string> expected{"A", "B"};
        if (c.gone) expected.erase(c.gone);
        if (c.added) expected.insert(c.added);
        EXPECT_EQ(listed("plan.fig"), expected);
        EXPECT_NE(file_bytes("plan.fig"), before);
    }
}

// A lock held past the wait: the writer says that it waits, then that
// another program is changing the file, with status 1, and the file stays
// as it was.
TEST_F(WritersTest, ALockHeldPastTheWaitIsToldAndNothingChanges) {
    write_figures_file("plan.fig", {{"A", two_elements()}, {"B", two_elements(), 1}});
    const std::vector<uint8_t> before = file_bytes("plan.fig");
    LockHolder holder("plan.fig");
    ASSERT_TRUE(holder.holding());
    std::vector<std::future<Outcome>> runs;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"remove", "plan.fig", "A"},
          std::vector<std::string>{"rename", "plan.fig", "A", "Z"},
          std::vector<std::string>{"compact", "plan.fig"}})
        runs.push_back(start_figtool(args));
    for (std::future<Outcome>& run : runs) {
        const Outcome done = run.get();
        EXPECT_EQ(done.status, 1);
        EXPECT_EQ(done.err,
                  "figtool: plan.fig: waiting for another program to finish changing plan.fig\n"
                  "figtool: plan.fig: another program is changing the file; nothing was changed "
                  "(try again when it is done)\n");
    }
    EXPECT_EQ(file_bytes("plan.fig"), before);
}

// Renames and removes started while compact rewrites the file: each one
// that says it is done is in the file compact leaves, and all are done.
TEST_F(WritersTest, RenamesAndRemovesRacingCompactAreAllInTheFile) {
    constexpr int FIGURES = 60000;
    constexpr int WRITERS = 10;
    write_many("plan.fig", FIGURES);
    std::future<Outcome> compact = start_figtool({"compact", "plan.fig"});
    // The writers start once compact holds the lock, so that they wait for
    // it and then meet the new file under the name.
    bool met = false;
    while (!met && compact.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        met = lock_is_held("plan.fig");
        if (!met) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    std::vector<std::future<Outcome>> renames, removes;
    for (int i = 0; i < WRITERS; ++i) {
        renames.push_back(start_figtool(
            {"rename", "plan.fig", "F" + std::to_string(i), "R" + std::to_string(i)}));
        removes.push_back(start_figtool({"remove", "plan.fig", "F" + std::to_string(100 + i)}));
    }
    const Outcome compacted = compact.get();
    EXPECT_EQ(compacted.status, 0) << compacted.err;
    std::vector<Outcome> renamed_runs, removed_runs;
    for (int i = 0; i < WRITERS; ++i) {
        renamed_runs.push_back(renames[static_cast<size_t>(i)].get());
        removed_runs.push_back(removes[static_cast<size_t>(i)].get());
    }
    const std::set<std::string> names = listed("plan.fig");
    for (int i = 0; i < WRITERS; ++i) {
        const Outcome& renamed = renamed_runs[static_cast<size_t>(i)];
        const Outcome& removed = removed_runs[static_cast<size_t>(i)];
        EXPECT_EQ(renamed.status, 0) << renamed.err;
        EXPECT_EQ(removed.status, 0) << removed.err;
        EXPECT_EQ(names.count("R" + std::to_string(i)), renamed.status == 0 ? 1u : 0u) << i;
        EXPECT_EQ(names.count("F" + std::to_string(i)), renamed.status == 0 ? 0u : 1u) << i;
        EXPECT_EQ(names.count("F" + std::to_string(100 + i)), removed.status == 0 ? 0u : 1u) << i;
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(FIGURES - WRITERS));
    EXPECT_TRUE(met) << "compact was seen holding the lock";
}

// A live record whose count cannot be followed is damage to every command
// that searches by name: none shows it, draws it or writes into it.
TEST_F(WritersTest, ANamedRecordOfNegativeCountIsDamageToEverySearch) {
    write_figures_file("plan.fig", {{"FOO", two_elements()}});
    std::vector<uint8_t> bytes = file_bytes("plan.fig");
    const int16_t bad = -1;
    std::memcpy(bytes.data() + 4, &bad, sizeof bad);  // the count of FOO's header
    put_bytes("plan.fig", bytes);
    struct Case {
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {{"show", "plan.fig", "FOO"}},
        {{"export", "plan.fig", "FOO", "-o", "foo.svg"}},
        {{"remove", "plan.fig", "FOO"}},
        {{"rename", "plan.fig", "FOO", "BAR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome run = run_figtool(c.args);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.err.find("offset 0"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(file_bytes("plan.fig"), bytes);
        EXPECT_FALSE(fs::exists("foo.svg"));
    }
    EXPECT_EQ(run_figtool({"show", "plan.fig", "FOO"}).err,
              "figtool: plan.fig: offset 0: bad record count -1\n");
}
