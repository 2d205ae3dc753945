/*
 * Builds JSON text from names and floats: the string functions all go through append_json_escaped,
 * and json_number through number_text.
 */
#include "json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace figtool {

namespace {

bool plain(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\';
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        // Plain bytes in runs, as most names are nothing else.
        size_t end = at;
        while (end < text.size() && plain(text[end])) ++end;
        out.append(text.data() + at, end - at);
        if (end == text.size()) return;
        const char c = text[end];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned char>(c));
            out += escaped.data();
        }
        at = end + 1;
    }
}

std::string json_escaped(std::string_view text) {
    std::string out;
    append_json_escaped(out, text);
    return out;
}

std::string json_string(std::string_view text) { return '"' + json_escaped(text) + '"'; }

// The finite check must come first, as number_text would write inf or nan.
std::string json_number(float value) { return std::isfinite(value) ? number_text(value) : "null"; }

std::string number_text(float value) {
    std::array<char, 32> text{};
    // to_chars writes no NUL, so the returned end pointer gives the length; 0.1f becomes 0.1.
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return std::string(text.data(), end);
}

}  // namespace figtool
