// figtool check on the damaged files the editor's tests craft, and on clean
// ones: every problem with its offset and status 1; the space figures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figtool_support.h"

namespace {

using namespace figtool_test;
using Bytes = std::vector<uint8_t>;

// A closed square of side 0.1. Its five elements fill five slots exactly, so a record of it is 36
// bytes of header and 5 x 10 of details, 86 in all.
std::vector<FIG_DETAIL> five() {
    return {{DETAIL_MOVE, 0.0f, 0.0f},
            {DETAIL_DRAW, 0.1f, 0.0f},
            {DETAIL_DRAW, 0.1f, 0.1f},
            {DETAIL_DRAW, 0.0f, 0.1f},
            {DETAIL_DRAW, 0.0f, 0.0f}};
}

// The bytes of records written by figfile.
Bytes records(const std::vector<StoredFigure>& figures) {
    // Each call overwrites the same file and returns a copy of its bytes. Calls can therefore be
    // nested, as in good_then(records(...)): the inner bytes are in memory before the outer call
    // writes the file again.
    write_figures_file("records.fig", figures);
    return file_bytes("records.fig");
}

// A good figure of 5 slots (86 bytes), then the rest.
Bytes good_then(Bytes rest) {
    Bytes b = records({{"GOOD", five(), 0, 5}});
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// Patches the count stored at byte 4 of the first record and leaves the length of the bytes alone,
// so the header can claim a size the file does not have. figfile is bypassed because the wanted
// values are ones no real record has.
Bytes with_count(Bytes b, int16_t count) {
    std::memcpy(b.data() + 4, &count, sizeof count);
    return b;
}

Bytes with_version(Bytes b, int32_t version) {
    std::memcpy(b.data(), &version, sizeof version);
    return b;
}

// For sizes below the present one; a larger size would append zero bytes instead of tearing the
// record.
Bytes cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

class CheckTest : public ::testing::Test {
protected:
    test_support::TempDir dir{"figtool_check"};
};

TEST_F(CheckTest, EveryProblemIsReportedWithItsOffset) {
    struct Case {
        const char* label;
        Bytes bytes;
        std::vector<std::string> problems;
    };
    // Element 1 is sound, and the other three are each wrong in one way: an unknown type, an
    // infinite x, a NaN x.
    const std::vector<FIG_DETAIL> odd{{DETAIL_MOVE, 0.0f, 0.0f},
                                      {12, 0.1f, 0.1f},
                                      {DETAIL_DRAW, INFINITY, 0.0f},
                                      {DETAIL_CIRCLE, NAN, 0.0f}};
    // Offsets follow from the 86 bytes of the good figure in front. In the last case the details
    // of ODD start at 86 + 36 = 122, so elements 2, 3 and 4 are at 132, 142 and 152; the
    // superseded copy behind it adds no line. In the torn record, 56 bytes less the 36 of the
    // header leave 20, the 2 slots that the message counts. A count of -32768 would move the walk
    // by 36 - 327680 bytes, to before the start of the file.
    const std::vector<Case> cases = {
        {"negative count",
         good_then(with_count(records({{"BAD", {}, 0, 0}}), -1)),
         {"bad.fig: offset 86: bad record count -1: the chain cannot be followed past it"}},
        {"count that walks backwards",
         good_then(with_count(records({{"BAD", {}, 0, 0}}), -32768)),
         {"bad.fig: offset 86: bad record count -32768: the chain cannot be followed past it"}},
        {"count above 100",
         good_then(records({{"BIG", five(), 0, 101}})),
         {"bad.fig: offset 86: figure BIG: 101 slots, more than the editor can load (100)"}},
        {"truncated header",
         good_then(cut(records({{"TORN", five(), 0, 5}}), 20)),
         {"bad.fig: offset 86: torn header: 20 bytes at the end of the file, too few for a "
          "header"}},
        {"truncated details",
         good_then(cut(records({{"TORN", five(), 0, 5}}), 56)),
         {"bad.fig: offset 86: torn record: its 5 slots end past the end of the file (2 there)"}},
        {"wrong version at the start",
         with_version(records({{"GOOD", {}, 0, 0}}), 1234),
         {"bad.fig: offset 0: version should be 321091 but is 1234"}},
        {"wrong version in the middle, and the walk goes on",
         good_then(with_count(with_version(records({{"X", {}, 1, 0}, {"gone", {}, 1, 0}}), 7), 0)),
         {"bad.fig: offset 86: version should be 321091 but is 7"}},
        {"two live figures of one name",
         good_then(records({{"gone", five(), 1}, {"good", five()}, {"Other", five()}})),
         {"bad.fig: offset 172: figure good: a second live figure of the name of the one at "
          "offset 0 (names match without case); the editor loads the one at offset 0"}},
        {"unknown types and coordinates that are not finite",
         good_then(records({{"ODD", odd, 0, 4}, {"SUPERSEDED", odd, 1, 4}})),
         {"bad.fig: offset 132: figure ODD, element 2: unknown element type 12",
          "bad.fig: offset 142: figure ODD, element 3: coordinates that are not finite",
          "bad.fig: offset 152: figure ODD, element 4: coordinates that are not finite"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        put_bytes("bad.fig", c.bytes);
        const Outcome run = run_figtool({"check", "bad.fig"});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "");
        std::vector<std::string> out = lines(run.out);
        // Three lines of space figures and the verdict close every report, so fewer than four
        // lines would make the resize below wrap round.
        ASSERT_GE(out.size(), 4u);
        const std::string verdict = out.back();
        out.resize(out.size() - 4);  // the space and the verdict
        EXPECT_EQ(out, c.problems);
        EXPECT_EQ(verdict, "bad.fig: " + std::to_string(c.problems.size()) + " problem" +
                               (c.problems.size() == 1 ? "" : "s") + " found");
        EXPECT_EQ(file_bytes("bad.fig"), c.bytes) << "check changes nothing";
    }
}

TEST_F(CheckTest, CleanFileGivesItsSpace) {
    // 10 elements in 11 slots (146 bytes), a superseded record of 5 (86), 3
    // elements in 3 slots (66).
    write_figures_file("plan.fig",
                       {{"PLAN", std::vector<FIG_DETAIL>(10, {DETAIL_DRAW, 0.1f, 0.2f})},
                        {"OLD", five(), 1},
                        {"ROOF", line_figure()}});
    // Given without its extension; the report names plan.fig. The live bytes are 146 + 66 = 212,
    // and the one slot of PLAN that holds no element makes the 10 free ones.
    const Outcome run = run_figtool({"check", "plan"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines(run.out),
              (std::vector<std::string>{
                  "plan.fig: live figures: 2, 212 bytes, 10 of them in free slots",
                  "plan.fig: superseded records: 1, 86 bytes (free for new figures)",
                  "plan.fig: outside the chain: 0 bytes", "plan.fig: no problems found"}));

    // A file of no bytes has no records and counts as sound, not as a torn header.
    put_bytes("empty.fig", {});
    EXPECT_EQ(run_figtool({"check", "empty.fig"}).status, 0);
}

TEST_F(CheckTest, UnreadableFileIsStatusTwo) {
    std::filesystem::create_directory("folder.fig");
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {{"missing.fig", "figtool: missing.fig: No such file or directory\n"},
                          {"folder.fig", "figtool: folder.fig: is a folder, not a figures file\n"}};
    // Status 2 sets a file that could not be read apart from one with problems, which gives 1. The
    // message goes to standard error and no partial report is printed.
    for (const Case& c : cases) {
        const Outcome run = run_figtool({"check", c.name});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
