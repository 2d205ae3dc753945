// Case folding of the ASCII letters A to Z, the one rule every program here
// uses for names, keywords and file names: every other byte (0x80 and above
// included) stays as it is, whatever the locale.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace ascii {

constexpr char to_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char to_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return to_lower(x) == to_lower(y); });
}

inline std::string upper_cased(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = to_upper(c);
    return folded;
}

inline std::string lower_cased(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = to_lower(c);
    return folded;
}

}  // namespace ascii
