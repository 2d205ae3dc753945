// The library's shared state, the check of a window number and the error
// window.
#include <cstdarg>
#include <cstdio>

#include "device.h"
#include "winlib.h"

// Holds the state the window functions share and reports their errors. A failed check formats its
// message into error_text, and c_error shows it in text window 0, waits for a key or left press,
// then hides the window. A report therefore blocks its caller until the user answers.
std::array<GWINDOW, NUM_WINDOWS> gwindows{};
std::array<TWINDOW, NUM_WINDOWS> twindows{};

int16_t screen_width = 0, screen_height = 0, text_columns = 0, text_rows = 0;
double pixel_aspect = 1.0;
int16_t current_color = -1;
uint8_t single_gwindow = 1;
double pen_x = 0.0, pen_y = 0.0, pen_z = 0.0;

char error_text[ERROR_TEXT_SIZE] = {};

std::array<uint8_t*, 2> row_save{};
std::array<uint8_t*, 2> column_save{};
int16_t pick_color = 14;

// Outside the table's range, so the first c_write to a window selects it on the device.
int16_t current_twindow = NO_TWINDOW;
int16_t cell_width = 0, cell_height = 0;

int16_t menu_parent_window = -2;
int16_t menu_parent_row = -2;
int16_t menu_left_was_down = 0;
MenuKeys menu_keys;

void c_error_format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(error_text, sizeof error_text, format, args);
    va_end(args);
    c_error(error_text);
}

// Returns 0 for a valid pair, 2 for a wrong mode (tested first) and 1 for a wrong number.
int16_t c_check_window(int16_t window, int16_t mode, const char* name) {
    if (mode != GRAPHICS && mode != TEXT) {
        c_error_format(
            "%s:  mode %d should be either Manifest Constant GRAPHICS (%d) or TEXT (%d).\n", name,
            mode, GRAPHICS, TEXT);
        return 2;
    }
    if (window >= 0 && window < NUM_WINDOWS) return 0;
    if (mode == GRAPHICS)
        c_error_format("%s:  graphics window %d out of range 0 - %d.\n", name, window, NUM_WINDOWS);
    else
        c_error_format("%s:  text window %d out of range 0 - %d.\n", name, window, NUM_WINDOWS);
    return 1;
}

void c_error(const char* message) {
    // Passing the window's own colour changes only the wrap; it also clears current_twindow, so
    // the device takes the new wrap when c_set_twindow selects the window.
    c_setcol(0, static_cast<int16_t>(TWIN_TEXT | WRAP_WORDS), twindows[0].text_color);
    c_set_twindow(0, 1, 1);
    c_set_tposition(0, 1, 1);
    c_write(0, "Error - ");
    c_write(0, message);
    c_set_tposition(0, 20, 3);
    c_write(0, "Enter any key to continue");
    c_wait_any_key();
    c_set_twindow(0, 0, 1);
}

namespace {

int16_t left_presses() {
    int16_t state = 0, count = 0, x = 0, y = 0;
    mouse_press_info(MOUSE_LEFT, &state, &count, &x, &y);
    return count;
}

}  // namespace

void c_drop_earlier_input() {
    // Must precede the discards: input taken in after them would end the wait at once.
    dev::catch_up();  // shows the screen and takes in what came before it
    dev::discard_keys();
    for (int16_t button : {MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE}) mouse_take_presses(button);
}

// Only a key or a left press made after the window showed ends the wait.
void c_wait_any_key() {
    dev::Keyboard& keyboard = dev::machine().keyboard;
    c_drop_earlier_input();
    for (;;) {
        if (keyboard.key_waiting()) {
            // A code of 0 is the first half of a two-code key; the second is read too, or it would
            // pass for another key.
            if (keyboard.read_key() == 0) keyboard.read_key();
            return;
        }
        if (left_presses() != 0) return;
    }
}

void c_restore_gstate() {
    dev::Raster& screen = dev::machine().screen;
    screen.set_color(current_color);
    // With 0 only the colour is restored and the viewport stays as it was.
    if (single_gwindow == 0) return;
    const GWINDOW& w = gwindows[single_gwindow];
    screen.set_viewport(w.dev_left, w.dev_top, w.dev_right, w.dev_bottom);
}
