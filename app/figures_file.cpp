// The editor's operations on its figures file, over the editor state: the
// records are read and written by figfile, the messages shown here.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "editor.h"
#include "figfile.h"

namespace {

using figfile::Chain;
using figfile::Outcome;

void report_bad_count(int16_t count, int64_t offset) {
    std::snprintf(message_buffer, sizeof message_buffer,
                  "Figures File error:  bad record count %d at offset %ld: file %s", count,
                  static_cast<long>(offset), figures_file_name);
    c_error(message_buffer);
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

// Reads the details of the figure at offset whose header is in file_header
// into detail_array. False when the details end early; detail_count then
// holds the elements read so far.
bool read_details(int64_t offset) {
    std::memcpy(&current_figure, &file_header, sizeof current_figure);
    for (FIG_DETAIL& d : detail_array) d.type = DETAIL_EMPTY;
    const int got = figfile::read_details(figures_file, offset, file_header, detail_array);
    detail_count =
        figfile::elements_in_use(std::span<const FIG_DETAIL>(detail_array, std::max(got, 0)));
    return got == file_header.count;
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

bool write_figure(int16_t capacity) {
    current_figure.count = capacity;
    const std::span<const FIG_DETAIL> slots(detail_array, std::min<int>(capacity, MAX_DETAILS));
    return figfile::write_record(figures_file, figure_offset, current_figure, slots, capacity);
}

// Marks the stored copy at figure_offset superseded, then finds a new place.
bool supersede_and_move(int16_t& capacity) {
    file_header.deleted = 1;
    if (!figfile::mark_superseded(figures_file, figure_offset)) return false;
    figure_offset = find_figure_space(&capacity);
    return figure_offset >= 0;
}

enum class Place { Found, Failed, Reported };

// Finds where the current figure goes when it already has a record at
// figure_offset; capacity becomes the number of slots to write.
Place place_stored_figure(int16_t& capacity) {
    const figfile::Read got = figfile::read_header_at(figures_file, figure_offset, file_header);
    if (got == figfile::Read::End) return Place::Found;
    if (got == figfile::Read::Error) return Place::Failed;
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

int16_t figure_allotment(int16_t n) { return figfile::allotment(n); }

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
    Chain chain(figures_file);
    if (figures_file == nullptr || !chain.start()) return -1;
    show_list_window();
    int16_t column = 1, row = 1;
    for (;;) {
        const Chain::Step step = chain.next();
        file_header = chain.header();
        if (step == Chain::Step::End) break;
        if (step == Chain::Step::ReadError || step == Chain::Step::SeekError) return -1;
        if (step == Chain::Step::BadCount) {
            report_bad_count(file_header.count, chain.offset());
            c_set_twindow(LIST_WINDOW, 0, 0);
            return -1;
        }
        if (file_header.version != FIG_VERSION) {
            report_version_at(chain.offset());
            c_set_twindow(LIST_WINDOW, 0, 0);
            return -1;
        }
        if (file_header.deleted == 0) list_name(column, row);
    }
    c_set_twindow(LIST_WINDOW, 0, 0);
    return 0;
}

int32_t load_figure(const char* name) {
    if (figures_file == nullptr) return -1;
    const figfile::Search found = figfile::find_figure(figures_file, name, figfile::Case::Ignored);
    file_header = found.header;
    switch (found.outcome) {
        case Outcome::Found:
            if (!fits_detail_array()) return -1;
            return read_details(found.offset) ? static_cast<int32_t>(found.offset) : -1;
        case Outcome::NotFound:
        case Outcome::ReadError:
            return -2;
        case Outcome::Version:
            report_load_version();
            return -1;
        case Outcome::BadCount:
            report_bad_count(file_header.count, found.offset);
            return -1;
        case Outcome::Duplicate:
        case Outcome::SeekError:
            break;
    }
    return -1;
}

int32_t find_figure_space(int16_t* capacity) {
    if (figures_file == nullptr) return -1;
    const figfile::Search room =
        figfile::find_room(figures_file, current_figure.name, *capacity, -1);
    file_header = room.header;
    switch (room.outcome) {
        case Outcome::Found:
            *capacity = room.capacity;
            return static_cast<int32_t>(room.offset);
        case Outcome::Duplicate:
            c_error("Duplicate figure name.  Please remove or save as another figure.");
            return -1;
        case Outcome::Version:
            report_version_in_file();
            return -1;
        case Outcome::BadCount:
            report_bad_count(file_header.count, room.offset);
            return -1;
        case Outcome::NotFound:
        case Outcome::ReadError:
        case Outcome::SeekError:
            break;
    }
    return -1;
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
    if (!written || !flushed) report_io_error();
}
