// The mouse interface: fourteen thin requests over the machine's mouse
// driver. The requests that read input pump the host first, once per
// request, so that polling loops see events as they come and the desktop
// host can sleep while nothing happens; two more take the first look of a
// wait without pumping.

#include <array>

#include "device.h"
#include "winlib.h"

namespace {

dev::MouseDriver& driver() { return dev::machine().mouse; }

struct TextPointer {
    uint16_t first, second;
};

// Entry 0 is a hardware cursor (scan lines), 1 to 3 software cursors
// (screen mask, cursor mask). Filled by the first reset only.
std::array<TextPointer, 4> text_pointers{};
bool text_pointers_unfilled = true;

constexpr std::array<TextPointer, 4> default_text_pointers{
    {{0, 12}, {0x77FF, 0x7700}, {0x77FF, 0xEA00}, {0x77FF, 0xEA00}}};

bool is_text_pointer_entry(int16_t entry) {
    return entry >= 0 && entry < static_cast<int16_t>(text_pointers.size());
}

// The driver numbers its buttons 0 left, 1 right, 2 middle.
int16_t button_index(int16_t button) { return static_cast<int16_t>(button / 2); }

void report(const dev::MouseDriver::ButtonInfo& info, int16_t* state, int16_t* count, int16_t* x,
            int16_t* y) {
    *state = info.state;
    *count = info.count;
    *x = info.x;
    *y = info.y;
}

}  // namespace

int16_t mouse_reset() {
    if (text_pointers_unfilled) {
        text_pointers = default_text_pointers;
        text_pointers_unfilled = false;
    }
    return driver().reset();
}

// Two shows undo up to two hides; the pickers end with two hides.
void mouse_show() {
    driver().show();
    driver().show();
}

void mouse_hide() { driver().hide(); }

void mouse_get_state(int16_t* buttons, int16_t* x, int16_t* y) {
    dev::pump();
    driver().get_state(*buttons, *x, *y);
}

void mouse_set_position(int16_t x, int16_t y) { driver().set_position(x, y); }

void mouse_press_info(int16_t button, int16_t* state, int16_t* count, int16_t* x, int16_t* y) {
    dev::pump();
    report(driver().press_info(button_index(button)), state, count, x, y);
}

void mouse_release_info(int16_t button, int16_t* state, int16_t* count, int16_t* x, int16_t* y) {
    dev::pump();
    report(driver().release_info(button_index(button)), state, count, x, y);
}

void mouse_set_x_range(int16_t min_x, int16_t max_x) { driver().set_x_range(min_x, max_x); }

void mouse_set_y_range(int16_t min_y, int16_t max_y) { driver().set_y_range(min_y, max_y); }

void mouse_set_graphics_cursor(int16_t shape) {
    const auto& shapes = dev::pointer_shapes();
    const bool known = shape >= 0 && shape < static_cast<int16_t>(shapes.size());
    driver().set_shape(shapes[known ? shape : 0]);
}

// The text pointer shows only on a text-mode screen, which this driver never
// has; the request keeps the table. An entry outside 0 to 3 is ignored.
void mouse_set_text_cursor(int16_t entry, int16_t replace, uint16_t first, uint16_t second) {
    if (!is_text_pointer_entry(entry)) return;
    if (replace != 0) text_pointers[entry] = {first, second};
}

void mouse_get_text_cursor(int16_t entry, uint16_t* first, uint16_t* second) {
    const TextPointer p = is_text_pointer_entry(entry) ? text_pointers[entry] : TextPointer{0, 0};
    *first = p.first;
    *second = p.second;
}

void mouse_get_motion(int16_t* horizontal, int16_t* vertical) {
    dev::pump();
    driver().get_motion(*horizontal, *vertical);
}

void mouse_set_handler(int16_t event_mask,
                       void (*routine)(int16_t event_mask, int16_t buttons, int16_t x, int16_t y)) {
    driver().set_handler(
        event_mask, routine ? dev::MouseDriver::Handler(routine) : dev::MouseDriver::Handler());
}

void mouse_set_ratio(int16_t horizontal, int16_t vertical) {
    driver().set_ratio(horizontal, vertical);
}

void mouse_get_state_unpumped(int16_t* buttons, int16_t* x, int16_t* y) {
    driver().get_state(*buttons, *x, *y);
}

int16_t mouse_take_presses(int16_t button) {
    return driver().press_info(button_index(button)).count;
}

int16_t mouse_press_shifted() { return driver().last_press_shifted() ? 1 : 0; }

void mouse_take_wheel(int16_t* plain, int16_t* shifted, int16_t* sideways) {
    const dev::MouseDriver::WheelInfo wheel = driver().take_wheel();
    *plain = wheel.plain;
    *shifted = wheel.shifted;
    *sideways = wheel.sideways;
}
