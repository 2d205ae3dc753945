// The list of the live figures of the file, four names to a row, a window
// at a time.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor.h"
#include "figfile.h"

namespace {

using figfile::Chain;

constexpr int16_t ESCAPE = 27;
constexpr char MORE_TEXT[] = "More follow: a key or click shows them, Escape or right button ends.";

void report_version_at(int64_t offset) {
    std::snprintf(message_buffer, sizeof message_buffer,
                  "Figures File version error:  version should be %ld but is %ld at offset %ld",
                  static_cast<long>(FIG_VERSION), static_cast<long>(file_header.version),
                  static_cast<long>(offset));
    c_error(message_buffer);
}

// Why the walk stopped before the end of the chain.
void report_stop(Chain::Step step, int64_t offset) {
    switch (step) {
        case Chain::Step::Version:
            report_version_at(offset);
            return;
        case Chain::Step::BadCount:
            report_bad_count(file_header.count, offset);
            return;
        case Chain::Step::ReadError:
        case Chain::Step::SeekError:
            report_io_error();
            return;
        case Chain::Step::Record:
        case Chain::Step::End:
            return;
    }
}

void show_list_window() {
    c_position_twindow(LIST_WINDOW, 2, 3, screen_columns - 1, screen_rows - 2);
    c_setcol(LIST_WINDOW, TWIN_FILL, 0);
    c_set_twindow(LIST_WINDOW, 1, 0);
}

void hide_list_window() { c_set_twindow(LIST_WINDOW, 0, 0); }

// Waits for the user after a full page: true for a key or a left press,
// false for Escape or a right press. Only what comes after the call counts.
// Each round pumps once (for the keyboard) and then reads both buttons.
bool next_page_wanted() {
    c_drop_earlier_input();
    for (;;) {
        if (c_key_waiting()) return c_take_key() != ESCAPE;
        if (mouse_take_presses(MOUSE_RIGHT) != 0) return false;
        if (mouse_take_presses(MOUSE_LEFT) != 0) return true;
    }
}

// Where the next name goes. A page break needs the window's last row for
// the line that says more names follow, so the names of the last row are
// held back until it is known whether the rest of the list fits there: a
// list that fits the window is shown whole, without a break.
class ListPlace {
public:
    ListPlace() {
        const TWINDOW& w = twindows[LIST_WINDOW];
        last_row_ = static_cast<int16_t>(w.bottom - w.top + 1);
        per_row_ = static_cast<size_t>((screen_columns - 1) / NAME_STEP + 1);
    }

    // False when the user ends the list at a page break.
    bool write(const char* name) {
        if (row_ < last_row_ || last_row_ <= 1) {
            put(name);
            return true;
        }
        if (held_.size() == per_row_) {
            if (!turn_page()) return false;
            flush();
            return write(name);
        }
        held_.emplace_back(name);
        return true;
    }

    // The names held back go onto the last row: nothing follows them.
    void flush() {
        for (const std::string& name : held_) put(name.c_str());
        held_.clear();
    }

private:
    static constexpr int16_t NAME_STEP = 20;

    void put(const char* name) {
        c_set_tposition(LIST_WINDOW, column_, row_);
        c_write(LIST_WINDOW, name);
        column_ += NAME_STEP;
        if (column_ > screen_columns) {
            column_ = 1;
            ++row_;
        }
    }

    bool turn_page() {
        c_set_tposition(LIST_WINDOW, 1, last_row_);
        c_write(LIST_WINDOW, MORE_TEXT);
        if (!next_page_wanted()) return false;
        c_clear_window(LIST_WINDOW, TEXT);
        column_ = 1;
        row_ = 1;
        return true;
    }

    int16_t column_ = 1;
    int16_t row_ = 1;
    int16_t last_row_ = 1;
    size_t per_row_ = 1;
    std::vector<std::string> held_;
};

}  // namespace

int16_t list_figures() {
    follow_replaced_file();
    Chain chain(figures_file);
    if (figures_file == nullptr) return -1;
    if (!chain.start()) {
        report_io_error();
        return -1;
    }
    show_list_window();
    ListPlace place;
    for (;;) {
        const Chain::Step step = chain.next();
        file_header = chain.header();
        if (step != Chain::Step::Record) place.flush();
        if (step == Chain::Step::End) break;
        if (step != Chain::Step::Record) {
            // The names shown so far stay on the screen under the message.
            report_stop(step, chain.offset());
            hide_list_window();
            return -1;
        }
        if (file_header.deleted == 0 && !place.write(file_header.name)) break;
    }
    hide_list_window();
    return 0;
}
