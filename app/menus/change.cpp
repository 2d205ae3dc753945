// CHANGE: redraw at scale 1, pick a new origin, or type a new scale.
#include <cfloat>
#include <cstdio>
#include <cstdlib>

#include "editor.h"

namespace {

// The limit counts characters, not only digits: "12.34" fills it, point included.
constexpr int16_t SCALE_DIGITS = 5;

void pick_origin() {
    c_clear_window(STATUS_WINDOW, TEXT);
    c_write(STATUS_WINDOW, "Pick new origin.");
    int16_t state = 0;
    double x = 0.0, y = 0.0;
    // A result below 1 means no point was taken: the status line is cleared and the origin stays
    // as it was.
    if (c_get_location(0, MOUSE_LEFT, WORLD, &state, &x, &y) < 1) {
        c_clear_window(STATUS_WINDOW, TEXT);
        return;
    }
    // The mark is switched off while current_figure still holds the old origin, and on again only
    // once both coordinates are replaced.
    draw_origin_mark(0);
    current_figure.origin_x = static_cast<float>(x);
    current_figure.origin_y = static_cast<float>(y);
    draw_origin_mark(1);
}

// A usable scale is positive and stays a positive, finite 32-bit float
// (strtod also takes "inf", "nan" and values beyond the float range).
bool usable_scale(double s) { return s > 0.0 && s <= FLT_MAX && static_cast<float>(s) > 0.0f; }

void ask_scale() {
    c_position_twindow(PROMPT_WINDOW, 2, static_cast<int16_t>(screen_rows - 4), 16,
                       static_cast<int16_t>(screen_rows - 2));
    c_set_twindow(PROMPT_WINDOW, 1, 1);
    std::snprintf(message_buffer, sizeof message_buffer, "Scale =%5.2f",
                  static_cast<double>(current_figure.scale));
    c_write(PROMPT_WINDOW, message_buffer);
    c_set_tposition(PROMPT_WINDOW, 1, 2);
    c_write(PROMPT_WINDOW, "Enter new scale");
    c_set_tposition(PROMPT_WINDOW, 1, 3);
    // The buffer still holds the "Scale =" text, so it is emptied before the read: an entry that
    // takes nothing then converts to 0, which is refused below.
    message_buffer[0] = '\0';
    const int16_t typed = c_read_entry(PROMPT_WINDOW, "", SCALE_DIGITS, message_buffer);
    c_set_twindow(PROMPT_WINDOW, 0, 1);
    if (typed == ENTRY_CANCELLED) return;
    const double s = std::strtod(message_buffer, nullptr);
    // A refused entry leaves the scale and the drawing alone. "1e-50" fits the entry and is
    // positive as a double, but becomes 0 as a float, so it stops here.
    if (!usable_scale(s)) return;
    current_figure.scale = static_cast<float>(s);
    // show_status prints current_figure.scale, so it follows the assignment.
    show_status();
    redraw_figure(s, current_figure.origin_x, current_figure.origin_y);
}

}  // namespace

int16_t change_command() {
    const int16_t code = c_menu(change_menu);
    c_set_twindow(DROP_DOWN_WINDOW, 0, 1);
    switch (code) {
        case 802:
            redraw_figure(1.0, current_figure.origin_x, current_figure.origin_y);
            break;
        case 803:
            pick_origin();
            break;
        case 804:
            ask_scale();
            break;
        default:
            break;
    }
    return 0;
}
