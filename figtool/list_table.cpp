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

// A field with its column's padding (after the name, before a number) into
// a line of spaces at p; where the next one goes.
char* put(char* p, size_t column, std::string_view text, size_t width) {
    if (column != 0) p += width - text.size();
    std::memcpy(p, text.data(), text.size());
    return p + (column == 0 ? width : text.size());
}

}  // namespace

ListTable::ListTable() {
    for (size_t i = 0; i < TABLE.size(); ++i) widths_[i] = TABLE[i].width;
}

// The field just appended to fields_ from start.
void ListTable::end_field(size_t start) {
    const size_t column = lengths_.size() % TABLE.size();
    const size_t size = fields_.size() - start;
    widths_[column] = std::max(widths_[column], size + (column == 0 ? 0 : 1));
    lengths_.push_back(static_cast<uint8_t>(size));
}

// As std::to_chars writes it: the shortest text that reads back the same.
template <class Number>
void ListTable::number(Number value) {
    std::array<char, 32> text;
    const char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    const size_t start = fields_.size();
    fields_.append(text.data(), static_cast<size_t>(end - text.data()));
    end_field(start);
}

void ListTable::add(const Figure& f) {
    // At most 16 bytes escaped to 6 each: a length fits its byte.
    const size_t start = fields_.size();
    append_json_escaped(fields_, f.header.name);
    end_field(start);
    number(f.elements.size());
    number(f.header.count);
    number(f.header.scale);
    number(f.header.origin_x);
    number(f.header.origin_y);
    number(f.offset);
    number(figfile::record_size(f.header.count));
}

// Every line is as long as the widths make it: the text is made once, all
// spaces, and the fields are copied into it.
std::string ListTable::text() const {
    size_t line = 1;
    for (const size_t width : widths_) line += width;
    std::string out(line * (1 + lengths_.size() / TABLE.size()), ' ');
    char* p = out.data();
    for (size_t i = 0; i < TABLE.size(); ++i) p = put(p, i, TABLE[i].head, widths_[i]);
    *p++ = '\n';
    size_t at = 0;
    for (size_t i = 0; i < lengths_.size(); ++i) {
        const size_t column = i % TABLE.size();
        p = put(p, column, {fields_.data() + at, lengths_[i]}, widths_[column]);
        at += lengths_[i];
        if (column + 1 == TABLE.size()) *p++ = '\n';
    }
    return out;
}

}  // namespace figtool
