// The figures file: a chain of records, each a FIG_HEADER followed by
// `count` FIG_DETAIL slots, walked from offset 0 by every operation.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "byte_order.h"
#include "editor.h"

namespace {

constexpr int32_t HEADER_SIZE = sizeof(FIG_HEADER);
constexpr int32_t DETAIL_SIZE = sizeof(FIG_DETAIL);

enum class Read { Ok, End, Error };

// Every operation starts with a seek: the error indicator of an earlier
// failure is cleared there, so that it is not taken for a new one.
bool seek(int64_t offset) {
    if (figures_file == nullptr) return false;
    std::clearerr(figures_file);
    return std::fseek(figures_file, static_cast<long>(offset), SEEK_SET) == 0;
}

// Reads the header at the stream's position into file_header. A short read
// at the end of the file ends the chain; the name is always terminated.
Read read_header() {
    const size_t got = std::fread(&file_header, 1, HEADER_SIZE, figures_file);
    file_header = byte_order::in_file_order(file_header);
    file_header.name[FIG_NAME_SIZE - 1] = 0;
    if (got == static_cast<size_t>(HEADER_SIZE)) return Read::Ok;
    return std::ferror(figures_file) ? Read::Error : Read::End;
}

// The offset of the record after the one at `offset` whose header is in
// file_header, or -1 (reported) when the header would not move the walk
// forward or past what an offset can hold.
int64_t next_record(int64_t offset) {
    const int64_t next = offset + HEADER_SIZE + int64_t{DETAIL_SIZE} * file_header.count;
    if (file_header.count >= 0 && next <= INT32_MAX) return next;
    std::snprintf(message_buffer, sizeof message_buffer,
                  "Figures File error:  bad record count %d at offset %ld: file %s",
                  file_header.count, static_cast<long>(offset), figures_file_name);
    c_error(message_buffer);
    return -1;
}

// Moves from the end of the header just read to the record at `next`. The
// details of a figure are skipped by reading them when they are few: a seek
// of the stream throws its buffer away and costs a system call per record,
// which makes a walk over a large file many times slower than reading it.
// Reading past the end leaves the stream at the end, where the next header
// read ends the chain, as a seek past the end would.
bool skip_to(int64_t next) {
    std::array<char, 1024> skipped;
    const int64_t gap = int64_t{DETAIL_SIZE} * file_header.count;
    if (gap > static_cast<int64_t>(skipped.size())) return seek(next);
    const size_t want = static_cast<size_t>(gap);
    return std::fread(skipped.data(), 1, want, figures_file) == want || !std::ferror(figures_file);
}

// Names compare with the letters A to Z taken without case.
bool same_name_ignoring_case(const char* a, const char* b) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

void report_version_in_file() {
    std::snprintf(message_buffer, sizeof message_buffer,
                  "Figures File version error:  version should be %ld but is %ld: file %s",
                  static_cast<long>(FIG_VERSION), static_cast<long>(file_header.version),
                  figures_file_name);
    c_error(message_buffer);
}

void report_version_at(int64_t offset) {
    std::snprintf(message_buffer, sizeof message_buffer,
                  "Figures File version error:  version should be %ld but is %ld at offset %ld",
                  static_cast<long>(FIG_VERSION), static_cast<long>(file_header.version),
                  static_cast<long>(offset));
    c_error(message_buffer);
}

// A load formats its message (up to 103 characters) into a buffer of its
// own, leaving message_buffer as it was.
void report_load_version() {
    std::array<char, 128> text{};
    std::snprintf(text.data(), text.size(),
                  "Figures File version error:  version should be %ld but is %ld: file %s",
                  static_cast<long>(FIG_VERSION), static_cast<long>(file_header.version),
                  figures_file_name);
    c_error(text.data());
}

void report_io_error() {
    std::snprintf(message_buffer, sizeof message_buffer, "I/O error on file %s", figures_file_name);
    c_error(message_buffer);
}

void show_list_window() {
    c_position_twindow(LIST_WINDOW, 2, 3, screen_columns - 1, screen_rows - 2);
    c_setcol(LIST_WINDOW, TWIN_FILL, 0);
    c_set_twindow(LIST_WINDOW, 1, 0);
}

// Writes the name of a live figure at the next place of the list.
void list_name(int16_t& column, int16_t& row) {
    c_set_tposition(LIST_WINDOW, column, row);
    c_write(LIST_WINDOW, file_header.name);
    column += 20;
    if (column > screen_columns) {
        column = 1;
        ++row;
    }
}

// Reads the details of the figure whose header is in file_header into
// detail_array. False when the details end early; detail_count then holds
// the elements read so far.
bool read_details() {
    std::memcpy(&current_figure, &file_header, sizeof current_figure);
    for (FIG_DETAIL& d : detail_array) d.type = DETAIL_EMPTY;
    int16_t last = -1;
    for (int16_t i = 0; i < file_header.count; ++i) {
        if (std::fread(&detail_array[i], 1, DETAIL_SIZE, figures_file) !=
            static_cast<size_t>(DETAIL_SIZE)) {
            detail_count = static_cast<int16_t>(last + 1);
            return false;
        }
        detail_array[i] = byte_order::in_file_order(detail_array[i]);
        if (detail_array[i].type > 0) last = i;
    }
    detail_count = static_cast<int16_t>(last + 1);
    return true;
}

// A stored figure with more slots than detail_array holds was not written by
// this editor; loading a part of it and saving that back would lose the rest.
bool fits_detail_array() {
    if (file_header.count <= MAX_DETAILS) return true;
    std::snprintf(message_buffer, sizeof message_buffer,
                  "Figure %s has %d details, more than %d: not loaded.", file_header.name,
                  file_header.count, MAX_DETAILS);
    c_error(message_buffer);
    return false;
}

bool write_detail(const FIG_DETAIL& d) {
    const FIG_DETAIL out = byte_order::in_file_order(d);
    return std::fwrite(&out, DETAIL_SIZE, 1, figures_file) == 1;
}

bool write_header(const FIG_HEADER& h) {
    const FIG_HEADER out = byte_order::in_file_order(h);
    return std::fwrite(&out, HEADER_SIZE, 1, figures_file) == 1;
}

// Writes `capacity` slots: the records of detail_array, then empty slots for
// any capacity beyond it.
bool write_details(int16_t capacity) {
    const int from_array = std::min<int>(capacity, MAX_DETAILS);
    for (int i = 0; i < from_array; ++i)
        if (!write_detail(detail_array[i])) return false;
    const FIG_DETAIL empty{DETAIL_EMPTY, 0.0f, 0.0f};
    for (int i = from_array; i < capacity; ++i)
        if (!write_detail(empty)) return false;
    return true;
}

bool write_figure(int16_t capacity) {
    if (!seek(figure_offset)) return false;
    current_figure.count = capacity;
    return write_header(current_figure) && write_details(capacity);
}

// Marks the stored copy in file_header superseded, then finds a new place.
bool supersede_and_move(int16_t& capacity) {
    file_header.deleted = 1;
    if (!seek(figure_offset) || !write_header(file_header)) return false;
    figure_offset = find_figure_space(&capacity);
    return figure_offset >= 0;
}

enum class Place { Found, Failed, Reported };

// Finds where the current figure goes when it already has a record at
// figure_offset; capacity becomes the number of slots to write.
Place place_stored_figure(int16_t& capacity) {
    if (!seek(figure_offset)) return Place::Failed;
    const Read got = read_header();
    if (got == Read::End) return Place::Found;
    if (got == Read::Error) return Place::Failed;
    if (std::strcmp(file_header.name, current_figure.name) != 0) {
        std::snprintf(message_buffer, sizeof message_buffer,
                      "Sanity check: mismatched names %s & %s", current_figure.name,
                      file_header.name);
        c_error(message_buffer);
        return Place::Reported;
    }
    if (detail_count > file_header.count)
        return supersede_and_move(capacity) ? Place::Found : Place::Failed;
    capacity = file_header.count;
    return Place::Found;
}

Place place_figure(int16_t& capacity) {
    capacity = detail_count;
    if (figure_offset >= 0) {
        const Place placed = place_stored_figure(capacity);
        if (placed != Place::Found) return placed;
    }
    if (figure_offset < 0) figure_offset = find_figure_space(&capacity);
    return figure_offset >= 0 ? Place::Found : Place::Failed;
}

}  // namespace

int16_t figure_allotment(int16_t n) {
    if (n <= 0) return 0;
    return static_cast<int16_t>(std::min(MAX_DETAILS, (6 * n - 1) / 5));
}

int16_t open_figures_file(int16_t create) {
    close_figures_file();
    figures_file = std::fopen(figures_file_name, "r+b");
    if (figures_file == nullptr && create == 1) {
        figures_file = std::fopen(figures_file_name, "w+b");
        if (figures_file == nullptr) {
            std::snprintf(message_buffer, sizeof message_buffer, "Creation error on \"%s\"",
                          figures_file_name);
            c_error(message_buffer);
        }
    }
    if (figures_file == nullptr) {
        // No stream is open, so no file is either: the commands ask again.
        figures_file_name[0] = 0;
        return 2;
    }
    show_status();
    return 0;
}

int16_t list_figures() {
    if (!seek(0)) return -1;
    show_list_window();
    int16_t column = 1, row = 1;
    for (int64_t offset = 0;;) {
        const Read got = read_header();
        if (got == Read::Error) return -1;
        if (got == Read::End) break;
        if (file_header.version != FIG_VERSION) {
            report_version_at(offset);
            c_set_twindow(LIST_WINDOW, 0, 0);
            return -1;
        }
        if (file_header.deleted == 0) list_name(column, row);
        offset = next_record(offset);
        if (offset < 0) {
            c_set_twindow(LIST_WINDOW, 0, 0);
            return -1;
        }
        if (!skip_to(offset)) return -1;
    }
    c_set_twindow(LIST_WINDOW, 0, 0);
    return 0;
}

int32_t load_figure(const char* name) {
    if (!seek(0)) return -1;
    for (int64_t offset = 0;;) {
        if (read_header() != Read::Ok) return -2;
        if (file_header.version != FIG_VERSION) {
            report_load_version();
            return -1;
        }
        if (file_header.deleted == 0 && file_header.count >= 0 &&
            same_name_ignoring_case(file_header.name, name)) {
            if (!fits_detail_array()) return -1;
            return read_details() ? static_cast<int32_t>(offset) : -1;
        }
        offset = next_record(offset);
        if (offset < 0 || !skip_to(offset)) return -1;
    }
}

int32_t find_figure_space(int16_t* capacity) {
    const int16_t n = *capacity;
    if (!seek(0)) return -1;
    int64_t offset = 0, found = -1;
    for (;;) {
        const Read got = read_header();
        if (got == Read::Error) return -1;
        if (got == Read::End) break;
        // A free record larger than detail_array could not be loaded again.
        if (found < 0 && file_header.deleted != 0 && file_header.count >= n &&
            file_header.count <= MAX_DETAILS)
            found = offset;
        if (file_header.deleted == 0 && std::strcmp(file_header.name, current_figure.name) == 0) {
            c_error("Duplicate figure name.  Please remove or save as another figure.");
            return -1;
        }
        if (file_header.version != FIG_VERSION) {
            report_version_in_file();
            return -1;
        }
        offset = next_record(offset);
        if (offset < 0 || !skip_to(offset)) return -1;
    }
    if (found < 0) {
        // The end of the chain: where the next header would start, so that
        // a torn header at the end of the file is written over.
        *capacity = figure_allotment(n);
        return static_cast<int32_t>(offset);
    }
    // A free record is reused whole, so every record still starts where the
    // one before it ends.
    if (!seek(found) || read_header() != Read::Ok) return -1;
    *capacity = file_header.count;
    return static_cast<int32_t>(found);
}

void save_figure() {
    if (figures_file == nullptr) {
        report_io_error();
        return;
    }
    int16_t capacity = 0;
    const Place placed = place_figure(capacity);
    if (placed == Place::Reported) return;
    const bool written = placed == Place::Found && write_figure(capacity);
    // Flushed before the command returns, so a saved figure survives the end
    // of the process; a failed flush is a failed save.
    const bool flushed = std::fflush(figures_file) == 0;
    if (!written || !flushed)
        report_io_error();
    else
        note_figure_saved();
}
