// PDF written directly, as SVG and EPS are: one page whose drawing is one
// compressed content stream of path operators, the figure's name as the
// document's title.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outline.h"

namespace figtool {

struct Style;

// The whole file into `out`; false, with error set, when the stream could
// not be compressed (zlib is loaded by the first PDF).
bool pdf_text(std::string& out, const std::vector<Element>& elements, const Frame& frame,
              const Style& style, std::string_view title, std::string& error);

// The page's drawing, uncompressed: the operators of the content stream.
void pdf_content(std::string& out, const std::vector<Element>& elements, const Frame& frame,
                 const Style& style);

// A name's bytes as a PDF text string: printable ASCII as a literal string
// with ( ) \ escaped, anything else as UTF-16 (bytes read as Latin-1,
// control bytes U+FFFD) in hexadecimal.
std::string pdf_string(std::string_view name);

}  // namespace figtool
