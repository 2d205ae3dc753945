// Saves, renames and removals are whole or not at all: a write that fails,
// or a process that stops for good, at any byte of the change leaves the
// file (once the next opener has undone what was cut short) holding the old
// records byte for byte, or the new ones, never a mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "editor_support.h"
#include "fault_stream.h"
#include "figfile.h"
#include "figure_bytes.h"
#include "file_bytes.h"
#include "held_lock.h"
#include "journal.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::Fault;
using test_support::FaultStream;
using test_support::Messages;

using test_support::file_bytes;
using test_support::put_bytes;

// A figure of n elements in `slots` slots: a move, then draws along a line.
Bytes& figure(Bytes& b, const char* name, int n, int slots, uint8_t deleted = 0) {
    b.header(name, static_cast<int16_t>(slots), deleted);
    for (int i = 0; i < slots; ++i)
        b.detail(i >= n ? DETAIL_EMPTY : i == 0 ? DETAIL_MOVE : DETAIL_DRAW, 0.25f * i, 0.5f);
    return b;
}

enum class Operation { Save, Rename, Remove };

struct Scenario {
    const char* label;
    Operation operation;
    Bytes bytes;     // the file before
    int64_t target;  // FOO's record
    int added;       // elements a save adds
};

// Three figures of 100 slots (3108 bytes) put FOO's record across 4 KiB.
Bytes fillers() {
    Bytes b;
    for (const char* name : {"ONE", "TWO", "THREE"}) figure(b, name, 100, 100);
    return b;
}

std::vector<Scenario> scenarios() {
    Bytes in_place = fillers();
    figure(in_place, "FOO", 60, 100);
    Bytes to_the_end = fillers();
    figure(figure(to_the_end, "FOO", 5, 5), "TAIL", 3, 3);
    Bytes into_free = fillers();
    figure(figure(figure(into_free, "FOO", 5, 5), "FREE", 20, 20, 1), "TAIL", 3, 3);
    return {
        {"in-place save across 4 KiB", Operation::Save, in_place, 3108, 10},
        {"moving save to the end", Operation::Save, to_the_end, 3108, 2},
        {"moving save into a free record", Operation::Save, into_free, 3108, 2},
        {"rename", Operation::Rename, in_place, 3108, 0},
        {"remove", Operation::Remove, in_place, 3108, 0},
    };
}

class SaveFaultTest : public test_support::FilesTest {
protected:
    // Runs the scenario's change through a stream with the fault; true when
    // the change reported success.
    bool change_with(const Scenario& s, FaultStream& stream) {
        open_plan();
        EXPECT_EQ(load_figure("FOO"), s.target);
        figure_offset = static_cast<int32_t>(s.target);
        // The editor's stream gives way to the faulty one; what the record
        // held when loaded stays known.
        std::fclose(figures_file);
        figures_file = stream.stream();
        host->messages.clear();
        answer_errors(2);
        bool done = false;
        switch (s.operation) {
            case Operation::Save:
                for (int i = 0; i < s.added; ++i) append_detail(DETAIL_DRAW, 9.0 + i, -1.0);
                save_figure();
                done = host->messages.empty();
                break;
            case Operation::Rename: {
                FIG_HEADER renamed = file_header;
                std::memset(renamed.name, 0, sizeof renamed.name);
                std::strcpy(renamed.name, "BAR");
                const test_support::HeldLock lock(figures_file);
                done = figfile::write_header(figures_file, "plan.fig", s.target, renamed);
                break;
            }
            case Operation::Remove: {
                const test_support::HeldLock lock(figures_file);
                done = figfile::supersede(figures_file, "plan.fig", s.target);
                break;
            }
        }
        // The end of the process: what the stream still holds is lost.
        std::fclose(figures_file);
        figures_file = nullptr;
        return done;
    }

    // The live figures as the editor's list and load see them, each with
    // its elements, after the next open.
    std::vector<std::string> live_after_open() {
        open_plan();
        std::vector<std::string> live;
        figfile::Chain chain(figures_file);
        EXPECT_TRUE(chain.start());
        figfile::Chain::Step step;
        while ((step = chain.next()) == figfile::Chain::Step::Record)
            if (chain.header().deleted == 0) live.push_back(chain.header().name);
        EXPECT_EQ(step, figfile::Chain::Step::End) << "the chain stays whole";
        for (const std::string& name : live) {
            SCOPED_TRACE(name);
            EXPECT_GE(load_figure(name.c_str()), 0) << "loaded whole";
        }
        return live;
    }

    const test_support::TempDir dir_{"save_faults"};
};

}  // namespace

TEST_F(SaveFaultTest, EveryFaultLeavesTheOldRecordsOrTheNewOnes) {
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.label);
        put_bytes("plan.fig", s.bytes.data);
        const std::vector<std::string> live_before = live_after_open();
        close_figures_file();
        FaultStream clean("plan.fig");
        ASSERT_TRUE(change_with(s, clean));
        const std::vector<uint8_t> changed = file_bytes("plan.fig");
        const std::vector<std::string> live_changed = live_after_open();
        close_figures_file();
        const int64_t total = clean.written();
        ASSERT_GT(total, 0);
        ASSERT_NE(changed, s.bytes.data);

        // Every byte of a short change; a stride and both ends of a long one.
        std::set<int64_t> budgets{0, 1, 6, 7, 35, 36, 37, total - 1, total};
        for (int64_t k = 0; k < total; k += total < 64 ? 1 : 41) budgets.insert(k);
        budgets.insert(4096 - s.target - 1);
        budgets.insert(4096 - s.target);
        const int64_t growth = static_cast<int64_t>(changed.size() - s.bytes.data.size());
        // A disk that fails once after k bytes, a process that stops there, a
        // disk with room for k more bytes.
        using Kind = Fault::Kind;
        for (const Kind kind : {Kind::FailAfter, Kind::StopAfter, Kind::FullAt}) {
            for (const int64_t k : budgets) {
                if (k < 0 || k > total) continue;
                SCOPED_TRACE((kind == Kind::FailAfter   ? "fail after byte "
                              : kind == Kind::StopAfter ? "stop after byte "
                                                        : "room for bytes ") +
                             std::to_string(k));
                put_bytes("plan.fig", s.bytes.data);
                const int64_t size = static_cast<int64_t>(s.bytes.data.size());
                FaultStream faulty("plan.fig", {{kind, kind == Kind::FullAt ? size + k : k}});
                const bool done = change_with(s, faulty);
                EXPECT_EQ(done, kind == Kind::FullAt ? k >= growth : k == total);
                if (!done && s.operation == Operation::Save) {
                    EXPECT_EQ(host->messages, Messages{"I/O error on file plan.fig"});
                }
                if (kind != Kind::StopAfter) {
                    // Undone at once, in the same process.
                    EXPECT_EQ(file_bytes("plan.fig"), done ? changed : s.bytes.data);
                    EXPECT_FALSE(figfile::change_pending("plan.fig"));
                }
                const std::vector<std::string> live = live_after_open();
                EXPECT_FALSE(figfile::change_pending("plan.fig")) << "the opener undid the change";
                EXPECT_EQ(file_bytes("plan.fig"), done ? changed : s.bytes.data);
                EXPECT_EQ(live, done ? live_changed : live_before);
                close_figures_file();
            }
        }
    }
}
