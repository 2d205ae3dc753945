// figtool check on the damaged files the editor's tests craft, and on clean
// ones: every problem with its offset and status 1; the space figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figtool_support.h"

namespace {

using namespace figtool_test;
using Bytes = std::vector<uint8_t>;

// Runs the check command on crafted byte images and compares its output lines and exit status with
// exact expectations. The images start as real records from the figure writer, read back as bytes;
// helpers then overwrite the version or count of the first record, cut the end off, or join
// images, so offsets follow from 36 bytes per header and 10 per slot. Problems come first on
// standard output, followed by three space lines and a verdict, which the table-driven tests split
// off before comparing. Status 1 means problems were found, 0 none, and 2 that the input could not
// be read.
std::vector<FIG_DETAIL> five() {
    return {{DETAIL_MOVE, 0.0f, 0.0f},
            {DETAIL_DRAW, 0.1f, 0.0f},
            {DETAIL_DRAW, 0.1f, 0.1f},
            {DETAIL_DRAW, 0.0f, 0.1f},
            {DETAIL_DRAW, 0.0f, 0.0f}};
}

// The bytes of records written by figfile.
Bytes records(const std::vector<StoredFigure>& figures) {
    // One scratch file serves each call and is overwritten by the next. Nested calls still work
    // because the bytes are read back and returned by value before the name is used again.
    write_figures_file("records.fig", figures);
    return file_bytes("records.fig");
}

// A good figure of 5 slots (86 bytes), then the rest.
Bytes good_then(Bytes rest) {
    // The slot count is given explicitly because the expected messages depend on it: 36 + 5 * 10 =
    // 86, so whatever is appended starts at offset 86.
    Bytes b = records({{"GOOD", five(), 0, 5}});
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// Overwrites the 16-bit slot count that follows the 4-byte version. Only the first record of the
// image changes, and its slots are neither added nor removed, so count and real size can be made
// to disagree. The image must hold at least 6 bytes.
Bytes with_count(Bytes b, int16_t count) {
    std::memcpy(b.data() + 4, &count, sizeof count);
    return b;
}

// Overwrites the version in the first four bytes of the image; later records keep theirs. To
// damage a record in the middle of a file, patch it first and then append it with good_then.
Bytes with_version(Bytes b, int32_t version) {
    std::memcpy(b.data(), &version, sizeof version);
    return b;
}

// The size must not exceed the image, since resize would then pad it with zeros instead of tearing
// it. A cut to 20 ends inside a header; a cut to 56 leaves the header and two whole slots (36 + 2
// * 10).
Bytes cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

// The directory is a fixture member, so each test gets its own and the fixed file names used here
// cannot clash between tests.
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
    // Elements are numbered from 1 in the messages. With this record at offset 86, its slots begin
    // at 122, so the three bad ones, elements 2 to 4, are at 132, 142 and 152.
    const std::vector<FIG_DETAIL> odd{{DETAIL_MOVE, 0.0f, 0.0f},
                                      {12, 0.1f, 0.1f},
                                      {DETAIL_DRAW, INFINITY, 0.0f},
                                      {DETAIL_CIRCLE, NAN, 0.0f}};
    // Negative counts must stop the walk: at -1 the next record would be sought 36 - 10 = 26 bytes
    // on, inside the same header, and at -32768 far before the start of the file. A wrong version
    // does not stop it. SUPERSEDED holds the same bad elements as ODD but adds no expected lines,
    // so elements of superseded records are not reported.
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
        // Has to stop the test rather than merely record a failure: with fewer than four lines the
        // subtraction below would wrap around, and back() needs at least one line.
        ASSERT_GE(out.size(), 4u);
        // Copied before the resize, which destroys the last line.
        const std::string verdict = out.back();
        out.resize(out.size() - 4);  // the space and the verdict
        EXPECT_EQ(out, c.problems);
        EXPECT_EQ(verdict, "bad.fig: " + std::to_string(c.problems.size()) + " problem" +
                               (c.problems.size() == 1 ? "" : "s") + " found");
        EXPECT_EQ(file_bytes("bad.fig"), c.bytes) << "check changes nothing";
    }
}

// Empty records (36 bytes each) of these versions, one after the other.
Bytes empty_records(const std::vector<int32_t>& versions) {
    // Marked superseded, so that the name X shared by all the copies cannot count as a second live
    // figure and the version is the only thing wrong. Having no slots, record i starts at 36 * i.
    const Bytes one = records({{"X", {}, 1, 0}});
    Bytes b;
    for (const int32_t version : versions) {
        const Bytes r = with_version(one, version);
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

std::vector<int32_t> repeated(std::vector<int32_t> versions, int times) {
    std::vector<int32_t> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), versions.begin(), versions.end());
    return out;
}

// Joins two version lists, as in 60 pairs followed by a run of 30. The left list is taken by
// value, so the caller's copy is untouched.
std::vector<int32_t> operator+(std::vector<int32_t> a, const std::vector<int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives the line for a single record only. A run is worded differently, with "offsets", a range
// and a repeat count, so the cases spell those lines out.
std::string wrong_version(int64_t offset, int32_t version) {
    return "bad.fig: offset " + std::to_string(offset) + ": version should be 321091 but is " +
           std::to_string(version);
}

// A run of one problem record after record is one line; past 100 lines the
// rest are counted, so that any input gives a report a person can read.
TEST_F(CheckTest, RunsOfOneProblemAndManyProblemsStayReadable) {
    // Neighbouring versions differ, so no two records merge into a run and 100 records fill
    // exactly 100 lines, at offsets 0 to 3564.
    std::vector<std::string> alternating;
    for (int i = 0; i < 100; ++i) alternating.push_back(wrong_version(36 * i, 1 + i % 2));
    struct Case {
        const char* label;
        Bytes bytes;
        std::vector<std::string> problems;
        int64_t found;
    };
    // The last number of each case counts problems, not lines. In the zeros, 1048576 / 36 gives
    // 29127 whole headers with version 0 and count 0, the last at 1048536, and leaves 4 bytes at
    // 1048572: two lines but 29128 problems.
    const std::vector<Case> cases = {
        {"a megabyte of zeros",
         Bytes(1 << 20, 0),
         {"bad.fig: offsets 0 to 1048536: version should be 321091 but is 0 (29127 times)",
          "bad.fig: offset 1048572: torn header: 4 bytes at the end of the file, too few for a "
          "header"},
         29128},
        {"runs end where another problem comes between",
         empty_records({7, 7, 7, 8, 7, 7}),
         {"bad.fig: offsets 0 to 72: version should be 321091 but is 7 (3 times)",
          wrong_version(108, 8),
          "bad.fig: offsets 144 to 180: version should be 321091 but is 7 (2 times)"},
         6},
        {"the same problem apart is two lines",
         empty_records({7, 8, 7}),
         {wrong_version(0, 7), wrong_version(36, 8), wrong_version(72, 7)},
         3},
        {"exactly as many lines as are listed", empty_records(repeated({1, 2}, 50)), alternating,
         100},
        {"past the lines listed the rest are counted, runs whole",
         empty_records(repeated({1, 2}, 60) + repeated({5}, 30)),
         [&] {
             // The 60 pairs make 120 separate lines, of which 20 do not fit; the run of 30 adds
             // its full length, not one line, so 20 + 30 = 50.
             std::vector<std::string> out = alternating;
             out.push_back("bad.fig: 50 more problems not listed (only the first 100 lines are)");
             return out;
         }(),
         150},
        {"a run that ends past the lines listed is counted whole",
         empty_records(repeated({1, 2}, 50) + repeated({3}, 1)),
         [&] {
             std::vector<std::string> out = alternating;
             out.push_back("bad.fig: 1 more problem not listed (only the first 100 lines are)");
             return out;
         }(),
         101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        put_bytes("bad.fig", c.bytes);
        const Outcome run = run_figtool({"check", "bad.fig"});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "");
        std::vector<std::string> out = lines(run.out);
        ASSERT_GE(out.size(), 4u);
        // The plural can be fixed here because each case has more than one problem.
        EXPECT_EQ(out.back(), "bad.fig: " + std::to_string(c.found) + " problems found");
        out.resize(out.size() - 4);
        EXPECT_EQ(out, c.problems);
    }
}

// The problems of live figures come in file order among those of other
// records (a wrong version, a torn record at the end), however many live
// figures come between them.
TEST_F(CheckTest, ProblemsComeInTheOrderOfTheirOffsets) {
    // At 90 figures the report still stays under the 100 listed lines. A larger number could push
    // the torn record, which comes last, out of the list and fail the test.
    for (const int figures : {8, 40, 90}) {
        SCOPED_TRACE(figures);
        std::vector<StoredFigure> stored;
        for (int i = 0; i < figures; ++i) {
            std::vector<FIG_DETAIL> elements = five();
            if (i % 7 == 3) elements[2].x = NAN;  // coordinates that are not finite
            // Names again after the first five: second live figures.
            stored.push_back({"N" + std::to_string(i % 5), elements});
        }
        // The returned offsets locate each record's version field, which is its first four bytes.
        const std::vector<int64_t> offsets = write_figures_file("order.fig", stored);
        Bytes b = file_bytes("order.fig");
        // Wrong versions in the first half; the live figures of the second
        // half come before the torn record.
        for (int i = 2; i < figures / 2; i += 3) b[static_cast<size_t>(offsets[i])] ^= 1;
        // Ten bytes are one slot, so the last record keeps its header and four of its five slots.
        b.resize(b.size() - 10);  // the last record torn
        put_bytes("order.fig", b);
        const Outcome run = run_figtool({"check", "order.fig"});
        EXPECT_EQ(run.status, 1);
        const std::vector<std::string> out = lines(run.out);
        std::vector<long long> at;
        bool version = false, second = false, torn = false;
        for (const std::string& line : out) {
            long long offset = 0;
            // The first pattern fails on "offsets" because a number is expected where the s
            // stands, so runs need the second; only a run's starting offset is kept. Space lines
            // and the verdict match neither and are skipped.
            if (std::sscanf(line.c_str(), "order.fig: offset %lld:", &offset) != 1 &&
                std::sscanf(line.c_str(), "order.fig: offsets %lld to", &offset) != 1)
                continue;
            at.push_back(offset);
            version |= line.find("version should be") != std::string::npos;
            second |= line.find("a second live figure") != std::string::npos;
            torn |= line.find("torn record") != std::string::npos;
        }
        EXPECT_TRUE(version && torn) << run.out;
        // Five names are in use, so a repeat needs more than five figures.
        EXPECT_EQ(second, figures > 5) << run.out;
        EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << run.out;
        // Being sorted still permits equal neighbours; this also demands that no offset is
        // reported twice. A bad element has its own offset, 56 bytes into its record, so it does
        // not collide with a complaint about the record itself.
        EXPECT_EQ(std::adjacent_find(at.begin(), at.end()), at.end()) << run.out;
    }
}

TEST_F(CheckTest, CleanFileGivesItsSpace) {
    // 10 elements in 11 slots (146 bytes), a superseded record of 5 (86), 3
    // elements in 3 slots (66).
    write_figures_file("plan.fig",
                       {{"PLAN", std::vector<FIG_DETAIL>(10, {DETAIL_DRAW, 0.1f, 0.2f})},
                        {"OLD", five(), 1},
                        {"ROOF", line_figure()}});
    // The name is given without its extension, and the output must still say plan.fig.
    const Outcome run = run_figtool({"check", "plan"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Live bytes are 146 + 66 = 212, and the one unused slot of PLAN gives the 10 free bytes. The
    // superseded 86 are counted separately.
    EXPECT_EQ(lines(run.out),
              (std::vector<std::string>{
                  "plan.fig: live figures: 2, 212 bytes, 10 of them in free slots",
                  "plan.fig: superseded records: 1, 86 bytes (free for new figures)",
                  "plan.fig: outside the chain: 0 bytes", "plan.fig: no problems found"}));

    // A file of zero bytes is a valid file with no figures, not a torn header.
    put_bytes("empty.fig", {});
    EXPECT_EQ(run_figtool({"check", "empty.fig"}).status, 0);
}

TEST_F(CheckTest, UnreadableFileIsStatusTwo) {
    // The folder carries the figures extension, so its name alone does not give it away.
    std::filesystem::create_directory("folder.fig");
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {{"missing.fig", "figtool: missing.fig: No such file or directory\n"},
                          {"folder.fig", "figtool: folder.fig: is a folder, not a figures file\n"}};
    for (const Case& c : cases) {
        // Unlike damage, which is reported on standard output with status 1, these failures go to
        // standard error and leave standard output empty.
        const Outcome run = run_figtool({"check", c.name});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
