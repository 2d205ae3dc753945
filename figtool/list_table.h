// The table that figtool list prints: a head, then one row per figure (name,
// records in use, slots, scale, origin, offset and size of its record). The
// records are the type-and-point records that show prints, one a line, not
// the drawn elements (a rectangle is five of them).
// Every column is as wide as its widest field, and at least as wide as for
// ordinary figures, so that the columns line up and each number has a space
// before it: every line splits into its fields. Names are escaped as in the
// JSON output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "figure.h"

namespace figtool {

class ListTable {
public:
    static constexpr size_t COLUMNS = 8;

    ListTable();
    void add(const Figure& f);
    // The head and every row, each line ending in a newline.
    std::string text() const;

private:
    void end_field(size_t start);
    template <class Number>
    void number(Number value);

    // Every field's text, one after the other, with its length beside it:
    // the rows are formatted once, and padded when the widths are known,
    // without a string per field.
    std::string fields_;
    std::vector<uint8_t> lengths_;
    std::array<size_t, COLUMNS> widths_;
};

}  // namespace figtool
