// figtool compact, remove and rename change the figures file as the editor
// reads it; list agrees with the editor's list; bad usage is one line and
// status 2.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figfile.h"
#include "figtool_support.h"

namespace {

using namespace figtool_test;
namespace fs = std::filesystem;

// Every record of a file as figfile walks it: offset, header, elements.
struct Record {
    int64_t offset;
    // The header's count is the number of slots the record was allotted, which can be larger than
    // the size of elements: B in write_plan has 20 slots and 3 elements.
    FIG_HEADER header;
    std::vector<FIG_DETAIL> elements;
};

// Reads the file through figfile's own chain walk, superseded records included, in file order. A
// file that cannot be opened gives an empty list, and any step other than Record ends the walk
// without a word, so a caller must check how many records it got, not only what they hold.
std::vector<Record> walk(const std::string& path) {
    figfile::File file(std::fopen(path.c_str(), "rb"));
    std::vector<Record> out;
    if (!file) return out;
    figfile::Chain chain(file.get());
    chain.start();
    while (chain.next() == figfile::Chain::Step::Record) {
        // The buffer is first sized for every slot the header allots, then cut twice: to the slots
        // the read delivered, then to those in use. Spare slots thus never reach a comparison of
        // elements.
        std::vector<FIG_DETAIL> slots(static_cast<size_t>(chain.header().count));
        slots.resize(static_cast<size_t>(chain.read_details(slots)));
        slots.resize(static_cast<size_t>(figfile::elements_in_use(slots)));
        out.push_back({chain.offset(), chain.header(), slots});
    }
    return out;
}

// Coordinates are compared exactly, with no tolerance, because a figure that is only copied must
// keep its values bit for bit. The sizes are compared first since this form of std::equal reads as
// many elements from b as a has.
bool same_elements(const std::vector<FIG_DETAIL>& a, const std::vector<FIG_DETAIL>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const FIG_DETAIL& x, const FIG_DETAIL& y) {
               return x.type == y.type && x.x == y.x && x.y == y.y;
           });
}

// The live figures, in file order, as "NAME:elements".
std::vector<std::string> live(const std::string& path) {
    std::vector<std::string> names;
    for (const Record& r : walk(path))
        if (r.header.deleted == 0)
            names.push_back(std::string(r.header.name) + ":" + std::to_string(r.elements.size()));
    return names;
}

// A pen move to the origin followed by n - 1 draws, each to a different point, so a lost or
// swapped element shows in a comparison. draws(3) gives (0, 0), (0.01, -0.02) and (0.02, -0.04).
std::vector<FIG_DETAIL> draws(int n) {
    std::vector<FIG_DETAIL> d{{DETAIL_MOVE, 0.0f, 0.0f}};
    for (int i = 1; i < n; ++i) d.push_back({DETAIL_DRAW, 0.01f * i, -0.02f * i});
    return d;
}

// Takes the bytes by value, so the caller's copy stays whole and can be cut again elsewhere. The
// size must not exceed the length: resize would then pad with zeros instead of cutting.
std::vector<uint8_t> cut_after(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Runs the editor's own code in this process beside figtool as a program, so that both can be
// asked about the same file. The helpers use relative names, which resolve in the test's temporary
// folder.
class FilesTest : public test_support::EditorTest<> {
protected:
    test_support::TempDir dir{"figtool_files"};

    // Live and superseded figures alternate, so that removing the dead ones moves each later live
    // record. B is given 20 slots for its 3 elements, which lets compact show that it trims spare
    // slots too. C comes last, at offset 584, and its 36 + 5 * 10 bytes end the file at 670.
    void write_plan() {
        write_figures_file("plan.fig", {{"A", draws(10)},
                                        {"OLD", draws(5), 1},
                                        {"B", draws(3), 0, 20},
                                        {"GONE", draws(7), 1},
                                        {"C", arc_figure()}});
    }

    // The names the editor's FIGURES list shows, in order.
    std::vector<std::string> editor_list(const char* path) {
        // The editor opens whatever this global names, so it must be set before open_figures_file.
        std::snprintf(figures_file_name, sizeof figures_file_name, "%s", path);
        EXPECT_EQ(open_figures_file(0), 0);
        EXPECT_EQ(list_figures(), 0);
        close_figures_file();
        // The names are read back from the text drawn on the screen, which outlasts the closing of
        // the file. Only the window's top row is read, so a test must not store more figures than
        // fit in it.
        const TWINDOW& w = twindows[LIST_WINDOW];
        const std::string row =
            test_support::screen_text(w.top, w.left, w.right - w.left + 1, w.text_color);
        std::vector<std::string> names;
        // Each name stands in a cell 20 characters wide, padded with spaces. In a blank cell
        // find_last_not_of returns npos, and adding 1 wraps it to 0, so the whole cell is erased
        // and then skipped.
        for (size_t at = 0; at < row.size(); at += 20) {
            std::string name = row.substr(at, 20);
            name.erase(name.find_last_not_of(' ') + 1);
            if (!name.empty()) names.push_back(name);
        }
        return names;
    }

    // The names figtool list --json gives.
    static std::vector<std::string> figtool_list(const char* path) {
        const Outcome run = run_figtool({"list", path, "--json"});
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> names;
        // The output is searched as text, so this key must match figtool's spacing exactly, and a
        // name holding an escaped quote would be cut short. Names in these tests have none.
        const std::string key = "{\"name\": \"";
        for (size_t at = run.out.find(key); at != std::string::npos; at = run.out.find(key, at)) {
            // Moving past the key gives the start of the name, and also keeps the next search from
            // finding the same key again.
            at += key.size();
            names.push_back(run.out.substr(at, run.out.find('"', at) - at));
        }
        return names;
    }
};

// ---- compact ---------------------------------------------------------------------------

TEST_F(FilesTest, CompactKeepsTheLiveFiguresInRecordsOfTheirAllotment) {
    write_plan();
    // A mode set by hand before the run, so that the check at the end can tell a kept mode from
    // one a new file would get by default.
    chmod("plan.fig", 0640);
    const std::vector<Record> before = walk("plan.fig");
    const Outcome run = run_figtool({"compact", "plan.fig"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "plan.fig: 3 live figures kept; 670 bytes before, 298 after\n");

    const std::vector<Record> after = walk("plan.fig");
    ASSERT_EQ(after.size(), 3u) << "superseded records are gone";
    // A record takes 36 bytes of header and 10 for each slot. A has 11 slots, so B starts at 36 +
    // 110 = 146; B has 3, so C starts at 146 + 66 = 212; C has 5 and ends the file at 212 + 86 =
    // 298.
    const std::vector<int64_t> offsets{0, 146, 212};
    const std::vector<int16_t> slots{11, 3, 5};
    size_t i = 0;
    for (const Record& old : before) {
        // The index i moves on only for live records, which pairs each one with its place in the
        // compacted file; the size asserted above keeps it in range.
        if (old.header.deleted != 0) continue;
        SCOPED_TRACE(old.header.name);
        EXPECT_STREQ(after[i].header.name, old.header.name);
        EXPECT_EQ(after[i].offset, offsets[i]);
        EXPECT_EQ(after[i].header.count, slots[i]);
        EXPECT_EQ(after[i].header.deleted, 0);
        EXPECT_TRUE(same_elements(after[i].elements, old.elements));
        ++i;
    }
    EXPECT_EQ(fs::file_size("plan.fig"), 298u);
    struct stat st {};
    stat("plan.fig", &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its mode";

    // The editor opens the result and loads its figures.
    std::snprintf(figures_file_name, sizeof figures_file_name, "plan.fig");
    ASSERT_EQ(open_figures_file(0), 0);
    // load_figure returns the offset of the record it found, here for a name in the other case, so
    // the editor must agree with the offsets worked out above. A name it does not find gives -2.
    EXPECT_EQ(load_figure("b"), 146);
    EXPECT_EQ(detail_count, 3);
    EXPECT_EQ(load_figure("C"), 212);
    EXPECT_EQ(detail_count, 5);
    EXPECT_EQ(load_figure("OLD"), -2);
    close_figures_file();
}

TEST_F(FilesTest, CompactThatFailsLeavesTheOriginalUntouched) {
    std::vector<StoredFigure> many;
    // Every second figure is superseded, which leaves 100 live ones of 86 bytes: 8600 bytes for
    // compact to write.
    for (int i = 0; i < 200; ++i)
        many.push_back({"F" + std::to_string(i), draws(5), uint8_t(i % 2)});
    write_figures_file("big.fig", many);
    // Keeps two whole records, then the header of the third and two of its five slots: 172 + 36 +
    // 20 = 228 bytes.
    put_bytes("torn.fig", cut_after(file_bytes("big.fig"), 2 * 86 + 36 + 20));
    struct Case {
        const char* label;
        const char* file;
        const char* prefix;
    };
    // The limit of 8 blocks is 4096 or 8192 bytes, depending on the shell's block size, and both
    // are less than the 8600 needed. XFSZ is ignored because its default action would kill
    // figtool; ignored, it turns the overrun into a failed write that figtool must report itself.
    const Case cases[] = {
        {"the disk fills up", "big.fig", "trap '' XFSZ; ulimit -f 8;"},
        {"a torn record", "torn.fig", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> original = file_bytes(c.file);
        const Outcome run = run_figtool({"compact", c.file}, c.prefix);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // Only the last line of the errors is checked for the verdict, so lines giving the cause
        // may come before it. The assertion guards back() against an empty list.
        ASSERT_FALSE(lines(run.err).empty());
        EXPECT_EQ(
            lines(run.err).back().rfind("figtool: " + std::string(c.file) + ": not compacted", 0),
            0u)
            << run.err;
        EXPECT_EQ(file_bytes(c.file), original);
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename());
    // A directory is iterated in no particular order, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"big.fig", "torn.fig"})) << "no temporary file left";
}

// ---- remove and rename -----------------------------------------------------------------

// list writes each row as it walks, after a first walk that finds the
// chain whole: a file whose chain breaks lists nothing, says where, and
// ends with status 2.
TEST_F(FilesTest, ListOfABrokenChainListsNothing) {
    std::vector<StoredFigure> many;
    // The breaks come late, at records 1500 and 1999, so a list that printed rows without checking
    // the chain first would already have written many of them.
    for (int i = 0; i < 2000; ++i) many.push_back({"F" + std::to_string(i), draws(5)});
    write_figures_file("big.fig", many);
    const std::vector<uint8_t> whole = file_bytes("big.fig");
    const size_t record = 86;  // five slots
    std::vector<uint8_t> bad_count = whole;
    bad_count[1500 * record + 4] = 0xFF;  // the count's low byte: -1 with the high one
    bad_count[1500 * record + 5] = 0xFF;
    put_bytes("bad_count.fig", bad_count);
    // The last record keeps its header and two of its five slots, so the break is at offset 1999 *
    // 86 = 171914. The bad count breaks the chain at 1500 * 86 = 129000.
    put_bytes("torn.fig", cut_after(whole, 1999 * record + 36 + 20));
    for (const char* file : {"bad_count.fig", "torn.fig"}) {
        for (const bool json : {false, true}) {
            SCOPED_TRACE(std::string(file) + (json ? " --json" : ""));
            std::vector<std::string> args = {"list", file};
            if (json) args.push_back("--json");
            const Outcome run = run_figtool(args);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            ASSERT_EQ(lines(run.err).size(), 1u) << run.err;
            EXPECT_NE(run.err.find(std::to_string(file == std::string("torn.fig") ? 1999 * record
                                                                               : 1500 * record)),
                      std::string::npos)
                << run.err;
        }
    }
}

TEST_F(FilesTest, RemoveAndRenameMatchNamesWithoutCase) {
    write_plan();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::vector<std::string> live_after;
    };
    // The cases share one file and run in order, each starting from what the last one left: B is
    // removed once and then not found. A superseded name is free to take, so C may become GONE,
    // and a figure may be renamed to its own name in other letters.
    const std::vector<Case> cases = {
        {{"remove", "plan.fig", "b"}, 0, "", {"A:10", "C:5"}},
        {{"remove", "plan.fig", "B"}, 1, "figtool: plan.fig: no figure named B\n", {"A:10", "C:5"}},
        {{"remove", "plan.fig", "old"},
         1,
         "figtool: plan.fig: no figure named old\n",
         {"A:10", "C:5"}},
        // The new name is stored upper-cased, as the editor stores names.
        {{"rename", "plan.fig", "a", "Roof"}, 0, "", {"ROOF:10", "C:5"}},
        {{"rename", "plan.fig", "roof", "c"},
         1,
         "figtool: plan.fig: offset 584: a live figure named C is there already (names match "
         "without case)\n",
         {"ROOF:10", "C:5"}},
        {{"rename", "plan.fig", "ROOF", "roof"}, 0, "", {"ROOF:10", "C:5"}},
        {{"rename", "plan.fig", "GONE", "X"},
         1,
         "figtool: plan.fig: no figure named GONE\n",
         {"ROOF:10", "C:5"}},
        {{"rename", "plan.fig", "c", "gone"}, 0, "", {"ROOF:10", "GONE:5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        const Outcome run = run_figtool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(live("plan.fig"), c.live_after);
        // Checked after refused changes too: figtool and the editor must agree on the names and
        // their order whatever the outcome.
        EXPECT_EQ(figtool_list("plan.fig"), editor_list("plan.fig"));
    }
    // The renamed header holds the new name and nothing of the old one.
    const std::vector<uint8_t> bytes = file_bytes("plan.fig");
    // A is the first record, at offset 0, so offsets in its header are also offsets in the file:
    // the name field is bytes 7 to 23, 17 in all.
    const std::vector<uint8_t> field(bytes.begin() + 7, bytes.begin() + 24);
    EXPECT_EQ(field,
              (std::vector<uint8_t>{'R', 'O', 'O', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // GONE here is the record that held C, renamed where it stands; the superseded GONE before it
    // stays hidden.
    EXPECT_EQ(editor_list("plan.fig"), (std::vector<std::string>{"ROOF", "GONE"}));
}

// ---- usage ------------------------------------------------------------------------------

TEST_F(FilesTest, BadUsageIsOneLineAndStatusTwo) {
    write_plan();
    // The file and its figure A exist, so each refusal must come from the arguments alone.
    // SEVENTEEN-LETTERS has 17 characters, which would fill the 17-byte name field and leave no
    // room for the ending zero.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"--frob"},
        {"list"},
        {"list", "plan.fig", "extra"},
        {"list", "--frob", "plan.fig"},
        {"show", "plan.fig"},
        {"export", "plan.fig", "A"},
        {"export", "plan.fig", "A", "-o", "a.gif"},
        {"export", "plan.fig", "A", "-o", "a.svg", "--all", "dir"},
        {"export", "plan.fig", "--all", "dir", "--format", "tiff"},
        {"export", "plan.fig", "A", "-o", "a.svg", "--pixel"},
        {"export", "plan.fig", "A", "-o", "a.png", "--pixel", "--width", "100"},
        {"export", "plan.fig", "A", "-o", "a.png", "--width", "0"},
        {"export", "plan.fig", "A", "-o", "a.png", "--width", "wide"},
        {"export", "plan.fig", "A", "-o", "a.png", "--margin", "400"},
        {"export", "plan.fig", "A", "-o", "a.png", "--color", "sort-of-red"},
        {"export", "plan.fig", "A", "-o", "a.png", "--view", "--margin", "3"},
        {"rename", "plan.fig", "A"},
        {"rename", "plan.fig", "A", ""},
        {"rename", "plan.fig", "A", "SEVENTEEN-LETTERS"},
        {"compact"},
    };
    const std::vector<uint8_t> before = file_bytes("plan.fig");
    for (const auto& args : cases) {
        std::string label;
        for (const std::string& a : args) label += a + " ";
        SCOPED_TRACE(label);
        const Outcome run = run_figtool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("figtool: ", 0), 0u) << run.err;
    }
    // Checked once after all the cases: none may touch the figures file, nor leave behind an
    // output it was asked to export.
    EXPECT_EQ(file_bytes("plan.fig"), before);
    EXPECT_FALSE(fs::exists("a.png") || fs::exists("a.svg") || fs::exists("dir"));
}

// A name that begins with '-' would be an option: after '--' it is a name,
// as every help that takes one says.
TEST_F(FilesTest, AFigureNameThatBeginsWithADashIsTakenAfterTheDoubleDash) {
    write_figures_file("plan.fig", {{"-DASH", line_figure()}, {"B", line_figure()}});
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // the beginning of standard output
    };
    // The cases run in order on one file: -DASH is exported, renamed to -LINE, then removed. The
    // status tells the failures apart: 2 where the name is taken for an option, 1 where it is read
    // as a name but no live figure has it.
    const std::vector<Case> cases = {
        {{"show", "plan.fig", "-dash"}, 2, ""},
        {{"show", "plan.fig", "--", "-dash"}, 0, "figure -DASH\n"},
        {{"show", "--", "plan.fig", "-dash"}, 0, "figure -DASH\n"},
        {{"export", "plan.fig", "-o", "dash.svg", "--", "-dash"}, 0, ""},
        {{"rename", "plan.fig", "--", "-dash", "-line"}, 0, ""},
        {{"show", "plan.fig", "--", "-LINE"}, 0, "figure -LINE\n"},
        {{"remove", "plan.fig", "--", "-line"}, 0, ""},
        {{"show", "plan.fig", "--", "-line"}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome run = run_figtool(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // Compares only as much output as the case gives, so an empty string accepts anything; for
        // those cases the status is the check.
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
    }
    EXPECT_TRUE(fs::exists("dash.svg"));
    for (const char* command : {"show", "export", "remove", "rename"}) {
        SCOPED_TRACE(command);
        EXPECT_NE(run_figtool({command, "--help"}).out.find("is given after '--'"),
                  std::string::npos);
    }
    EXPECT_NE(run_figtool({"--help"}).out.find("is given after '--'"), std::string::npos);
}

TEST_F(FilesTest, HelpAndVersionGoToStandardOutput) {
    const Outcome version = run_figtool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("figtool ") + FIGED_VERSION + "\n");
    for (const char* command : {"list", "show", "export", "check", "compact", "remove", "rename"}) {
        SCOPED_TRACE(command);
        // Help is asked for without a FILE, so it must be answered before missing operands are
        // refused.
        const Outcome help = run_figtool({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(std::string("figtool ") + command), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
    }
    const Outcome help = run_figtool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("compact"), std::string::npos);
}

}  // namespace
