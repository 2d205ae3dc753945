// Text for JSON output.
#pragma once

#include <string>
#include <string_view>

namespace figtool {

// A JSON string; bytes of names that are not ASCII are taken as Latin-1.
std::string json_string(std::string_view text);
// A number, or null when it is not finite (JSON has no such numbers).
std::string json_number(float value);
// The shortest text that reads back as the same float ("inf", "nan" too).
std::string number_text(float value);

}  // namespace figtool
