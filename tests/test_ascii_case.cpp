// ASCII case folding: the letters A to Z and a to z change case, and no
// other byte does, the neighbours of the letters and bytes of 0x80 and above
// included; texts compare equal ignoring case only when every byte does.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ascii_case.h"

namespace {

struct Fold {
    char given, upper, lower;
};

// Each letter range's ends and the bytes just outside them.
constexpr Fold folds[] = {
    {'@', '@', '@'},       {'A', 'A', 'a'},       {'B', 'B', 'b'},       {'Y', 'Y', 'y'},
    {'Z', 'Z', 'z'},       {'[', '[', '['},       {'`', '`', '`'},       {'a', 'A', 'a'},
    {'m', 'M', 'm'},       {'z', 'Z', 'z'},       {'{', '{', '{'},       {'0', '0', '0'},
    {' ', ' ', ' '},       {'\0', '\0', '\0'},    {'\x7f', '\x7f', '\x7f'},
    {'\xc1', '\xc1', '\xc1'},  // Latin-1 A acute
    {'\xe1', '\xe1', '\xe1'},  // Latin-1 a acute
    {'\xda', '\xda', '\xda'},  // 'Z' with the top bit set
    {'\xfa', '\xfa', '\xfa'},  // 'z' with the top bit set
};

TEST(AsciiCase, FoldsOnlyTheLetters) {
    for (const Fold& f : folds) {
        const int code = static_cast<unsigned char>(f.given);
        EXPECT_EQ(ascii::to_upper(f.given), f.upper) << code;
        EXPECT_EQ(ascii::to_lower(f.given), f.lower) << code;
    }
}

TEST(AsciiCase, FoldsEachByteOfAText) {
    EXPECT_EQ(ascii::upper_cased("Plan-7 z@\xe1"), "PLAN-7 Z@\xe1");
    EXPECT_EQ(ascii::lower_cased("Plan-7 Z[\xc1"), "plan-7 z[\xc1");
    EXPECT_EQ(ascii::upper_cased(""), "");
    const std::string with_nul("a\0b", 3);
    EXPECT_EQ(ascii::upper_cased(with_nul), std::string("A\0B", 3));
}

struct Comparison {
    std::string_view a, b;
    bool equal;
};

constexpr Comparison comparisons[] = {
    {"PLAN", "plan", true},   {"Plan", "pLAN", true},     {"plan", "PLANS", false},
    {"PLANS", "plan", false}, {"", "", true},             {"", "A", false},
    {"AZ", "az", true},       {"A@", "a`", false},        {"Z[", "z{", false},
    {"\xc1", "\xe1", false},  {"\xc1x", "\xc1X", true},   {"2D", "2d", true},
    {"noborder", "NOBORDER", true},
};

TEST(AsciiCase, TextsEqualIgnoringCaseOnlyWhenEveryByteIs) {
    for (const Comparison& c : comparisons) {
        EXPECT_EQ(ascii::equal_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(ascii::equal_ignoring_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

}  // namespace
