// The keys of the menu bar's wait: the shortcuts, each choosing the menu
// entry whose command it runs, the help window that lists every key, and
// Escape while INSERT waits for a pick.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "device.h"
#include "editor.h"

namespace {

constexpr int16_t KEY_ESCAPE = 27;
constexpr int16_t SCAN_F1 = 59;
constexpr int16_t HELP_WINDOW = 14;

// A shortcut: the entry `label` of the drop-down `table`, which the menu
// bar's item with `handler` opens.
struct Shortcut {
    int16_t key;
    int16_t (*handler)();
    const MENU_ITEM* table;
    const char* label;
};

const std::array<Shortcut, 4> shortcuts{{
    {dev::control_code('s'), figures_command, figures_menu, "save"},
    {dev::KEY_SAVE_AS, figures_command, figures_menu, "save as"},
    {dev::control_code('o'), files_command, files_menu, "open"},
    {dev::control_code('n'), figures_command, figures_menu, "new"},
}};

const MENU_ITEM* bar_item_of(int16_t (*handler)()) {
    for (const MENU_ITEM* it = main_menu; it->window != MENU_END; ++it)
        if (it->handler == handler) return it;
    return nullptr;
}

int16_t value_of(const MENU_ITEM* table, const char* label) {
    for (const MENU_ITEM* it = table; it->window != MENU_END; ++it)
        if (std::strcmp(it->label, label) == 0)
            return static_cast<int16_t>(it->window * 100 + it->row);
    return 0;
}

bool choose_shortcut(int16_t key) {
    for (const Shortcut& s : shortcuts) {
        if (s.key != key) continue;
        const MENU_ITEM* item = bar_item_of(s.handler);
        if (item) c_menu_choose(item->window, value_of(s.table, s.label));
        return true;
    }
    return false;
}

}  // namespace

// Every key of the editor, as the help window and --help list them.
const std::array<KeyHelp, KEY_HELP_COUNT> key_help{{
    {"F10", "menus (arrows, Enter)"},
    {"Alt+I, Alt+C", "INSERT, CHANGE"},
    {"Alt+F, Alt+L", "FIGURES, FILES"},
    {"Alt+V, Alt+E", "VERSION, EXIT"},
    {"Escape", "close menu, end INSERT"},
    {"right button", "end INSERT"},
    {"Ctrl+S", "save the figure"},
    {"Ctrl+Shift+S", "save as"},
    {"Ctrl+O", "open a figures file"},
    {"Ctrl+N", "new figure"},
    {"Ctrl+E", "write a picture"},
    {"Ctrl+Q", "end the editor"},
    {"Ctrl+Z, Ctrl+Y", "undo, redo"},
    {"Ctrl+A", "select all"},
    {"Ctrl+C, Ctrl+V", "copy, paste"},
    {"Ctrl+D", "duplicate"},
    {"Delete", "delete selection"},
    {"arrows", "move it (Shift: 10)"},
    {"R, Shift+R", "turn right, left"},
    {"H, V", "mirror across, down"},
    {"G, P", "grid, snap to points"},
    {"[, ]", "finer, coarser grid"},
    {"F1, ?", "these keys"},
}};

void write_key_help(FILE* out) {
    for (const KeyHelp& k : key_help) std::fprintf(out, "  %-16s %s\n", k.keys, k.effect);
}

// One column of keys on a 40-column screen, two side by side on a wider
// one; the window closes at the next key or left press.
void show_key_help() {
    constexpr int COLUMN_WIDTH = 38;
    const int columns = text_columns >= 2 * COLUMN_WIDTH + 2 ? 2 : 1;
    const int rows = (KEY_HELP_COUNT + columns - 1) / columns;
    const int room = text_rows - 2;  // rows 2 to text_rows - 1
    // The closing line after a blank one, or right after the keys, or (on
    // the smallest screens) left out.
    const int closing_row = rows + 2 <= room ? rows + 2 : rows + 1;
    const int height = std::min(closing_row, room);
    const int width = columns * COLUMN_WIDTH;
    const int left = std::max(2, (text_columns - width) / 2 + 1);
    const int top = std::max(2, (text_rows - height) / 2 + 1);
    c_position_twindow(HELP_WINDOW, static_cast<int16_t>(left), static_cast<int16_t>(top),
                       static_cast<int16_t>(std::min(left + width - 1, text_columns - 1)),
                       static_cast<int16_t>(top + height - 1));
    c_set_twindow(HELP_WINDOW, 1, 1);
    std::array<char, 64> line{};
    for (int i = 0; i < KEY_HELP_COUNT; ++i) {
        c_set_tposition(HELP_WINDOW, static_cast<int16_t>(1 + (i / rows) * COLUMN_WIDTH),
                        static_cast<int16_t>(1 + i % rows));
        std::snprintf(line.data(), line.size(), "%-14s %s", key_help[i].keys, key_help[i].effect);
        c_write(HELP_WINDOW, line.data());
    }
    if (closing_row <= room) {
        c_set_tposition(HELP_WINDOW, 1, static_cast<int16_t>(closing_row));
        c_write(HELP_WINDOW, "Any key closes this window.");
    }
    c_wait_any_key();
    c_set_twindow(HELP_WINDOW, 0, 1);
    c_restore_gstate();
}

bool take_shortcut_key(int16_t key, WaitPlace place) {
    if (place == WaitPlace::pick) {
        if (key != KEY_ESCAPE) return false;
        c_end_pick();
        return true;
    }
    if (choose_shortcut(key)) return true;
    if (key == dev::control_code('q')) {
        close_requested();
        return true;
    }
    if (key == dev::control_code('e')) {
        picture_command();
        return true;
    }
    if (key == EXTENDED_KEY + SCAN_F1 || key == '?') {
        show_key_help();
        return true;
    }
    return c_menu_key(key);
}
