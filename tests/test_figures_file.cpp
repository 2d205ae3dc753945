// The figures file: its layout byte for byte, placing and reusing records,
// loading, listing, and what corrupt files and failing streams do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "editor_support.h"
#include "fault_stream.h"
#include "figfile.h"
#include "figure_bytes.h"

namespace {

namespace fs = std::filesystem;
using figfile::Outcome;
using test_support::Bytes;
using test_support::Fault;
using test_support::Messages;

// The round brackets matter: they ask for n copies of the value, where braces would make a list of
// two numbers.
std::vector<int16_t> draws(int n) { return std::vector<int16_t>(n, DETAIL_DRAW); }

// The screen is opened and the figure reset, but the editor is not started.
class FiguresFileTest : public test_support::FilesTest {
protected:
    // The unnamed stream is destroyed at the end of its statement, which writes out and closes the
    // file before open_file reads it.
    void open_with(const char* name, const Bytes& bytes) {
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data.data()),
                   static_cast<std::streamsize>(bytes.data.size()));
        open_file(name, 0);
    }

    // A new, unstored figure of n elements: a move, then draws.
    static void make_figure(const char* name, int n) {
        // Clears the whole field, not just up to the terminator, so that no tail of a longer
        // earlier name reaches the file, where headers are compared byte for byte.
        std::memset(current_figure.name, 0, sizeof current_figure.name);
        std::snprintf(current_figure.name, sizeof current_figure.name, "%s", name);
        // Multiples of 0.5 and 0.25 are exact floats, and each slot differs from the others, so a
        // misplaced slot shows. For i = 0 the y is negative zero, which is why expected bytes must
        // be built with the same expression.
        for (int i = 0; i < n; ++i)
            detail_array[i] = {i == 0 ? DETAIL_MOVE : DETAIL_DRAW, 0.5f * i, -0.25f * i};
        detail_count = static_cast<int16_t>(n);
        // An offset of -1 marks the figure as not stored, which makes the next save look for a
        // place instead of writing over a record.
        figure_offset = -1;
    }

    // Returns where the save put the record. A refused save leaves the -1 set by make_figure, so
    // -1 here means that nothing was stored.
    int32_t save_new(const char* name, int n) {
        make_figure(name, n);
        save_figure();
        return figure_offset;
    }

    // The file as another reader sees it, while the editor's stream is open.
    static std::vector<uint8_t> file_bytes(const char* name = "plan.fig") {
        // The stream iterators copy every byte, blanks and line ends included. A file that cannot
        // be opened gives an empty list.
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Records start at any multiple of two bytes, so the header is copied out rather than read
    // through a cast pointer. An offset too near the end gives a header of zeros, which callers
    // see as a count of 0 and an empty name.
    static FIG_HEADER header_at(const std::vector<uint8_t>& bytes, size_t offset) {
        FIG_HEADER h{};
        if (offset + sizeof h <= bytes.size()) std::memcpy(&h, bytes.data() + offset, sizeof h);
        return h;
    }

private:
    // Each test gets a fixture object of its own and with it an empty directory, so tests can all
    // use the name plan.fig without meeting each other's files.
    const test_support::TempDir dir_{"figures_file"};
};

// ---- layout ------------------------------------------------------------------------

TEST_F(FiguresFileTest, NewFileHoldsTheExampleFiguresByteForByte) {
    // Ten elements get 11 slots, so A takes 36 + 11 * 10 = 146 bytes and B starts there. B's five
    // elements get five slots, 86 bytes, which makes 232 in all.
    open_file("plan.fig");
    EXPECT_EQ(save_new("A", 10), 0);
    EXPECT_EQ(save_new("B", 5), 146);

    Bytes expected;
    expected.header("A", 11);
    for (int i = 0; i < 10; ++i)
        expected.detail(i == 0 ? DETAIL_MOVE : DETAIL_DRAW, 0.5f * i, -0.25f * i);
    // The spare eleventh slot of A is part of the record and must be written as an empty one, not
    // left out.
    expected.detail(DETAIL_EMPTY);
    expected.header("B", 5);
    for (int i = 0; i < 5; ++i)
        expected.detail(i == 0 ? DETAIL_MOVE : DETAIL_DRAW, 0.5f * i, -0.25f * i);
    // Read through another stream while the editor's is open: the saves
    // have reached the operating system.
    const std::vector<uint8_t> bytes = file_bytes();
    ASSERT_EQ(bytes.size(), 232u);
    EXPECT_EQ(bytes, expected.data);
    // The version 321091 is 0x0004E643, stored with its lowest byte first.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)),
              (std::vector<uint8_t>{0x43, 0xE6, 0x04, 0x00}));
    EXPECT_TRUE(host->messages.empty());
}

// Small figures get no spare slots, 6 elements get one, and 84 already get the full 100. The
// allotment stops at 100 because a record with more slots could not be loaded.
TEST_F(FiguresFileTest, FigurePlacedAnewGetsItsAllotment) {
    struct Case {
        int16_t elements, slots;
    };
    const Case cases[] = {{0, 0},    {1, 1},    {5, 5},    {6, 7},    {10, 11},
                          {84, 100}, {85, 100}, {90, 100}, {100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elements);
        EXPECT_EQ(figure_allotment(c.elements), c.slots);
        // Every case has a file of its own, so the figure lands at offset 0 and the file's size is
        // the size of that one record.
        const std::string name = "n" + std::to_string(c.elements) + ".fig";
        open_file(name.c_str());
        EXPECT_EQ(save_new("F", c.elements), 0);
        const std::vector<uint8_t> bytes = file_bytes(name.c_str());
        EXPECT_EQ(bytes.size(), 36u + 10u * c.slots);
        EXPECT_EQ(header_at(bytes, 0).count, c.slots);
    }
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(FiguresFileTest, LoadedFigureThatStillFitsIsRewrittenInPlace) {
    open_file("plan.fig");
    save_new("A", 10);
    save_new("B", 5);
    ASSERT_EQ(load_figure("A"), 0);
    ASSERT_EQ(detail_count, 10);
    // Ties the loaded figure to its record. With -1 here the save would treat it as a new figure
    // and meet the live A as a duplicate.
    figure_offset = 0;
    // The eleventh element takes the one spare slot of A's record, so the save needs no new place
    // and the file keeps its 232 bytes.
    append_detail(DETAIL_DRAW, 0.125, 0.25);
    save_figure();
    EXPECT_EQ(figure_offset, 0);
    const std::vector<uint8_t> bytes = file_bytes();
    EXPECT_EQ(bytes.size(), 232u);
    EXPECT_EQ(header_at(bytes, 0).count, 11);
    EXPECT_EQ(header_at(bytes, 146).count, 5) << "the next record is untouched";
    ASSERT_EQ(load_figure("A"), 0);
    EXPECT_EQ(detail_count, 11);
    EXPECT_FLOAT_EQ(detail_array[10].y, 0.25f);
}

// A has 5 slots and no spare, so a sixth element does not fit. The new record goes behind both old
// ones, at 2 * 86 = 172, with 7 slots for its 6 elements, and the old record stays in the chain
// marked as superseded.
TEST_F(FiguresFileTest, OutgrownFigureSupersedesItsRecordAndMovesToTheEnd) {
    open_file("plan.fig");
    save_new("A", 5);
    save_new("B", 5);
    figure_offset = load_figure("A");
    ASSERT_EQ(figure_offset, 0);
    append_detail(DETAIL_DRAW, 1.0, 1.0);
    save_figure();
    EXPECT_EQ(figure_offset, 172);
    const std::vector<uint8_t> bytes = file_bytes();
    // The mark is the byte after the four of the version and the two of the count.
    EXPECT_EQ(bytes[6], 1) << "old header marked superseded";
    EXPECT_EQ(bytes.size(), 172u + 36u + 10u * 7u);
    EXPECT_EQ(header_at(bytes, 172).count, 7);
    EXPECT_EQ(load_figure("A"), 172);
    EXPECT_EQ(detail_count, 6);
}

// The free records start at 0 and at 36 + 110 = 146, and LIVE at 146 + 86 = 232. Four elements
// would fit the second more closely, but the search takes the first one with room.
TEST_F(FiguresFileTest, SupersededRecordsAreReusedFirstFitAndWhole) {
    // Free records of 11 and 5 slots, then a live one.
    open_with(
        "plan.fig",
        Bytes().figure("OLD1", draws(11), 1).figure("OLD2", draws(5), 1).figure("LIVE", draws(5)));
    const size_t size = file_bytes().size();

    EXPECT_EQ(save_new("SMALL", 4), 0) << "the first free record that fits, not the best";
    // The count must stay 11 although only four slots are used: the walk finds the next record
    // from the count, and a smaller one would send it into the middle of the old slots.
    EXPECT_EQ(header_at(file_bytes(), 0).count, 11) << "reused whole, not split";
    EXPECT_EQ(save_new("FIVE", 5), 146);
    EXPECT_EQ(save_new("MORE", 6), static_cast<int32_t>(size)) << "no free record left";
    EXPECT_EQ(header_at(file_bytes(), size).count, 7);

    // Every record still starts where the one before it ends.
    EXPECT_EQ(load_figure("LIVE"), 232);
    EXPECT_EQ(load_figure("MORE"), static_cast<int32_t>(size));
    EXPECT_EQ(load_figure("SMALL"), 0);
    EXPECT_EQ(detail_count, 4) << "slots beyond the figure are empty";
    EXPECT_TRUE(host->messages.empty());
}

// A takes 36 + 30 = 66 bytes, and the empty figure adds only its header of 36, ending at 102. Such
// a record has no room to grow, so the first element added moves the figure to 102 and frees the
// header at 66.
TEST_F(FiguresFileTest, EmptyFigureIsABareHeaderOrTakesAnyFreeRecord) {
    open_file("plan.fig");
    save_new("A", 3);
    EXPECT_EQ(save_new("EMPTY", 0), 66);
    EXPECT_EQ(file_bytes().size(), 102u);
    EXPECT_EQ(header_at(file_bytes(), 66).count, 0);

    // The empty figure outgrows its bare header, which becomes free.
    ASSERT_EQ(load_figure("EMPTY"), 66);
    figure_offset = 66;
    append_detail(DETAIL_MOVE, 0.0, 0.0);
    save_figure();
    EXPECT_EQ(figure_offset, 102);
    EXPECT_EQ(save_new("NOTHING", 0), 66) << "a free record of 0 slots fits an empty figure";
    EXPECT_EQ(header_at(file_bytes(), 66).deleted, 0);
    EXPECT_STREQ(header_at(file_bytes(), 66).name, "NOTHING");
}

// The slot count in a file can be larger than detail_array, which holds 100. Both halves use a
// record of 150 slots, 36 + 1500 = 1536 bytes: one free, which must be passed over, and one live,
// which must be rewritten at its full length.
TEST_F(FiguresFileTest, CountAboveTheArrayNeverMovesPastIt) {
    // A free record of 150 slots is not taken: it could not be loaded again.
    open_with("plan.fig", Bytes().figure("HUGE", draws(150), 1));
    EXPECT_EQ(save_new("A", 5), 1536);
    close_figures_file();

    // A stored place of 150 slots is filled from the whole array, then with
    // empty slots; nothing past detail_array is read.
    open_with("huge.fig", Bytes().figure("HUGE", draws(150)));
    make_figure("HUGE", 3);
    // Points the figure at the oversized record, so the save must fill 150 slots from an array of
    // 100.
    figure_offset = 0;
    save_figure();
    const std::vector<uint8_t> bytes = file_bytes("huge.fig");
    ASSERT_EQ(bytes.size(), 1536u);
    FIG_DETAIL slot{};
    // Slot 2 is the last of the three elements and shows that the figure itself was written before
    // the filling.
    std::memcpy(&slot, bytes.data() + 36 + 10 * 2, sizeof slot);
    EXPECT_EQ(slot.type, DETAIL_DRAW);
    // Slots 100 to 149 have no counterpart in the array, so they must come out empty.
    for (int i = 100; i < 150; ++i) {
        std::memcpy(&slot, bytes.data() + 36 + 10 * i, sizeof slot);
        EXPECT_EQ(slot.type, DETAIL_EMPTY) << i;
    }
    EXPECT_TRUE(host->messages.empty());
}

// ---- names ---------------------------------------------------------------------------

// The duplicate check follows the load's rule: a second live figure whose
// name differs only in case would never be loaded.
TEST_F(FiguresFileTest, LoadAndTheDuplicateCheckBothIgnoreCase) {
    open_with("plan.fig", Bytes().figure("plan", {DETAIL_MOVE, DETAIL_DRAW}));
    EXPECT_EQ(load_figure("PLAN"), 0);
    EXPECT_STREQ(current_figure.name, "plan");

    answer_errors(2);
    const size_t size = file_bytes().size();
    EXPECT_EQ(save_new("PLAN", 4), -1) << "a live 'plan' is a duplicate of PLAN";
    EXPECT_EQ(host->messages,
              (Messages{"Duplicate figure name.  Please remove or save as another figure.",
                        "I/O error on file plan.fig"}));
    EXPECT_EQ(file_bytes().size(), size);
}

TEST_F(FiguresFileTest, SupersededNamesAreNeitherListedFoundNorDuplicates) {
    open_with("plan.fig", Bytes()
                              .figure("GONE", draws(2), 1)
                              .figure("ONE", draws(2))
                              .figure("TWO", draws(1))
                              .figure("THREE", draws(1))
                              .figure("FOUR", draws(1))
                              .figure("FIVE", draws(1)));
    EXPECT_EQ(list_figures(), 0);
    EXPECT_EQ(test_support::listed_names(1),
              (std::vector<std::string>{"ONE", "TWO", "THREE", "FOUR"}));
    EXPECT_EQ(test_support::listed_names(2), (std::vector<std::string>{"FIVE"}));
    EXPECT_EQ(twindows[10].hidden, 1);
    EXPECT_EQ(load_figure("GONE"), -2);
    EXPECT_GE(save_new("GONE", 2), 0);
    EXPECT_TRUE(host->messages.empty());
}

// The figure's length is the position after the last slot with a positive type, not the number of
// such slots. So {1, -1, 2} has length 3 with its gap kept, and {0, 3, 0} has length 2.
TEST_F(FiguresFileTest, ElementsInUseEndAtTheLastPositiveSlot) {
    struct Case {
        std::vector<int16_t> slots;
        int16_t count;
    };
    const Case cases[] = {
        {{1, 2, -1, -1}, 2}, {{1, -1, 2}, 3}, {{-1, 0}, 0}, {{0, 3, 0}, 2}, {{}, 0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.slots));
        const std::string name = "slots" + std::to_string(n++) + ".fig";
        open_with(name.c_str(), Bytes().figure("F", c.slots));
        // Leaves something in the last slot of the array, beyond what any case loads, to prove
        // that a load clears the types of all slots and not only of those it reads.
        detail_array[MAX_DETAILS - 1].type = DETAIL_DRAW;
        EXPECT_EQ(load_figure("F"), 0);
        EXPECT_EQ(detail_count, c.count);
        for (size_t i = 0; i < c.slots.size(); ++i) EXPECT_EQ(detail_array[i].type, c.slots[i]);
        EXPECT_EQ(detail_array[MAX_DETAILS - 1].type, DETAIL_EMPTY) << "all types emptied first";
    }
}

// A list longer than the window comes a page at a time: the last row says
// more follow and waits; a key or a left click shows the next page on a
// cleared window, Escape or the right button ends the list.
TEST_F(FiguresFileTest, LongListComesAPageAtATime) {
    Bytes many;
    for (int i = 0; i < 250; ++i) many.header(("F" + std::to_string(i)).c_str(), 0);
    const std::string more = "More follow: a key or click shows them, Escape or right button ends.";
    using dev::Step;
    struct Case {
        const char* label;
        // The input at the page breaks, in order, each after the polls in
        // which a wait drops what came before it.
        std::vector<Step> answers;
        int last_page;  // the page left on the screen
    };
    const Case cases[] = {
        {"Escape ends", {Step::idle(6), Step::key(27)}, 0},
        {"right button ends", {Step::idle(6), Step::press(2), Step::release(2)}, 0},
        {"a key, then Escape", {Step::idle(6), Step::key(' '), Step::idle(6), Step::key(27)}, 1},
        {"clicks to the end",
         {Step::idle(6), Step::press(), Step::release(), Step::idle(6), Step::press(),
          Step::release()},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open_with("many.fig", many);
        for (const Step& step : c.answers) host->add(step);
        EXPECT_EQ(list_figures(), 0);
        EXPECT_EQ(twindows[10].hidden, 1);
        const TWINDOW& w = twindows[10];
        const int rows = w.bottom - w.top + 1;
        const int per_page = (rows - 1) * 4;
        ASSERT_LT(2 * per_page, 250);
        const int first = c.last_page * per_page;
        EXPECT_EQ(test_support::listed_names(1).front(), "F" + std::to_string(first));
        const std::vector<std::string> last_row = test_support::listed_names(rows - 1);
        if (c.last_page < 2) {
            EXPECT_EQ(last_row.back(), "F" + std::to_string(first + per_page - 1));
            const std::string bottom = test_support::screen_text(
                w.top + rows - 1, w.left, static_cast<int>(more.size()), w.text_color);
            EXPECT_EQ(bottom, more);
        } else {
            EXPECT_TRUE(last_row.empty()) << "the last page is cleared below its names";
            EXPECT_EQ(test_support::listed_names((250 - first - 1) / 4 + 1).back(), "F249");
        }
        close_figures_file();
    }
}

// A list that fits the window, its last row included, is shown whole
// without a page break; one name more and the last row says more follow.
TEST_F(FiguresFileTest, AListThatFitsTheWindowHasNoPageBreak) {
    const std::string more = "More follow: a key or click shows them, Escape or right button ends.";
    struct Case {
        int names;
        bool breaks;
    };
    for (const Case& c : {Case{100, false}, Case{101, false}, Case{104, false}, Case{105, true}}) {
        SCOPED_TRACE(c.names);
        Bytes bytes;
        for (int i = 0; i < c.names; ++i) bytes.header(("F" + std::to_string(i)).c_str(), 0);
        open_with("fits.fig", bytes);
        if (c.breaks) host->add({dev::Step::idle(6), dev::Step::key(27)});
        EXPECT_EQ(list_figures(), 0);
        EXPECT_EQ(host->steps_left(), 0u);
        const TWINDOW& w = twindows[10];
        const int rows = w.bottom - w.top + 1;
        ASSERT_EQ(rows * 4, 104) << "the window of 640 x 480 holds 26 rows of four names";
        std::vector<std::string> all;
        const int name_rows = c.breaks ? rows - 1 : rows;
        for (int row = 1; row <= name_rows; ++row)
            for (const std::string& name : test_support::listed_names(row)) all.push_back(name);
        const std::string bottom = test_support::screen_text(
            w.top + rows - 1, w.left, static_cast<int>(more.size()), w.text_color);
        EXPECT_EQ(bottom == more, c.breaks);
        const int shown = c.breaks ? 100 : c.names;
        ASSERT_EQ(all.size(), static_cast<size_t>(shown)) << "every name, or the first page's";
        for (int i = 0; i < shown; ++i)
            EXPECT_EQ(all[static_cast<size_t>(i)], "F" + std::to_string(i));
        close_figures_file();
    }
}

TEST_F(FiguresFileTest, EmptyFileListsNothingAndFindsNothing) {
    open_file("plan.fig");
    EXPECT_EQ(list_figures(), 0);
    EXPECT_TRUE(test_support::listed_names(1).empty());
    EXPECT_EQ(load_figure("A"), -2);
    int16_t capacity = 10;
    EXPECT_EQ(find_figure_space(&capacity), 0);
    EXPECT_EQ(capacity, 11);
    EXPECT_TRUE(host->messages.empty());
}

// A record that now holds another name: the save is refused once with the
// sanity check, and the next one places the figure anew.
TEST_F(FiguresFileTest, SaveRefusesARecordStoredUnderAnotherName) {
    open_file("plan.fig");
    save_new("GOOD", 5);
    const std::vector<uint8_t> before = file_bytes();
    answer_errors(1);
    make_figure("OTHER", 2);
    figure_offset = 0;
    save_figure();
    EXPECT_EQ(host->messages, Messages{"Sanity check: mismatched names OTHER & GOOD"});
    EXPECT_EQ(file_bytes(), before);
    EXPECT_EQ(figure_offset, -1);

    host->messages.clear();
    save_figure();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_GT(figure_offset, 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), file_bytes().begin()))
        << "GOOD stays as it was";
}

// ---- corrupt files ---------------------------------------------------------------------

// A good figure, then what each case puts behind it.
Bytes good_then(const Bytes& rest) {
    // GOOD has five slots, so it fills bytes 0 to 85 and whatever is appended starts at offset 86,
    // the offset seen in the expected messages.
    Bytes b =
        Bytes().figure("GOOD", {DETAIL_MOVE, DETAIL_DRAW, DETAIL_DRAW, DETAIL_DRAW, DETAIL_DRAW});
    b.data.insert(b.data.end(), rest.data.begin(), rest.data.end());
    return b;
}

Bytes torn_header() {
    Bytes b = Bytes().header("TORN", 5);
    // Keeps 20 of the header's 36 bytes, enough for a version and a count but not for a whole
    // header.
    b.data.resize(20);
    return b;
}

Bytes torn_details() {
    // The header promises five slots and only two follow, so the file ends 30 bytes before the
    // record should.
    Bytes b = Bytes().header("TORN", 5);
    return b.detail(DETAIL_MOVE).detail(DETAIL_DRAW);
}

// Each case is listed, loaded from and saved into, in that order. The results differ: a listing
// gives 0 or -1, a load gives an offset, -1 for a failure that is reported or -2 for a name not
// found.
struct CorruptCase {
    const char* label;
    Bytes bytes;
    int16_t list_result;
    Messages list_messages;
    const char* load_name;
    int32_t load_result;
    Messages load_messages;
    int32_t save_offset;  // where a new figure lands; -1: refused
    Messages save_messages;
};

// Damage that hides where the next record starts, a negative count or a wrong version, refuses the
// save. Otherwise the new record goes where the walk ends: after all 101 slots at 86 + 36 + 1010,
// over the torn header at 86, or at 86 + 86 = 172, the end the torn record's count claims, even
// though the file stops at 142.
const std::vector<CorruptCase>& corrupt_cases() {
    static const std::vector<CorruptCase> cases = {
        {"negative count",
         good_then(Bytes().header("BAD", -1)),
         -1,
         {"Figures File error:  bad record count -1 at offset 86: file bad.fig"},
         "MISSING",
         -1,
         {"Figures File error:  bad record count -1 at offset 86: file bad.fig"},
         -1,
         {"Figures File error:  bad record count -1 at offset 86: file bad.fig",
          "I/O error on file bad.fig"}},
        {"count that walks backwards",
         good_then(Bytes().header("BAD", -32768)),
         -1,
         {"Figures File error:  bad record count -32768 at offset 86: file bad.fig"},
         "BAD",
         -1,
         {"Figures File error:  bad record count -32768 at offset 86: file bad.fig"},
         -1,
         {"Figures File error:  bad record count -32768 at offset 86: file bad.fig",
          "I/O error on file bad.fig"}},
        {"count above 100",
         good_then(Bytes().figure("BIG", draws(101))),
         0,
         {},
         "BIG",
         -1,
         {"Figure BIG has 101 details, more than 100: not loaded."},
         86 + 36 + 1010,
         {}},
        {"truncated header", good_then(torn_header()), 0, {}, "TORN", -2, {}, 86, {}},
        {"truncated details",
         good_then(torn_details()),
         0,
         {},
         "TORN",
         -1,
         {"Figure TORN is cut short: 2 of its 5 details could be read. Not loaded."},
         86 + 86,
         {}},
        {"wrong version at the start",
         Bytes().header("GOOD", 0, 0, 1234),
         -1,
         {"Figures File version error:  version should be 321091 but is 1234 at offset 0"},
         "GOOD",
         -1,
         {"Figures File version error:  version should be 321091 but is 1234: file bad.fig"},
         -1,
         {"Figures File version error:  version should be 321091 but is 1234: file bad.fig",
          "I/O error on file bad.fig"}},
        {"wrong version in the middle",
         good_then(Bytes().header("X", 0, 1, 7)),
         -1,
         {"Figures File version error:  version should be 321091 but is 7 at offset 86"},
         "MISSING",
         -1,
         {"Figures File version error:  version should be 321091 but is 7: file bad.fig"},
         -1,
         {"Figures File version error:  version should be 321091 but is 7: file bad.fig",
          "I/O error on file bad.fig"}},
    };
    return cases;
}

TEST_F(FiguresFileTest, CorruptFilesAreReportedAndLeftIntact) {
    for (const CorruptCase& c : corrupt_cases()) {
        SCOPED_TRACE(c.label);
        open_with("bad.fig", c.bytes);
        // Enough for the worst case: one message from the listing, one from the load and two from
        // the refused save.
        answer_errors(4);

        host->messages.clear();
        EXPECT_EQ(list_figures(), c.list_result);
        EXPECT_EQ(host->messages, c.list_messages);

        host->messages.clear();
        // A name that no file holds, so that a load which fails after starting to fill in the
        // header would show.
        std::strcpy(current_figure.name, "KEEP");
        EXPECT_EQ(load_figure(c.load_name), c.load_result);
        EXPECT_EQ(host->messages, c.load_messages);
        EXPECT_GE(detail_count, 0);
        EXPECT_LE(detail_count, MAX_DETAILS);
        if (c.load_result == -1 && !c.load_messages.empty()) {
            EXPECT_STREQ(current_figure.name, "KEEP");
        }

        host->messages.clear();
        EXPECT_EQ(save_new("NEW", 3), c.save_offset);
        EXPECT_EQ(host->messages, c.save_messages);

        const std::vector<uint8_t> bytes = file_bytes("bad.fig");
        ASSERT_GE(bytes.size(), 36u);
        // A refused save must not change a single byte, as the file may still be rescued from what
        // it holds.
        if (c.save_offset < 0) {
            EXPECT_EQ(bytes, c.bytes.data);
        }
        // 0x43 is the lowest byte of the right version. The case that starts with version 1234 has
        // 0xD2 there and no good figure to look for.
        if (c.bytes.data[0] == 0x43) {  // a good figure leads: still there, whole
            host->messages.clear();
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 86),
                      std::vector<uint8_t>(c.bytes.data.begin(), c.bytes.data.begin() + 86));
            if (c.save_offset >= 0) {
                EXPECT_EQ(load_figure("GOOD"), 0);
                EXPECT_EQ(detail_count, 5);
                // Loading walks past the damaged record, so the new figure is found only if it was
                // put exactly where the walk arrives.
                EXPECT_EQ(load_figure("NEW"), c.save_offset) << "the new figure is on the chain";
            }
        }
        close_figures_file();
    }
}

// A load that cannot read the whole figure leaves the one in memory as it
// was, to the byte, and says why.
TEST_F(FiguresFileTest, FailedLoadLeavesTheFigureAsItWas) {
    // A count of 100 is within the limit, so the load is refused only because the file ends after
    // 40 of the slots, when many have already been read.
    Bytes count_past_the_end = Bytes().header("LONG", 100);
    for (int i = 0; i < 40; ++i) count_past_the_end.detail(DETAIL_DRAW, 1.0f, 1.0f);
    struct Case {
        const char* label;
        Bytes bytes;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"torn details", good_then(torn_details()), "TORN",
         "Figure TORN is cut short: 2 of its 5 details could be read. Not loaded."},
        {"count past the end", good_then(count_past_the_end), "LONG",
         "Figure LONG is cut short: 40 of its 100 details could be read. Not loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open_with("bad.fig", c.bytes);
        make_figure("MINE", 7);
        // Slot 20 is beyond the seven elements in use. A load that read straight into detail_array
        // would overwrite it even if it then restored the count.
        detail_array[20] = {DETAIL_DRAW, 3.0f, 4.0f};  // past the figure: kept too
        current_figure.origin_x = 0.25f;
        // Copies all the slots, used or not, because the comparison below covers the whole array.
        std::vector<FIG_DETAIL> details_before(detail_array, detail_array + MAX_DETAILS);
        const FIG_HEADER header_before = current_figure;
        host->messages.clear();
        answer_errors(1);
        EXPECT_EQ(load_figure(c.name), -1);
        EXPECT_EQ(host->messages, Messages{c.message});
        EXPECT_EQ(detail_count, 7);
        EXPECT_EQ(std::memcmp(&current_figure, &header_before, sizeof header_before), 0);
        EXPECT_EQ(std::memcmp(detail_array, details_before.data(), sizeof detail_array), 0);
        close_figures_file();
    }
}

TEST_F(FiguresFileTest, LongFileNameFitsTheLoadVersionMessage) {
    const std::string name = "a-name-of-23-chars.fig";
    // The lowest 32-bit number has the longest text a version can have, 11 characters. It is
    // written as a subtraction because 2147483648 does not fit an int before the minus sign is
    // applied.
    open_with(name.c_str(), Bytes().header("X", 0, 0, -2147483647 - 1));
    answer_errors(1);
    EXPECT_EQ(load_figure("X"), -1);
    EXPECT_EQ(
        host->messages,
        Messages{"Figures File version error:  version should be 321091 but is -2147483648: file " +
                 name});
}

// ---- streams that fail ---------------------------------------------------------------

TEST_F(FiguresFileTest, FailedOpenLeavesNoFileForTheOperations) {
    fs::create_directory("dir.fig");
    // An ordinary file used as if it were a folder in one of the paths, so that creating a file
    // below it must fail.
    std::ofstream("plain.fig") << "x";
    struct Case {
        const char* name;
        int16_t create;
        Messages messages;
    };
    const Case cases[] = {
        {"missing.fig", 0, {}},
        {"dir.fig", 0, {"File dir.fig is a folder, not a figures file."}},
        {"dir.fig", 1, {"File dir.fig is a folder, not a figures file."}},
        {"plain.fig/x.fig", 1, {"Creation error on \"plain.fig/x.fig\""}},
        {"nodir/x.fig", 1, {"Creation error on \"nodir/x.fig\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " create " + std::to_string(c.create));
        // Opens a good file first, so that the failed open has a previous stream to close. If that
        // stayed open, later saves would go to a file the user had left.
        open_file("plan.fig");
        host->messages.clear();
        answer_errors(2);
        std::snprintf(figures_file_name, sizeof figures_file_name, "%s", c.name);
        EXPECT_EQ(open_figures_file(c.create), 2);
        EXPECT_EQ(host->messages, c.messages);
        EXPECT_EQ(figures_file, nullptr) << "the previous file is closed";
        EXPECT_STREQ(figures_file_name, "") << "so that the commands ask again";

        host->messages.clear();
        // The listing and the load fail without a message of their own; the single message
        // expected below comes from the save.
        EXPECT_EQ(list_figures(), -1);
        EXPECT_EQ(load_figure("A"), -1);
        make_figure("A", 2);
        save_figure();
        // Read back from the screen, where the trailing blank does not show.
        EXPECT_EQ(host->messages, Messages{"I/O error on file"});
    }
    // Opening without the create argument must not leave an empty file behind.
    EXPECT_FALSE(fs::exists("missing.fig"));
}

// A device is not a figures file: it is refused when it is opened, so that
// no save into it can be reported as done.
TEST_F(FiguresFileTest, ADeviceIsRefusedAndNothingIsSavedIntoIt) {
    // Writes to /dev/full fail for lack of space, while /dev/null accepts them and drops the data.
    // The second is the worse case, since a save there would seem to succeed.
    for (const char* device : {"/dev/full", "/dev/null"}) {
        SCOPED_TRACE(device);
        host->messages.clear();
        answer_errors(2);
        std::snprintf(figures_file_name, sizeof figures_file_name, "%s", device);
        EXPECT_EQ(open_figures_file(1), 2);
        EXPECT_EQ(figures_file, nullptr);
        EXPECT_EQ(save_new("A", 2), -1);
        EXPECT_EQ(host->messages,
                  (Messages{"File " + std::string(device) + " is a device, not a figures file.",
                            "I/O error on file"}));
        EXPECT_STREQ(figures_file_name, "");
    }
}

// The file may not grow: every write past its end fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error code
        // that the save can report.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the old handler returns, so no write in between can raise the
        // signal with its default action.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

TEST_F(FiguresFileTest, FailedFlushIsAnIOErrorAndKeepsWhatWasSaved) {
    open_file("plan.fig");
    save_new("GOOD", 5);
    const std::vector<uint8_t> before = file_bytes();
    {
        // The limit equals the file's present size, so GOOD can still be read and any write that
        // would make the file grow fails. The inner block ends the limit before the second save.
        FileSizeLimit limit(before.size());
        answer_errors(1);
        save_new("NEW", 3);
        EXPECT_EQ(host->messages, Messages{"I/O error on file plan.fig"});
    }
    EXPECT_EQ(file_bytes(), before);

    // Once the file can grow again, saving again stores the figure.
    host->messages.clear();
    // The figure is still in memory after the failure, so the same call is enough. It lands at 86,
    // right behind GOOD, as if the first attempt had not been made.
    save_figure();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(load_figure("GOOD"), 0);
    EXPECT_EQ(detail_count, 5);
    EXPECT_EQ(load_figure("NEW"), 86);
    EXPECT_EQ(detail_count, 3);
}

// ---- no saved figure lost ----------------------------------------------------------------

namespace {

// A, 5 elements in 5 slots at 0; B, 5 at 86; then what the case puts behind.
Bytes two_figures_then(const Bytes& rest = Bytes()) {
    const std::vector<int16_t> five{DETAIL_MOVE, DETAIL_DRAW, DETAIL_DRAW, DETAIL_DRAW,
                                    DETAIL_DRAW};
    Bytes b = Bytes().figure("A", five).figure("B", five);
    b.data.insert(b.data.end(), rest.data.begin(), rest.data.end());
    return b;
}

}  // namespace

// A figure that outgrows its record is written anew while the old copy
// stays live; whichever step fails, the file still holds a whole copy
// (old or new) that a load finds, and saving again once the fault is gone
// stores the grown figure.
TEST_F(FiguresFileTest, OutgrownFigureKeepsAWholeCopyWhereverTheSaveFails) {
    struct Case {
        const char* label;
        Bytes bytes;
        int64_t failing_byte;  // -1: none
        Messages messages;
        int32_t offset_after;  // figure_offset after the failed save
    };
    const Case cases[] = {
        {"no room: a wrong version further on",
         two_figures_then(Bytes().header("X", 0, 1, 7)),
         -1,
         {"Figures File version error:  version should be 321091 but is 7: file plan.fig",
          "I/O error on file plan.fig"},
         0},
        {"no room: a damaged count further on",
         two_figures_then(Bytes().header("X", -5)),
         -1,
         {"Figures File error:  bad record count -5 at offset 172: file plan.fig",
          "I/O error on file plan.fig"},
         0},
        {"the new copy's write fails",
         two_figures_then(),
         172 + 36 + 20,
         {"I/O error on file plan.fig"},
         0},
        {"the new copy's header write fails",
         two_figures_then(),
         172,
         {"I/O error on file plan.fig"},
         0},
        {"marking the old copy fails", two_figures_then(), 6, {"I/O error on file plan.fig"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open_with("plan.fig", c.bytes);
        close_figures_file();
        // Writes fail wherever they would touch the chosen byte, as a failing
        // disk would there; everything else reaches the file.
        test_support::FaultStream fault("plan.fig");
        figures_file = fault.stream();
        ASSERT_NE(figures_file, nullptr);
        ASSERT_EQ(load_figure("A"), 0);
        figure_offset = 0;
        append_detail(DETAIL_DRAW, 0.75, 0.75);
        if (c.failing_byte >= 0) fault.faults = {{Fault::Kind::WritesOver, c.failing_byte}};
        host->messages.clear();
        answer_errors(static_cast<int>(c.messages.size()));
        save_figure();
        EXPECT_EQ(host->messages, c.messages);
        EXPECT_EQ(figure_offset, c.offset_after);

        // What another reader finds: the old copy, whole and live.
        const std::vector<uint8_t> bytes = file_bytes();
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 172),
                  std::vector<uint8_t>(c.bytes.data.begin(), c.bytes.data.begin() + 172));
        if (bytes.size() >= 172 + 36 && c.bytes.data.size() == 172) {
            EXPECT_NE(header_at(bytes, 172).deleted, 0) << "no live copy but the old one";
        }

        // The fault mended, the same save goes through.
        if (c.failing_byte >= 0) {
            fault.faults.clear();
            host->messages.clear();
            save_figure();
            EXPECT_TRUE(host->messages.empty());
            EXPECT_EQ(figure_offset, 172);
            const std::vector<uint8_t> after = file_bytes();
            EXPECT_EQ(after[6], 1) << "the old copy superseded";
            EXPECT_EQ(header_at(after, 172).deleted, 0);
            EXPECT_EQ(load_figure("A"), 172);
            EXPECT_EQ(detail_count, 6);
        }
        close_figures_file();
    }
}

// The process is killed at random moments while it grows a figure and saves
// after each element: afterwards the file always holds a whole live copy of
// the figure, and the figure before it is untouched.
TEST_F(FiguresFileTest, KilledSavesNeverLoseTheFigure) {
    // A fixed seed repeats the same delays in each run, though where the kill strikes still
    // depends on scheduling.
    std::mt19937 random(9);
    int lost = 0;
    for (int round = 0; round < 200; ++round) {
        // GROW starts with a single slot, so it outgrows its record again and again, and the kill
        // often falls into a move rather than a rewrite in place.
        open_with("kill.fig", Bytes().figure("OTHER", draws(3)).figure("GROW", {DETAIL_MOVE}));
        // Closed before the fork so that parent and child do not share one open file and its
        // position. The child opens its own stream.
        close_figures_file();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::snprintf(figures_file_name, sizeof figures_file_name, "kill.fig");
            figures_file = std::fopen(figures_file_name, "r+b");
            figure_offset = load_figure("GROW");
            // Stops on a failed load, whose offset is negative, and one element short of the full
            // array.
            while (figure_offset >= 0 && detail_count < MAX_DETAILS - 1) {
                append_detail(DETAIL_DRAW, 0.01 * detail_count, 0.0);
                save_figure();
            }
            // Leaves without running the test framework's or the fixture's cleanup, which belongs
            // to the parent.
            _exit(0);
        }
        // Waits up to 4 milliseconds, so some children die before their first save and others in
        // the midst of many.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        // SIGKILL cannot be caught, so the child gets no chance to finish or flush anything. A
        // child that has already ended stays as a zombie until waitpid, so the signal cannot reach
        // another process.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        // As every reader does first: a save cut short is undone.
        ASSERT_NE(figfile::settle_interrupted_change("kill.fig"), figfile::Pending::CannotUndo);
        figfile::File file(std::fopen("kill.fig", "rb"));
        ASSERT_NE(file, nullptr);
        const figfile::Search other =
            figfile::find_figure(file.get(), "OTHER", figfile::Case::Exact);
        EXPECT_EQ(other.offset, 0);
        const figfile::Search grow = figfile::find_figure(file.get(), "GROW", figfile::Case::Exact);
        std::array<FIG_DETAIL, MAX_DETAILS> slots{};
        // A figure counts as lost when no live record bears its name or when fewer slots can be
        // read than its header promises.
        if (grow.outcome != Outcome::Found ||
            figfile::read_details(file.get(), grow.offset, grow.header, slots) != grow.header.count)
            ++lost;
    }
    EXPECT_EQ(lost, 0) << "of 200 killed saves";
}

// Slots past the figure's elements are written empty, whatever detail_array
// still holds there (the corners of a cancelled arc), both in a new place
// and in a stored one.
TEST_F(FiguresFileTest, SpareSlotsAreWrittenEmpty) {
    const FIG_DETAIL empty{DETAIL_EMPTY, 0.0f, 0.0f};
    struct Case {
        const char* label;
        bool stored;  // saved in place over a record of 11 slots
    };
    for (const Case c : {Case{"new place", false}, Case{"in place", true}}) {
        SCOPED_TRACE(c.label);
        open_file("spare.fig");
        // Ten elements give a record of 11 slots, all but one holding real elements. The figure of
        // seven saved over it must clear slots 7 to 10.
        if (c.stored) save_new("ARC", 10);
        make_figure("ARC", 7);
        // What a cancelled arc leaves behind: two slots with positive types past the figure's
        // count. Written out, they would make the loaded figure 9 elements long instead of 7.
        detail_array[7] = {DETAIL_ARC_CORNER1, 0.3f, 0.3f};
        detail_array[8] = {DETAIL_ARC_CORNER2, 0.4f, 0.2f};
        figure_offset = c.stored ? 0 : -1;
        save_figure();
        ASSERT_EQ(figure_offset, 0);
        const std::vector<uint8_t> bytes = file_bytes("spare.fig");
        const int16_t slots = header_at(bytes, 0).count;
        // Seven elements placed anew get 8 slots, while the stored record keeps its 11.
        EXPECT_EQ(slots, c.stored ? 11 : 8);
        for (int i = 7; i < slots; ++i) {
            SCOPED_TRACE(i);
            // The coordinates must be zero too, not just the type, so the corners' values do not
            // reach the file.
            EXPECT_EQ(std::memcmp(bytes.data() + 36 + 10 * i, &empty, sizeof empty), 0);
        }
        EXPECT_EQ(load_figure("ARC"), 0);
        EXPECT_EQ(detail_count, 7);
        close_figures_file();
        // The next case must start without a file, or its figure would not be placed anew at
        // offset 0.
        fs::remove("spare.fig");
    }
}

// Before a save writes into the figure's stored record, the record is read
// afresh from the file: when another program has changed or removed it,
// nothing is written there, and the next save places the figure anew.
TEST_F(FiguresFileTest, SaveInPlaceChecksTheRecordIsStillTheFigures) {
    struct Case {
        const char* label;
        std::function<void()> change;
        const char* message;
    };
    // Opening for both reading and writing keeps the file's contents; for writing alone the stream
    // would cut it to nothing first.
    const auto poke = [](size_t offset, uint8_t byte) {
        std::fstream out("plan.fig", std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(offset));
        out.put(static_cast<char>(byte));
    };
    // B's record starts at 86. The changes cut the file inside its header, set its superseded mark
    // at 86 + 6, or turn the lowest byte of its version from 0x43 to 0x44, which makes 321092.
    const Case cases[] = {
        {"truncated", [] { fs::resize_file("plan.fig", 0); },
         "File plan.fig was changed by another program: figure not saved."},
        {"cut within the record", [] { fs::resize_file("plan.fig", 86 + 20); },
         "File plan.fig was changed by another program: figure not saved."},
        {"superseded", [&] { poke(86 + 6, 1); },
         "File plan.fig was changed by another program: figure not saved."},
        {"another version", [&] { poke(86, 0x44); },
         "File plan.fig was changed by another program: figure not saved."},
        {"deleted", [] { fs::remove("plan.fig"); },
         "File plan.fig was deleted by another program: figure not saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove("plan.fig");
        open_file("plan.fig");
        save_new("A", 5);
        save_new("B", 5);
        // The stream's buffer holds the file as it was.
        ASSERT_EQ(list_figures(), 0);
        ASSERT_EQ(load_figure("B"), 86);
        figure_offset = 86;
        c.change();
        const bool exists = fs::exists("plan.fig");
        // Taken after the change, so the comparison shows that the save added nothing to what the
        // other program did.
        const std::vector<uint8_t> before = exists ? file_bytes() : std::vector<uint8_t>{};
        host->messages.clear();
        answer_errors(1);
        save_figure();
        EXPECT_EQ(host->messages, Messages{c.message});
        if (exists) {
            EXPECT_EQ(file_bytes(), before);
        }
        close_figures_file();
    }

    // Saving again after the report places the figure in the file as it is.
    fs::remove("plan.fig");
    open_file("plan.fig");
    save_new("B", 5);
    fs::resize_file("plan.fig", 0);
    answer_errors(1);
    // This save is refused with a message, and it also gives up the stored place. The next call
    // therefore puts the figure at the end of the now empty file, offset 0, in 86 bytes.
    save_figure();
    host->messages.clear();
    save_figure();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(figure_offset, 0);
    EXPECT_EQ(file_bytes().size(), 86u);
}

// A file that may be read but not written opens for reading: list, load
// and display work, and a save says why it writes nothing. Run as a user
// without privileges, to whom the file's mode applies.
TEST_F(FiguresFileTest, ReadOnlyFileOpensForReadingAndRefusesSaves) {
    open_with("plan.fig",
              Bytes().figure("ONE", draws(2)).figure("TWO", {DETAIL_MOVE, DETAIL_DRAW}));
    close_figures_file();
    const std::vector<uint8_t> before = file_bytes();
    fs::permissions(".", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions("plan.fig", fs::perms::owner_read | fs::perms::others_read);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        std::snprintf(figures_file_name, sizeof figures_file_name, "plan.fig");
        EXPECT_EQ(open_figures_file(1), 0);
        EXPECT_TRUE(figfile::read_only(figures_file));
        EXPECT_EQ(list_figures(), 0);
        EXPECT_EQ(test_support::listed_names(1), (std::vector<std::string>{"ONE", "TWO"}));
        EXPECT_EQ(load_figure("TWO"), 56);
        EXPECT_EQ(detail_count, 2);
        figure_offset = 56;
        append_detail(DETAIL_DRAW, 0.5, 0.5);
        answer_errors(1);
        save_figure();
        EXPECT_EQ(host->messages, Messages{"File plan.fig is read-only: figure not saved."});
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's failures above";
    EXPECT_EQ(file_bytes(), before);
}

}  // namespace
