#include "list_table.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "figfile.h"
#include "json.h"

namespace figtool {

namespace {

struct Column {
    std::string_view head;
    size_t width;  // for ordinary figures, the spaces before the field included
};

// The name is aligned on the left, the numbers on the right.
constexpr std::array<Column, ListTable::COLUMNS> TABLE{{{"NAME", 16},
                                                        {"RECORDS", 9},
                                                        {"SLOTS", 7},
                                                        {"SCALE", 11},
                                                        {"ORIGIN_X", 11},
                                                        {"ORIGIN_Y", 11},
                                                        {"OFFSET", 11},
                                                        {"SIZE", 7}}};

// A figure's fields as text, one after the other in text (the caller's, so
// that its room is kept from one figure to the next), each with its length.
struct Fields {
    std::string& text;
    std::array<size_t, ListTable::COLUMNS> lengths{};

    // As std::to_chars writes it: the shortest text that reads back the same.
    template <class Number>
    void number(size_t column, Number value) {
        std::array<char, 32> digits;
        const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        text.append(digits.data(), static_cast<size_t>(end - digits.data()));
        lengths[column] = static_cast<size_t>(end - digits.data());
    }

    Fields(const Figure& f, std::string& room) : text(room) {
        text.clear();
        append_json_escaped(text, f.header.name);
        lengths[0] = text.size();
        number(1, f.elements.size());
        number(2, f.header.count);
        number(3, f.header.scale);
        number(4, f.header.origin_x);
        number(5, f.header.origin_y);
        number(6, f.offset);
        number(7, figfile::record_size(f.header.count));
    }
};

// The fields into out, padded to the widths: the name followed by spaces,
// each number after them, at least one. The line is made all spaces at
// once and each field copied into its place.
template <class FieldAt>
void line(std::string& out, const std::array<size_t, ListTable::COLUMNS>& widths, FieldAt field) {
    std::array<std::string_view, ListTable::COLUMNS> texts;
    std::array<size_t, ListTable::COLUMNS> room;
    size_t length = 1;  // the newline
    for (size_t column = 0; column < ListTable::COLUMNS; ++column) {
        texts[column] = field(column);
        room[column] = std::max(widths[column], texts[column].size() + (column == 0 ? 0 : 1));
        length += room[column];
    }
    const size_t start = out.size();
    out.resize(start + length, ' ');
    char* p = out.data() + start;
    for (size_t column = 0; column < ListTable::COLUMNS; ++column) {
        const std::string_view text = texts[column];
        std::memcpy(p + (column == 0 ? 0 : room[column] - text.size()), text.data(), text.size());
        p += room[column];
    }
    *p = '\n';
}

}  // namespace

ListTable::ListTable() {
    for (size_t i = 0; i < TABLE.size(); ++i) widths_[i] = TABLE[i].width;
}

void ListTable::measure(const Figure& f) {
    const Fields fields(f, fields_);
    for (size_t i = 0; i < COLUMNS; ++i)
        widths_[i] = std::max(widths_[i], fields.lengths[i] + (i == 0 ? 0 : 1));
}

void ListTable::head(std::string& out) const {
    line(out, widths_, [](size_t column) { return TABLE[column].head; });
}

void ListTable::row(const Figure& f, std::string& out) {
    const Fields fields(f, fields_);
    size_t at = 0;
    line(out, widths_, [&](size_t column) {
        const std::string_view text(fields.text.data() + at, fields.lengths[column]);
        at += fields.lengths[column];
        return text;
    });
}

}  // namespace figtool
