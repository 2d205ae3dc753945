// The table that figtool list prints: a head, then one row per figure (name,
// records in use, slots, scale, origin, offset and size of its record). The
// records are the type-and-point records that show prints, one a line, not
// the drawn elements (a rectangle is five of them).
// Every column is as wide as its widest field, and at least as wide as for
// ordinary figures, so that the columns line up and each number has a space
// before it: every line splits into its fields. Names are escaped as in the
// JSON output. The widths are measured over every figure first, and the
// rows made one at a time after, so that no row is kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "figure.h"

namespace figtool {

class ListTable {
public:
    static constexpr size_t COLUMNS = 8;

    ListTable();
    // Widens the columns that the figure's fields need wider.
    void measure(const Figure& f);
    // The head, and a figure's row (each ending in a newline), appended to
    // out. A field wider than its column measured (a file changed between
    // the measure and the row) pushes the rest of its line to the right.
    void head(std::string& out) const;
    void row(const Figure& f, std::string& out);

private:
    std::array<size_t, COLUMNS> widths_;
    std::string fields_;  // a figure's fields, their room kept from one to the next
};

}  // namespace figtool
