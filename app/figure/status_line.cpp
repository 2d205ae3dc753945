// The status line and the title row: the figure's scale, element count,
// name and file below the figure, and the editor's name at the top.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "editor.h"

namespace {

// Windows that show_title reopens, in order.
constexpr std::array<int16_t, 7> reopened{2, 3, 4, 5, 6, 7, STATUS_WINDOW};

// A long path is shown by its end, which names the file; wrapping would
// scroll the whole line away.
void write_file_name() {
    constexpr int16_t column = 55;
    const TWINDOW& status = twindows[STATUS_WINDOW];
    const int room = status.right - status.left + 1 - (column - 1);
    c_set_tposition(STATUS_WINDOW, column, 1);
    c_write(STATUS_WINDOW, file_name_end(static_cast<size_t>(std::max(room, 0))).c_str());
}

}  // namespace

void show_title() {
    c_clear_window(TITLE_WINDOW, TEXT);
    c_set_tposition(TITLE_WINDOW, 3, 1);
    c_write(TITLE_WINDOW, "FIGURES EDITOR");
    for (int16_t window : reopened) c_set_twindow(window, 1, 0);
}

std::string file_name_end(size_t room) {
    const std::string_view name(figures_file_name);
    if (name.size() <= room) return std::string(name);
    constexpr std::string_view cut = "...";
    if (room <= cut.size()) return std::string(name.substr(name.size() - room));
    return std::string(cut) + std::string(name.substr(name.size() - (room - cut.size())));
}

void show_status() {
    c_clear_window(STATUS_WINDOW, TEXT);
    if (current_figure.name[0] != '\0') {
        c_set_tposition(STATUS_WINDOW, 1, 1);
        std::snprintf(message_buffer, sizeof message_buffer, "Scale:%5.2f",
                      static_cast<double>(current_figure.scale));
        c_write(STATUS_WINDOW, message_buffer);
    }
    c_set_tposition(STATUS_WINDOW, 20, 1);
    std::snprintf(message_buffer, sizeof message_buffer, "%d", detail_count);
    c_write(STATUS_WINDOW, message_buffer);
    c_set_tposition(STATUS_WINDOW, 35, 1);
    c_write(STATUS_WINDOW, current_figure.name);
    write_file_name();
}
