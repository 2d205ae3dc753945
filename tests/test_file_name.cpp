// File name composition: default extension, companion name, aliasing and
// results cut to their buffers.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "winlib.h"

namespace {

// Calls c_make_file_name with a name, a default extension, a second extension and two buffers with
// their sizes, then compares both strings. The first result is the name, completed with the
// default extension if it has none; the second is the name's base with the second extension. A
// table runs the naming rules with ample buffers, and the single tests cover a shared buffer,
// small and zero sizes, and long names.
struct NameCase {
    const char* name;
    const char* out;
    const char* alt_out;
};

class FileNameCases : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameCases, ComposesBothNames) {
    const NameCase& c = GetParam();
    std::array<char, 100> out{}, alt{};
    c_make_file_name(c.name, ".fig", ".", out.data(), alt.data(), out.size(), alt.size());
    EXPECT_STREQ(out.data(), c.out);
    EXPECT_STREQ(alt.data(), c.alt_out);
}

// The last point splits the name: A.B.C stays whole and its base is A.B. A closing point counts as
// an extension, so PLAN. gets no .fig, while the points of a leading .. do not count.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameCases,
    ::testing::Values(
        NameCase{"PLAN", "PLAN.fig", "PLAN."}, NameCase{"PLAN.DAT", "PLAN.DAT", "PLAN."},
        NameCase{"PLAN.", "PLAN.", "PLAN."}, NameCase{"..\\PLAN", "..\\PLAN.fig", "..\\PLAN."},
        NameCase{".\\PLAN", ".\\PLAN.fig", ".\\PLAN."},
        NameCase{"DIR.X\\PLAN", "DIR.X\\PLAN", "DIR."}, NameCase{"", ".fig", "."},
        NameCase{"A.B.C", "A.B.C", "A.B."},
        // A slash ends the search for the point.
        NameCase{"./plan", "./plan.fig", "./plan."}, NameCase{"../PLAN", "../PLAN.fig", "../PLAN."},
        NameCase{"figs.d/plan", "figs.d/plan.fig", "figs.d/plan."},
        NameCase{"figs.d/plan.dat", "figs.d/plan.dat", "figs.d/plan."},
        NameCase{"/home/a.b/", "/home/a.b/.fig", "/home/a.b/."}));

TEST(FileName, OutMayBeTheNameItself) {
    std::array<char, 40> buffer{};
    std::strcpy(buffer.data(), "PLAN");
    std::array<char, 40> alt{};
    // Name and first result share one buffer, so the size passed is that of the whole buffer, 40,
    // which leaves room to append .fig in place.
    c_make_file_name(buffer.data(), ".fig", ".", buffer.data(), alt.data(), buffer.size(),
                     alt.size());
    EXPECT_STREQ(buffer.data(), "PLAN.fig");
    EXPECT_STREQ(alt.data(), "PLAN.");

    std::strcpy(buffer.data(), "PLAN.DAT");
    c_make_file_name(buffer.data(), ".fig", ".bak", buffer.data(), alt.data(), buffer.size(),
                     alt.size());
    EXPECT_STREQ(buffer.data(), "PLAN.DAT");
    EXPECT_STREQ(alt.data(), "PLAN.bak");
}

// Guard bytes after each buffer show that nothing is written past the size.
TEST(FileName, ResultsAreCutToTheirBuffers) {
    std::array<char, 8> out{};
    std::array<char, 4> alt{};
    out.fill('#');
    alt.fill('#');
    // The sizes count the ending NUL: 6 leaves five characters, FIGUR, and 3 leaves two, FI. The
    // arrays are larger, so out[6] and alt[3] are the first bytes that must stay untouched.
    c_make_file_name("FIGURES", ".fig", ".", out.data(), alt.data(), 6, 3);
    EXPECT_STREQ(out.data(), "FIGUR");
    EXPECT_STREQ(alt.data(), "FI");
    EXPECT_EQ(out[6], '#');
    EXPECT_EQ(alt[3], '#');
}

TEST(FileName, ZeroSizeWritesNothing) {
    // With size 0 there is no room even for the NUL, which would replace the '#'.
    char out = '#', alt = '#';
    c_make_file_name("PLAN", ".fig", ".", &out, &alt, 0, 0);
    EXPECT_EQ(out, '#');
    EXPECT_EQ(alt, '#');
}

// The base is held in 80 characters: a longer one is cut to 79 before the
// second extension; the complete name keeps all of the name.
TEST(FileName, LongBaseIsCutTo79) {
    const std::string name(100, 'N');
    std::array<char, 200> out{}, alt{};
    c_make_file_name(name.c_str(), ".fig", ".", out.data(), alt.data(), out.size(), alt.size());
    EXPECT_EQ(std::string(out.data()), name + ".fig");
    EXPECT_EQ(std::string(alt.data()), std::string(79, 'N') + ".");

    // Here the base is the 90 characters before the point, and it is cut to 79 as well, while the
    // first result keeps all 94.
    const std::string extended = std::string(90, 'E') + ".DAT";
    c_make_file_name(extended.c_str(), ".fig", ".", out.data(), alt.data(), out.size(), alt.size());
    EXPECT_EQ(std::string(out.data()), extended);
    EXPECT_EQ(std::string(alt.data()), std::string(79, 'E') + ".");
}

}  // namespace
