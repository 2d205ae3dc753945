// The menu bar and its drop-downs.
#include "editor.h"

namespace {

// A drop-down entry: a leaf at the given row of window 8. The handler is
// that of the menu-bar item opening the table; leaves never call it.
constexpr MENU_ITEM entry(int16_t row, const char* label, int16_t (*handler)()) {
    // Window and row identify an entry: value_of in keys.cpp computes window * 100 + row, so row 3
    // of window 8 gives 803.
    return {DROP_DOWN_WINDOW, row, label, NO_CHILD, 1, 1, 1, 1, 1, handler};
}

// Table walks stop on MENU_END in the window field, and must test it before the label, which is
// null here and would break strcmp.
constexpr MENU_ITEM table_end{MENU_END, 0, nullptr, 0, 0, 0, 0, 0, 0, nullptr};

}  // namespace

// bar_item_of searches this table by handler and takes the first match, whose window goes to
// c_menu_choose.
const MENU_ITEM main_menu[] = {
    {2, 1, "INSERT", 8, 3, 2, 3, 13, 10, insert_command},
    {3, 1, "CHANGE", 8, 3, 12, 3, 21, 8, change_command},
    {4, 1, "FIGURES", 8, 3, 22, 3, 28, 9, figures_command},
    {5, 1, "FILES", 8, 3, 50, 3, 58, 4, files_command},
    {6, 1, "VERSION", 9, 1, 3, 2, 47, 22, version_command},
    {7, 1, "EXIT", 8, 1, 70, 2, 77, 2, exit_command},
    table_end,
};

// Rows are tied to insert_command's codes: 801 to 805 each start a shape, 806 to 808 only show the
// status again.
const MENU_ITEM insert_menu[] = {
    entry(1, "line", insert_command),
    entry(2, "rectangle", insert_command),
    entry(3, "arc", insert_command),
    entry(4, "circle", insert_command),
    entry(5, "ellipse", insert_command),
    entry(6, "*fill", insert_command),
    entry(7, "*fixed text", insert_command),
    entry(8, "*idden text", insert_command),
    table_end,
};

const MENU_ITEM change_menu[] = {
    entry(1, "*delete", change_command),
    entry(2, "redraw", change_command),
    entry(3, "origin", change_command),
    entry(4, "scale", change_command),
    entry(5, "*def color", change_command),
    entry(6, "*re-color", change_command),
    table_end,
};

// Shortcuts find "save", "save as" and "new" by exact label; a renamed entry would yield 0.
const MENU_ITEM figures_menu[] = {
    entry(1, "list", figures_command),
    entry(2, "display", figures_command),
    entry(3, "new", figures_command),
    entry(4, "edit", figures_command),
    {DROP_DOWN_WINDOW, 5, "save", NO_CHILD, 1, 40, 11, 58, 13, figures_command},
    entry(6, "save as", figures_command),
    entry(7, "*emove", figures_command),
    table_end,
};

// Ctrl+O looks up "open" here, giving 801.
const MENU_ITEM files_menu[] = {
    entry(1, "open", files_command),
    entry(2, "save???", files_command),
    table_end,
};

// Must stay in row 1, since exit_command compares the choice with 801.
const MENU_ITEM exit_menu[] = {
    entry(1, "Confirm", exit_command),
    table_end,
};
