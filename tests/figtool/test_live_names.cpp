// check's table of live names: the first offset of each name, letters A to Z
// taken without case and nothing else, over more names than its first size.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "figfile.h"
#include "live_names.h"

namespace {

// A header's name field holding text (at most 16 bytes), then tail bytes
// after its NUL, which are no part of the name.
struct Field {
    char name[FIG_NAME_SIZE] = {};
    Field(const std::string& text, const char* tail = "") {
        std::memcpy(name, text.data(), text.size());
        if (text.size() + 1 < FIG_NAME_SIZE)
            std::strncpy(name + text.size() + 1, tail, FIG_NAME_SIZE - text.size() - 2);
    }
};

TEST(LiveNames, NamesMatchWithoutCaseOfAToZOnly) {
    struct Case {
        std::string first, second;
        const char* tail;
        bool same;
    };
    const Case cases[] = {
        {"Roof", "rOOF", "", true},
        {"ABCDEFGHIJKLMNOP", "abcdefghijklmnop", "", true},  // 16 letters, no NUL
        {"ABCDEFGHIJKLMNOP", "abcdefghijklmnoq", "", false},
        {"ABCDEFGH", "abcdefgh", "xyz", true},  // NUL as the ninth byte, bytes after it
        {"abcdefg", "ABCDEFG", "Q", true},      // NUL in the first word
        {"plan", "plan", "old", true},
        {"plan", "plan2", "", false},
        {"@[", "`{", "", false},              // either side of A and Z
        {"Z", "z", "", true},                 // the last letter, each way
        {"zebra", "ZEBRA", "", true},
        {"AZ", "az", "", true},
        {"\xc1\xda", "\xe1\xfa", "", false},  // bytes with the top bit set are no letters
        {"", "", "x", true},
        {"", "a", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " / " + c.second);
        figtool::LiveNames names;
        EXPECT_EQ(names.first_of(Field(c.first).name, 10), 10);
        EXPECT_EQ(names.first_of(Field(c.second, c.tail).name, 20), c.same ? 10 : 20);
        EXPECT_EQ(names.first_of(Field(c.second).name, 30), c.same ? 10 : 20);
    }
}

TEST(LiveNames, ManyNamesKeepTheirFirstOffsetAsTheTableGrows) {
    figtool::LiveNames names;
    std::map<std::string, int64_t> first;  // lower-case name: first offset
    for (int64_t i = 0; i < 30000; ++i) {
        // Names alike but for a few digits, some again in other letter cases.
        std::string name = "F" + std::to_string(i % 20011);
        if (i % 3 == 0) name[0] = 'f';
        std::string lower = name;
        lower[0] = 'f';
        const int64_t expected = first.emplace(lower, i).first->second;
        ASSERT_EQ(names.first_of(Field(name).name, i), expected) << name;
    }
}

}  // namespace
