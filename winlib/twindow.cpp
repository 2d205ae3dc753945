// Text windows: placing them on the character grid, showing and hiding them
// (with the screen block under the frame saved and put back), the cursor,
// writing, colours, and the selection of the device's one text window.

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "device.h"
#include "winlib.h"

namespace {

dev::Raster& screen() { return dev::machine().screen; }

bool in_range(int16_t window) { return window >= 0 && window < NUM_WINDOWS; }

bool is_text_kind(int16_t kind) { return kind >= TWIN_TEXT && kind <= TWIN_BORDER; }

// The frame widened by one cell on each side (two columns: on the left only).
void compute_frame(TWINDOW& tw) {
    int16_t wide_left = tw.left;
    int16_t wide_right = tw.right;
    if (tw.right - tw.left >= 2) {
        --wide_left;
        ++wide_right;
    } else if (tw.right - tw.left == 1) {
        --wide_left;
    }
    tw.frame_left = static_cast<int16_t>((wide_left - 1) * cell_width);
    tw.frame_right = static_cast<int16_t>(wide_right * cell_width - 1);

    const int16_t third = static_cast<int16_t>(cell_height / 3);
    tw.frame_top = static_cast<int16_t>((tw.top - 1) * cell_height - (tw.top > 1 ? third : 0));
    tw.frame_bottom =
        static_cast<int16_t>(tw.bottom * cell_height - 1 + (tw.bottom < text_rows ? third : 0));
}

// The part of a frame that lies on the screen. A window touching the first
// or last column has a frame one cell past the edge; only the visible part
// is saved and put back, at its own corner, so the restore is exact.
struct Block {
    int16_t left, top, right, bottom;
};

Block visible_frame(const TWINDOW& tw) {
    auto clip = [](int16_t v, int16_t hi) { return std::clamp<int16_t>(v, 0, hi); };
    const int16_t max_x = static_cast<int16_t>(screen_width - 1);
    const int16_t max_y = static_cast<int16_t>(screen_height - 1);
    return {clip(tw.frame_left, max_x), clip(tw.frame_top, max_y), clip(tw.frame_right, max_x),
            clip(tw.frame_bottom, max_y)};
}

void release_background(TWINDOW& tw) {
    delete[] tw.background;
    tw.background = nullptr;
    tw.saved = 0;
}

// Saves the screen under the frame. A failed allocation is reported for
// every window but the error window, whose own report must not recurse.
void save_background(int16_t window) {
    TWINDOW& tw = twindows[window];
    const Block b = visible_frame(tw);
    const int32_t size = screen().image_size(b.left, b.top, b.right, b.bottom);
    tw.background = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (tw.background == nullptr) {
        tw.saved = 0;
        if (window != 0)
            c_error_format(
                "c_set_twindow:  Insufficient memory to preserve background for window %d", window);
        return;
    }
    screen().get_image(b.left, b.top, b.right, b.bottom, tw.background);
    tw.saved = 1;
}

void restore_background(TWINDOW& tw) {
    const Block b = visible_frame(tw);
    screen().put_image(b.left, b.top, tw.background, dev::PUT_REPLACE);
    release_background(tw);
}

void paint_frame(const TWINDOW& tw) {
    dev::Raster& s = screen();
    if (tw.fill_color != -1) {
        s.set_color(tw.fill_color);
        s.rectangle(dev::RECT_FILL, tw.frame_left, tw.frame_top, tw.frame_right, tw.frame_bottom);
    }
    c_draw_text_border(tw);
}

void show_window(int16_t window, int16_t preserve) {
    TWINDOW& tw = twindows[window];
    if (preserve == 1) save_background(window);
    tw.hidden = 0;
    paint_frame(tw);
    c_restore_gstate();
    c_set_tposition(window, 1, 1);
}

// A window hidden without preserve leaves its pixels on the screen.
void hide_window(int16_t window, int16_t preserve) {
    TWINDOW& tw = twindows[window];
    tw.hidden = 1;
    if (preserve == 1 && tw.saved == 1) restore_background(tw);
}

constexpr int16_t WRAPS_AT_SPACES = 2;  // TWINDOW::wrap of WRAP_WORDS

// The text with each space before a word that would run past a row of
// width columns (the next character drawn at column) turned into a line
// break; a space that falls just after a full row is left out. A word does
// not end in a row's last column, so a full row is always a word too long
// for a row, broken at its edge.
std::string wrapped_at_spaces(std::string_view text, int column, int width) {
    std::string out;
    out.reserve(text.size());
    bool row_just_filled = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const bool after_full_row = std::exchange(row_just_filled, false);
        if (ch == '\n') {
            out += ch;
            column = 1;
            continue;
        }
        if (ch == ' ' && after_full_row) continue;
        if (ch == ' ') {
            const size_t end = std::min(text.find_first_of(" \n", i + 1), text.size());
            const auto word = static_cast<int>(end - i - 1);
            if (word > 0 && word < width && column + word >= width) {
                out += '\n';
                column = 1;
                continue;
            }
        }
        out += ch;
        row_just_filled = column >= width;
        column = row_just_filled ? 1 : column + 1;
    }
    return out;
}

void apply_wrap_modifiers(TWINDOW& tw, int16_t what) {
    if (what & WRAP_OFF)
        tw.wrap = 0;
    else if (what & WRAP_WORDS)
        tw.wrap = WRAPS_AT_SPACES;
    else if (what & WRAP_ON)
        tw.wrap = 1;
}

// -1 means "no text"; it stays so rather than turning into colour 15.
void apply_blink_modifiers(TWINDOW& tw, int16_t what) {
    if (tw.text_color < 0) return;
    if (what & BLINK_OFF) {
        if (tw.text_color > 15) tw.text_color = static_cast<int16_t>(tw.text_color - 16);
    } else if (what & BLINK_ON) {
        if (tw.text_color < 16) tw.text_color = static_cast<int16_t>(tw.text_color + 16);
    }
}

void set_text_slot(int16_t window, int16_t what, int16_t color_number) {
    TWINDOW& tw = twindows[window];
    current_twindow =
        NO_TWINDOW;  // the next c_write selects anew, so the colour reaches the device
    apply_wrap_modifiers(tw, what);
    switch (what & 0xFF) {
        case TWIN_TEXT:
            tw.text_color = color_number;
            break;
        case TWIN_FILL:
            tw.fill_color = color_number;
            break;
        case TWIN_BORDER:
            tw.border_color = color_number;
            break;
    }
    apply_blink_modifiers(tw, what);
}

void set_graphics_slot(int16_t window, int16_t kind, int16_t color_number) {
    GWINDOW& gw = gwindows[window];
    switch (kind) {
        case GWIN_FILL:
            gw.fill_color = color_number;
            break;
        case GWIN_BORDER:
            gw.border_color = color_number;
            break;
        case GWIN_LINE:
            gw.line_color = color_number;
            break;
    }
}

}  // namespace

void c_draw_text_border(const TWINDOW& tw) {
    if (tw.border != 1 || tw.border_color == -1) return;
    dev::Raster& s = screen();
    s.set_color(tw.border_color);
    s.rectangle(dev::RECT_BORDER, tw.frame_left, tw.frame_top, tw.frame_right, tw.frame_bottom);
    s.rectangle(dev::RECT_BORDER, tw.frame_left + 1, tw.frame_top + 1, tw.frame_right - 1,
                tw.frame_bottom - 1);
    s.rectangle(dev::RECT_BORDER, tw.frame_left + 2, tw.frame_top + 1, tw.frame_right - 2,
                tw.frame_bottom - 1);
}

void c_position_twindow(int16_t window, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (c_check_window(window, TEXT, "c_position_twindow") != 0) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (left < 1 || top < 1 || right > text_columns || bottom > text_rows) {
        c_error_format("c_postwin: illegal text borders %d %d %d %d\n", left, top, right, bottom);
        return;
    }
    TWINDOW& tw = twindows[window];
    tw.left = left;
    tw.right = right;
    tw.top = top;
    tw.bottom = bottom;
    compute_frame(tw);
}

// Callers check the number; an out-of-range one is ignored rather than read
// past the table.
void c_select_twindow(int16_t window) {
    if (!in_range(window)) return;
    dev::Raster& s = screen();
    if (in_range(current_twindow)) {
        TWINDOW& old = twindows[current_twindow];
        s.get_text_position(old.cursor_row, old.cursor_column);
    }
    const TWINDOW& tw = twindows[window];
    s.set_text_window(tw.top, tw.left, tw.bottom, tw.right);
    s.set_text_wrap(tw.wrap != 0);
    s.set_text_position(tw.cursor_row, tw.cursor_column);
    if (tw.text_color != -1) s.set_text_color(tw.text_color);
    current_twindow = window;
}

void c_set_twindow(int16_t window, int16_t show, int16_t preserve) {
    if (c_check_window(window, TEXT, "c_set_twindow") != 0) return;
    if (preserve != 0 && preserve != 1) {
        c_error_format("c_set_twindow:  incorrect 3rd argument %d", preserve);
        return;
    }
    TWINDOW& tw = twindows[window];
    if (preserve == 1 && show == 1 && tw.saved == 1) release_background(tw);
    c_select_twindow(window);
    screen().set_viewport(0, 0, static_cast<int16_t>(screen_width - 1),
                          static_cast<int16_t>(screen_height - 1));
    if (show == 1)
        show_window(window, preserve);
    else if (show == 0)
        hide_window(window, preserve);
    else
        c_error_format("c_set_twindow:  incorrect 2nd argument %d", show);
}

void c_set_tposition(int16_t window, int16_t column, int16_t row) {
    if (!in_range(window)) {
        c_error_format("c_set_tposition: window %d out of range\n", window);
        return;
    }
    twindows[window].cursor_row = row;
    twindows[window].cursor_column = column;
    if (window == current_twindow) screen().set_text_position(row, column);
}

// In a window that wraps at spaces, text goes on at the next row before a
// word that would run past the right edge: the space before it becomes a
// line break. A word longer than a row is still broken where the row ends.
void c_write(int16_t window, const char* text) {
    if (!in_range(window)) {
        c_error_format("c_write: text window %d out of range\n", window);
        return;
    }
    const TWINDOW& tw = twindows[window];
    if (tw.hidden == 1) return;
    if (window != current_twindow) c_select_twindow(window);
    if (tw.text_color == -1) return;
    if (tw.wrap != WRAPS_AT_SPACES) {
        screen().output_text(text);
        return;
    }
    int16_t row = 0, column = 0;
    screen().get_text_position(row, column);
    screen().output_text(wrapped_at_spaces(text, column, tw.right - tw.left + 1));
}

// A kind outside 1 to 6 sets nothing, and its modifiers do not act either.
void c_setcol(int16_t window, int16_t what, int16_t color_number) {
    if (!in_range(window)) {
        c_error_format("c_set_color: window %d out of range\n", window);
        return;
    }
    if (color_number < -1) {
        c_error_format("c_setcol: illegal negative color_number %d\n", color_number);
        return;
    }
    const int16_t kind = static_cast<int16_t>(what & 0xFF);
    if (is_text_kind(kind))
        set_text_slot(window, what, color_number);
    else if (kind >= GWIN_FILL && kind <= GWIN_LINE)
        set_graphics_slot(window, kind, color_number);
}
