// How figtool speaks: results on standard output; errors and warnings on
// standard error as "figtool: FILE: message", with the offset in the file
// where there is one; and its exit statuses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace figtool {

constexpr int EXIT_OK = 0;
constexpr int EXIT_PROBLEMS = 1;  // check found problems, or no figure of that name
constexpr int EXIT_TROUBLE = 2;   // bad usage, or a file that cannot be read or written

// "figtool: FILE: message"
void report(std::string_view file, std::string_view message);
// "figtool: FILE: offset N: message"
void report_at(std::string_view file, int64_t offset, std::string_view message);
// "figtool: message"
void report_usage(std::string_view message);

// The name as text safe for a terminal: control characters as '?'.
std::string printable(std::string_view name);

}  // namespace figtool
