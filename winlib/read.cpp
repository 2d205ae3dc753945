// Keyboard line entry: a prompt, then keys echoed into the text window
// until Enter or until the line holds its most characters. c_read takes
// every code as it comes; c_read_entry, for names and numbers, keeps only
// printable characters, ends at Escape and ignores keys typed before it.

#include <algorithm>
#include <iterator>
#include <string_view>

#include "device.h"
#include "winlib.h"

namespace {

// Drops the keys typed before the entry was asked for: those the keyboard
// holds and those still waiting before the last press or release that
// waits. The keys after the click that asked for the entry (the pump stops
// right after it) are the entry's first keys.
void drop_keys_before_the_entry() {
    dev::Machine& m = dev::machine();
    m.keyboard.clear();
    const auto is_button = [](const dev::InputEvent& e) {
        return e.kind == dev::InputEvent::PRESS || e.kind == dev::InputEvent::RELEASE;
    };
    const auto last_button = std::find_if(m.pending.rbegin(), m.pending.rend(), is_button).base();
    const auto kept = std::remove_if(m.pending.begin(), last_button, [](const dev::InputEvent& e) {
        return e.kind == dev::InputEvent::KEY;
    });
    m.pending.erase(kept, last_button);
}

constexpr int16_t KEY_ENTER = 13;
constexpr int16_t KEY_BACKSPACE = 8;
constexpr int16_t KEY_ESCAPE = 27;
constexpr int16_t KEY_DELETE = 127;

dev::Raster& screen() { return dev::machine().screen; }

// Wipes the cell left of the text position and leaves the position on it.
// At column 1 (the echo has wrapped) the screen is left alone.
void wipe_previous_cell() {
    int16_t row = 0, column = 0;
    screen().get_text_position(row, column);
    if (column <= 1) return;
    screen().set_text_position(row, static_cast<int16_t>(column - 1));
    screen().output_text(" ");
    screen().set_text_position(row, static_cast<int16_t>(column - 1));
}

// The echo goes straight to the device, so it shows in the colour the
// device holds even when the window's own text colour is -1.
void echo(char c) { screen().output_text(std::string_view(&c, 1)); }

dev::Keyboard& keyboard() { return dev::machine().keyboard; }

// Backspace: the last character leaves the line and the screen.
void take_back(int16_t& n) {
    if (n == 0) return;
    --n;
    wipe_previous_cell();
}

void store(char* line, int16_t& n, int16_t code) {
    const char c = static_cast<char>(code);
    echo(c);
    line[n++] = c;
}

// Tab, the other control codes and Delete have no place in a name.
bool is_printable(int16_t code) { return code >= 32 && code != KEY_DELETE; }

}  // namespace

int16_t c_read(int16_t window, const char* prompt, int16_t max, char* line) {
    if (c_check_window(window, TEXT, "c_read") != 0) return 0;
    if (twindows[window].hidden == 1) return 0;
    c_write(window, prompt);
    int16_t n = 0;
    while (n < max) {
        const int16_t code = keyboard().read_key();
        if (code == KEY_ENTER) break;
        if (code == KEY_BACKSPACE)
            take_back(n);
        else
            store(line, n, code);
    }
    line[n] = '\0';
    return n;
}

int16_t c_read_entry(int16_t window, const char* prompt, int16_t max, char* line) {
    if (c_check_window(window, TEXT, "c_read_entry") != 0) return 0;
    if (twindows[window].hidden == 1) return 0;
    drop_keys_before_the_entry();
    c_write(window, prompt);
    int16_t n = 0;
    while (n < max) {
        const int16_t code = keyboard().read_key();
        if (code == KEY_ENTER) break;
        if (code == KEY_ESCAPE) {
            line[0] = '\0';
            return ENTRY_CANCELLED;
        }
        if (code == 0)
            keyboard().read_key();  // the second code of a cursor or function key
        else if (code == KEY_BACKSPACE)
            take_back(n);
        else if (is_printable(code))
            store(line, n, code);
    }
    line[n] = '\0';
    return n;
}

bool c_key_waiting() { return keyboard().key_waiting(); }

void c_show_screen() { dev::present(); }

int16_t c_take_key() {
    if (keyboard().empty()) return NO_KEY;
    const int16_t code = keyboard().read_key();
    if (code != 0) return code;
    if (keyboard().empty()) return EXTENDED_KEY;  // the second code went missing
    return static_cast<int16_t>(EXTENDED_KEY + keyboard().read_key());
}
