// Text of the pictures written by hand (SVG, EPS): numbers rounded to a
// hundredth of a picture unit, and a figure's name made safe for each.
#pragma once

#include <string>
#include <string_view>

namespace figtool {

// The number with at most two decimals and no trailing zeros ("12.5",
// "-3", "0.07"); numbers too large for that in the shortest exponent form.
void append_number(std::string& out, double v);

// Name bytes as XML text: markup escaped, bytes of 0x80 and above as the
// Latin-1 characters they are, control bytes as U+FFFD.
std::string xml_text(std::string_view name);
// Name bytes as UTF-8 (read as Latin-1), control bytes as U+FFFD.
std::string utf8_text(std::string_view name);
// Name bytes as a PostScript comment: printable ASCII kept, others '?'.
std::string comment_text(std::string_view name);

}  // namespace figtool
