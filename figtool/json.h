// Text for JSON output, and the one escaping of names that every output of
// figtool uses.
#pragma once

#include <string>
#include <string_view>

namespace figtool {

// The text as a JSON string holds it between its quotes: quote and
// backslash escaped, control bytes, DEL and bytes 0x80 and above (taken as
// Latin-1) as \u00XX. Safe to print on a terminal, and read back by JSON's
// rules.
std::string json_escaped(std::string_view text);
void append_json_escaped(std::string& out, std::string_view text);
// A JSON string.
std::string json_string(std::string_view text);
// A number, or null when it is not finite (JSON has no such numbers).
std::string json_number(float value);
// The shortest text that reads back as the same float ("inf", "nan" too).
std::string number_text(float value);

}  // namespace figtool
