// Good news, such as a figure brought back: told where errors are told,
// in a window of its own colours that is not headed "Error", and kept until
// the user presses a key or the left button.
#include "editor.h"

namespace {

constexpr int16_t NOTICE_BORDER = 2;  // green, where an error's is red
constexpr int16_t NOTICE_FILL = 7;
constexpr int16_t NOTICE_TEXT = 10;  // light green, where an error's is light red

}  // namespace

void show_notice(const char* text) {
    c_position_twindow(NOTICE_WINDOW, 2, static_cast<int16_t>(text_rows - 2),
                       static_cast<int16_t>(text_columns - 1), text_rows);
    c_setcol(NOTICE_WINDOW, TWIN_BORDER, NOTICE_BORDER);
    c_setcol(NOTICE_WINDOW, TWIN_FILL, NOTICE_FILL);
    c_setcol(NOTICE_WINDOW, static_cast<int16_t>(TWIN_TEXT | WRAP_WORDS), NOTICE_TEXT);
    c_set_twindow(NOTICE_WINDOW, 1, 1);
    c_set_tposition(NOTICE_WINDOW, 1, 1);
    c_write(NOTICE_WINDOW, text);
    c_set_tposition(NOTICE_WINDOW, 20, 3);
    c_write(NOTICE_WINDOW, "Enter any key to continue");
    c_wait_any_key();
    c_set_twindow(NOTICE_WINDOW, 0, 1);
    c_restore_gstate();
}
