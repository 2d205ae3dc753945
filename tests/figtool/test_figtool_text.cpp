// figtool's text for people and for scripts: list, show and list --json on a
// small file, exactly; list's columns apart and lined up for any number;
// names escaped alike in every output, so that no byte of a name reaches a
// terminal raw and JSON reads the names back.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figtool_support.h"

namespace {

using namespace figtool_test;

class TextTest : public ::testing::Test {
protected:
    test_support::TempDir dir{"figtool_text"};
};

// Two live figures around a superseded one; roof has more slots than
// elements, an origin off the centre, and no element whose x equals its y.
void write_small_file() {
    write_figures_file("plan.fig", {{"HOUSE", rectangle_figure()},
                                    {"OLD", line_figure(), 1},
                                    {"roof", line_figure(), 0, 20, 0.25f, -0.5f, 1.25f}});
}

TEST_F(TextTest, ListShowAndJsonOfASmallFile) {
    write_small_file();
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"list", "plan.fig"},
         "NAME              RECORDS  SLOTS      SCALE   ORIGIN_X   ORIGIN_Y     OFFSET   SIZE\n"
         "HOUSE                   5      5        0.1          0          0          0     86\n"
         "roof                    3     20       0.25       -0.5       1.25        152    236\n"},
        {{"show", "plan.fig", "ROOF"},
         "figure roof\nscale 0.25\norigin -0.5 1.25\noffset 152\nslots 20\nelements 3\n"
         "move -0.3 -0.1\ndraw 0.2 0.15\ndraw 0.25 -0.2\n"},
        {{"show", "plan.fig", "house"},
         "figure HOUSE\nscale 0.1\norigin 0 0\noffset 0\nslots 5\nelements 5\n"
         "move -0.2 -0.1\ndraw 0.3 -0.1\ndraw 0.3 0.2\ndraw -0.2 0.2\ndraw -0.2 -0.1\n"},
        {{"list", "plan.fig", "--json"},
         "{\"file\": \"plan.fig\", \"figures\": [\n"
         "  {\"name\": \"HOUSE\", \"records\": 5, \"elements\": 5, \"slots\": 5, \"scale\": 0.1, "
         "\"origin\": [0, "
         "0], \"offset\": 0, \"size\": 86},\n"
         "  {\"name\": \"roof\", \"records\": 3, \"elements\": 3, \"slots\": 20, \"scale\": 0.25, "
         "\"origin\": "
         "[-0.5, 1.25], \"offset\": 152, \"size\": 236}\n"
         "]}\n"},
        {{"list", "empty.fig"},
         "NAME              RECORDS  SLOTS      SCALE   ORIGIN_X   ORIGIN_Y     OFFSET   SIZE\n"},
        {{"list", "empty.fig", "--json"}, "{\"file\": \"empty.fig\", \"figures\": []}\n"},
    };
    put_bytes("empty.fig", {});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome run = run_figtool(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

// A number as it reads back: equal bits, or both not a number.
bool reads_back(const std::string& text, float stored) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return false;
    if (std::isnan(stored)) return std::isnan(value);
    return std::bit_cast<uint32_t>(value) == std::bit_cast<uint32_t>(stored);
}

std::vector<std::string> fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string field; in >> field;) out.push_back(field);
    return out;
}

TEST_F(TextTest, ListColumnsStayApartForTheWidestNumbers) {
    // Scales and origins in their longest printed forms, each beside
    // another as long.
    const std::vector<float> widest = {
        std::bit_cast<float>(0x83aa2471u),  // -1.00000685e-36: sign, 9 digits, exponent
        -0.24960877f,                       // fills the column's 11 places
        -std::numeric_limits<float>::max(),
        -123456792.0f,
        -std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::quiet_NaN(),
        -0.0f,
    };
    std::vector<StoredFigure> figures;
    for (size_t i = 0; i < widest.size(); ++i) {
        const float next = widest[(i + 1) % widest.size()];
        figures.push_back({"SIXTEEN-LETTERS" + std::to_string(i % 10), line_figure(), 0, 100,
                           widest[i], next, widest[i]});
    }
    write_figures_file("wide.fig", figures);
    const Outcome run = run_figtool({"list", "wide.fig"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> out = lines(run.out);
    ASSERT_EQ(out.size(), figures.size() + 1);
    EXPECT_EQ(fields(out[0]), (std::vector<std::string>{"NAME", "RECORDS", "SLOTS", "SCALE",
                                                        "ORIGIN_X", "ORIGIN_Y", "OFFSET", "SIZE"}));
    for (size_t i = 0; i < figures.size(); ++i) {
        SCOPED_TRACE(out[i + 1]);
        EXPECT_EQ(out[i + 1].size(), out[0].size()) << "the columns line up";
        const std::vector<std::string> f = fields(out[i + 1]);
        ASSERT_EQ(f.size(), 8u);
        EXPECT_EQ(f[0], figures[i].name);
        EXPECT_EQ(f[1], "3");
        EXPECT_EQ(f[2], "100");
        EXPECT_TRUE(reads_back(f[3], figures[i].scale)) << f[3];
        EXPECT_TRUE(reads_back(f[4], figures[i].origin_x)) << f[4];
        EXPECT_TRUE(reads_back(f[5], figures[i].origin_y)) << f[5];
        EXPECT_EQ(f[6], std::to_string(i * 1036));
        EXPECT_EQ(f[7], "1036");
    }
}

// The bytes taken as Latin-1, in UTF-8: what JSON's \u00XX stands for.
std::string latin1_in_utf8(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// No byte that a terminal takes for a control: only printable ASCII and
// the newlines between lines.
bool terminal_safe(const std::string& text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\n') || b >= 0x7F) return false;
    }
    return true;
}

TEST_F(TextTest, NamesAreEscapedAlikeInEveryOutput) {
    struct Case {
        std::string name, escaped;
    };
    const std::vector<Case> cases = {
        {"A\x9b" "2J", "A\\u009b2J"},  // 0x9B begins a terminal's control sequence
        {"\x01\x1f\x7f", "\\u0001\\u001f\\u007f"},
        {"tab\there\n", "tab\\u0009here\\u000a"},
        {"q\"b\\", "q\\\"b\\\\"},
        {"\\u0041", "\\\\u0041"},  // a backslash that looks like an escape
        {"\x80\xff\xe9t\xe9", "\\u0080\\u00ff\\u00e9t\\u00e9"},
        {"PLAIN", "PLAIN"},
    };
    std::vector<StoredFigure> figures;
    for (const Case& c : cases) figures.push_back({c.name, line_figure()});
    write_figures_file("names.fig", figures);

    const Outcome list = run_figtool({"list", "names.fig"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(terminal_safe(list.out)) << list.out;
    const std::vector<std::string> rows = lines(list.out);
    ASSERT_EQ(rows.size(), cases.size() + 1);

    const Outcome json = run_figtool({"list", "names.fig", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(terminal_safe(json.out)) << json.out;
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    ASSERT_EQ(parsed.at("figures").size(), cases.size());

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.escaped);
        const std::vector<std::string> row = fields(rows[i + 1]);
        ASSERT_FALSE(row.empty());
        EXPECT_EQ(row[0], c.escaped);
        // The text form reads back by JSON's rules, as the JSON output does.
        EXPECT_EQ(nlohmann::json::parse("\"" + row[0] + "\""), latin1_in_utf8(c.name));
        EXPECT_EQ(parsed.at("figures")[i].at("name"), latin1_in_utf8(c.name));

        const Outcome show = run_figtool({"show", "names.fig", c.name});
        ASSERT_EQ(show.status, 0) << show.err;
        EXPECT_TRUE(terminal_safe(show.out)) << show.out;
        EXPECT_EQ(lines(show.out).front(), "figure " + c.escaped);
    }
}

}  // namespace
