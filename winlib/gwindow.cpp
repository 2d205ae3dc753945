// Placement, state, border and clearing of graphics windows, and the pixel
// edges of graphics and text windows.
#include <array>
#include <string_view>

#include "ascii_case.h"
#include "device.h"
#include "winlib.h"

namespace {

dev::Raster& screen() { return dev::machine().screen; }

bool is_active(const GWINDOW& w) { return w.state == GWINDOW_2D || w.state == GWINDOW_3D; }

void set_viewport_to(const GWINDOW& w) {
    screen().set_viewport(w.dev_left, w.dev_top, w.dev_right, w.dev_bottom);
}

void set_viewport_to_screen() {
    screen().set_viewport(0, 0, static_cast<int16_t>(screen_width - 1),
                          static_cast<int16_t>(screen_height - 1));
}

// Window 0 is never single_gwindow, even while single_gwindow is 0 (several
// windows active).
bool is_single(int16_t window) { return single_gwindow != 0 && window == single_gwindow; }

// The world height keeps its units per pixel relative to x when the device
// rectangle changes from w0 x h0 to w1 x h1 (heights are negative).
void rescale_world_height(GWINDOW& w, double w0, double h0, double w1, double h1) {
    if (w0 == 0.0 || h0 == 0.0) return;  // no old ratio to keep
    const double span = (w.max_y - w.min_y) * h1 / w1 * w0 / h0;
    const double centre = (w.max_y + w.min_y) / 2;
    w.min_y = centre - span / 2;
    w.max_y = centre + span / 2;
}

constexpr std::array<std::string_view, 7> setgwin_keywords{"free",   "invisible", "2d", "3d",
                                                           "border", "noborder",  ""};

// Index of the keyword in the table, or -1.
int setgwin_keyword_index(const char* keyword) {
    for (size_t i = 0; !setgwin_keywords[i].empty(); ++i)
        if (ascii::equal_ignoring_case(keyword, setgwin_keywords[i])) return static_cast<int>(i);
    return -1;
}

int16_t first_free_window() {
    for (int16_t i = 1; i < NUM_WINDOWS; ++i)
        if (gwindows[i].state == GWINDOW_FREE) return i;
    return 0;
}

// The states that keywords 0 to 3 set; 4 and 5 set the border.
constexpr std::array<char, 4> keyword_states{GWINDOW_FREE, GWINDOW_INVISIBLE, GWINDOW_2D,
                                             GWINDOW_3D};
constexpr int BORDER_KEYWORD = 4;

void apply_setgwin_keyword(int16_t window, int index) {
    GWINDOW& w = gwindows[window];
    if (index < static_cast<int>(keyword_states.size())) {
        w.state = keyword_states[index];
        return;
    }
    w.border = index == BORDER_KEYWORD ? 1 : 0;
    if (w.border == 1) c_draw_borders(window);
}

void recompute_single_gwindow() {
    int active = 0;
    uint8_t single = 1;
    for (int i = 1; i < NUM_WINDOWS; ++i) {
        if (!is_active(gwindows[i])) continue;
        ++active;
        single = static_cast<uint8_t>(i);
    }
    single_gwindow = active > 1 ? 0 : single;
}

void draw_border(GWINDOW& w) {
    if (w.border != 1 || !is_active(w)) return;
    if (current_color != w.border_color) {
        screen().set_color(w.border_color);
        current_color = w.border_color;
    }
    screen().rectangle(dev::RECT_BORDER, w.dev_left, w.dev_top, w.dev_right, w.dev_bottom);
}

void clear_graphics_window(int16_t window) {
    const GWINDOW& w = gwindows[window];
    if (!is_single(window)) set_viewport_to(w);
    const int16_t colour = w.fill_color == -1 ? 0 : w.fill_color;
    const int32_t old_background = screen().get_bk_color();
    screen().set_bk_color(colour);
    screen().clear_screen(dev::CLEAR_VIEWPORT);
    screen().set_bk_color(old_background);
    if (!is_single(window)) c_restore_gstate();
}

void clear_text_window(int16_t window) {
    const TWINDOW& t = twindows[window];
    const int16_t colour = t.fill_color == -1 ? 0 : t.fill_color;
    if (window != current_twindow) c_select_twindow(window);
    set_viewport_to_screen();
    const int16_t old_colour = screen().get_color();
    screen().set_color(colour);
    screen().rectangle(dev::RECT_FILL, t.frame_left, t.frame_top, t.frame_right, t.frame_bottom);
    c_draw_text_border(t);
    c_set_tposition(window, 1, 1);
    screen().set_color(old_colour);
    c_restore_gstate();
}

}  // namespace

// A placement whose device rectangle would be 0 pixels wide or high is
// refused like illegal borders: nothing could be drawn or converted in it.
void c_position_gwindow(int16_t window, double left, double right, double top, double bottom) {
    if (window < 1 || window >= NUM_WINDOWS) {
        c_error_format("c_position_gwindow: window %d out of range\n", window);
        return;
    }
    int16_t dev_left = 0, dev_top = 0, dev_right = 0, dev_bottom = 0;
    const bool legal =
        left >= 0 && left < right && right <= 1 && bottom >= 0 && bottom < top && top <= 1;
    if (legal) {
        c_normalized_to_device(0, left, top, &dev_left, &dev_top);
        c_normalized_to_device(0, right, bottom, &dev_right, &dev_bottom);
    }
    if (!legal || dev_right == dev_left || dev_top == dev_bottom) {
        c_error_format("c_position_gwindow: illegal borders %12.6e %12.6e %12.6e %12.6e\n", left,
                       right, top, bottom);
        return;
    }
    GWINDOW& w = gwindows[window];
    const double w0 = w.dev_right - w.dev_left, h0 = w.dev_top - w.dev_bottom;
    w.dev_left = dev_left;
    w.dev_top = dev_top;
    w.dev_right = dev_right;
    w.dev_bottom = dev_bottom;
    rescale_world_height(w, w0, h0, dev_right - dev_left, dev_top - dev_bottom);
    c_draw_borders(window);
    c_scale_gwindow(window);
}

// When the change makes another window (or a newly activated one) the only
// active window, the viewport goes onto it at once, so that c_draw never
// draws one window through another's viewport.
int16_t c_setgwin(int16_t window, const char* keyword) {
    if (window < 0 || window >= NUM_WINDOWS) {
        c_error_format("c_set_gwindow: window %d out of range\n", window);
        return 0;
    }
    if (window == 0) {
        window = first_free_window();
        if (window == 0) return 0;
    }
    const int index = setgwin_keyword_index(keyword);
    if (index < 0) {
        c_error_format("c_setgwin:  unrecorgnized keyword '%s'an", keyword);
        return 0;
    }
    const uint8_t old_single = single_gwindow;
    const bool was_active = is_active(gwindows[window]);
    apply_setgwin_keyword(window, index);
    gwindows[window].last_x = -1;
    recompute_single_gwindow();
    const bool single_changed =
        single_gwindow != old_single ||
        (window == single_gwindow && was_active != is_active(gwindows[window]));
    if (single_gwindow != 0 && single_changed) set_viewport_to(gwindows[single_gwindow]);
    return window;
}

void c_get_border(int16_t window, int16_t mode, int16_t* left, int16_t* right, int16_t* top,
                  int16_t* bottom) {
    if (c_check_window(window, mode, "c_get_border") != 0) return;
    if (mode == GRAPHICS) {
        const GWINDOW& w = gwindows[window];
        *left = w.dev_left;
        *right = w.dev_right;
        *top = w.dev_top;
        *bottom = w.dev_bottom;
    } else {
        const TWINDOW& t = twindows[window];
        *left = t.frame_left;
        *right = t.frame_right;
        *top = t.frame_top;
        *bottom = t.frame_bottom;
    }
}

void c_clear_window(int16_t window, int16_t mode) {
    if (c_check_window(window, mode, "c_clear_window") != 0) return;
    if (mode == GRAPHICS)
        clear_graphics_window(window);
    else
        clear_text_window(window);
}

// A window number above 15 draws no border; the viewport is still put back.
void c_draw_borders(int16_t window) {
    set_viewport_to_screen();
    if (window < 0) {
        for (GWINDOW& w : gwindows) draw_border(w);
    } else if (window < NUM_WINDOWS) {
        draw_border(gwindows[window]);
    }
    if (single_gwindow != 0) set_viewport_to(gwindows[single_gwindow]);
}
