/*
 * Formats coordinates and figure names for the text formats by appending to strings. The name
 * functions go byte by byte, so no input is rejected: a byte that a format cannot carry is
 * replaced, and an empty name gives an empty string.
 */
#include "picture_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace figtool {

void append_number(std::string& out, double v) {
    // Written as a negated test so that NaN, which fails every comparison, comes here too. Below
    // the limit, v * 100 stays under 1e17 and fits a long long.
    if (!(std::abs(v) < 1e15)) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "%g", v);
        out += text.data();
        return;
    }
    // Rounding comes before the sign is looked at, so -0.004 becomes 0 and is written "0", not
    // "-0".
    long long hundredths = std::llround(v * 100.0);
    // Built in place: a picture is mostly these numbers.
    std::array<char, 24> text{};
    char* end = text.data();
    if (hundredths < 0) {
        *end++ = '-';
        hundredths = -hundredths;
    }
    end = std::to_chars(end, text.data() + text.size(), hundredths / 100).ptr;
    const int fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        *end++ = '.';
        *end++ = static_cast<char>('0' + fraction / 10);
        // 12.5 is 1250 hundredths, fraction 50, and stops after the 5; 0.07 has fraction 7 and
        // needs both digits.
        if (fraction % 10 != 0) *end++ = static_cast<char>('0' + fraction % 10);
    }
    out.append(text.data(), end);
}

namespace {

bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Covers codes up to 0xFFFF in one to three bytes: 0xE9 gives C3 A9.
void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

constexpr unsigned REPLACEMENT = 0xFFFD;

}  // namespace

std::string xml_text(std::string_view name) {
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                append_utf8(out, control(c) ? REPLACEMENT : c);
        }
    }
    return out;
}

std::string utf8_text(std::string_view name) {
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        append_utf8(out, control(c) ? REPLACEMENT : c);
    }
    return out;
}

std::string comment_text(std::string_view name) {
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // A line break kept here would end the PostScript comment early.
        out += c >= 0x20 && c < 0x7F ? ch : '?';
    }
    return out;
}

}  // namespace figtool
