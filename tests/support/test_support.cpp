/*
 * Gives tests a scripted host, a known library state and ways to judge the screen by its pixels.
 * Everything works on the one global machine and window table, so a host must be installed before
 * the screen is opened, and state left by one test is reset before the next. Text is recognised by
 * comparing cells with the font's glyphs.
 */
#include "test_support.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>

namespace test_support {

dev::ScriptedHost& install_scripted_host() {
    dev::install_host(std::make_unique<dev::ScriptedHost>());
    return host();
}

// Also accepts hosts derived from ScriptedHost; with any other host installed the reference cast
// throws std::bad_cast.
dev::ScriptedHost& host() { return dynamic_cast<dev::ScriptedHost&>(*dev::machine().host); }

namespace {

void release_backgrounds() {
    for (TWINDOW& t : twindows) {
        delete[] t.background;
        // Nulled after the delete, since both the reset and the teardown come here and a second
        // pass must not free it again.
        t.background = nullptr;
        t.saved = 0;
    }
}

}  // namespace

void reset_library_state() {
    menu_parent_window = -2;
    menu_parent_row = -2;
    menu_left_was_down = 0;
    menu_keys = MenuKeys{};
    wait_hook = nullptr;
    pick_snap = nullptr;
    pen_x = pen_y = pen_z = 0.0;
    error_text[0] = '\0';
    release_backgrounds();
}

std::vector<uint8_t> snapshot() {
    auto pixels = dev::machine().screen.pixels();
    return {pixels.begin(), pixels.end()};
}

int count_differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t common = std::min(a.size(), b.size());
    // Bytes beyond the shorter snapshot each count as a difference: sizes 5 and 3 with one unequal
    // byte give 3.
    int differences = static_cast<int>(std::max(a.size(), b.size()) - common);
    for (size_t i = 0; i < common; ++i) differences += a[i] != b[i];
    return differences;
}

int pixel(int x, int y) { return dev::machine().screen.pixel(x, y); }

// Both corners are included; a reversed range counts nothing.
int count_colour(int x1, int y1, int x2, int y2, int colour) {
    int count = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) count += pixel(x, y) == colour;
    return count;
}

// Finds the viewport by overfilling it and boxing the pixels that changed. The fill stays on the
// screen and only the colour is put back, so take any snapshot needed beforehand.
Rect current_viewport() {
    dev::Raster& screen = dev::machine().screen;
    const auto before = snapshot();
    const int16_t old_colour = screen.get_color();
    // Filled in a colour unlike the pixel under the viewport's corner, so
    // that every pixel of the viewport changes.
    screen.set_color(screen.read_pixel(0, 0) == 13 ? 14 : 13);
    screen.rectangle(dev::RECT_FILL, -32000, -32000, 32000, 32000);
    screen.set_color(old_colour);
    const auto after = snapshot();
    const int width = dev::machine().screen.config().width;
    // Starts inside out, so the first changed pixel sets all four sides; if nothing changed, left
    // stays greater than right.
    Rect box{width, static_cast<int>(after.size()), -1, -1};
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i]) continue;
        // Pixels are stored row by row: at width 640, index 1290 is x 10, y 2.
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
    }
    return box;
}

std::string screen_text(int row, int column, int length, int text_colour) {
    const dev::Font font = dev::font_for_height(cell_height);
    std::string text;
    for (int i = 0; i < length; ++i) {
        const int x0 = (column - 1 + i) * cell_width, y0 = (row - 1) * cell_height;
        char found = 0;
        // Printable codes first, so that a blank cell reads as a space.
        for (int code = 32; code < 127 && found == 0; ++code) {
            bool same = true;
            for (int gy = 0; gy < font.height && same; ++gy) {
                const uint8_t bits = font.glyphs[code * font.height + gy];
                for (int gx = 0; gx < cell_width && same; ++gx) {
                    // One byte holds a glyph row, its leftmost pixel in the top bit.
                    const bool ink = (bits & (0x80 >> gx)) != 0;
                    // Any colour other than text_colour counts as background, so text drawn in
                    // another colour reads as blanks.
                    same = ink == (pixel(x0 + gx, y0 + gy) == text_colour);
                }
            }
            if (same) found = static_cast<char>(code);
        }
        // A '?' stands for an unmatched cell as well as for a real question mark.
        text += found == 0 ? '?' : found;
    }
    return text;
}

void answer_errors(int count) {
    // The wait drops keys already queued (one poll), empties the left-press
    // count (one poll), then takes the key.
    for (int i = 0; i < count; ++i) host().add({dev::Step::idle(2), dev::Step::key(13)});
}

bool same_gwindow(const GWINDOW& a, const GWINDOW& b) {
    auto fields = [](const GWINDOW& w) {
        return std::tie(w.max_x, w.min_x, w.max_y, w.min_y, w.view_distance, w.x_scale, w.y_scale,
                        w.dev_left, w.dev_right, w.dev_top, w.dev_bottom, w.view, w.last_x,
                        w.last_y, w.border_color, w.fill_color, w.line_color, w.state, w.border);
    };
    // The name is compared over its whole array, so bytes after the terminator matter too.
    return fields(a) == fields(b) && std::memcmp(a.view_name, b.view_name, sizeof a.view_name) == 0;
}

void ScreenTest::SetUp() {
    scripted = &install_scripted_host();
    reset_library_state();
    c_open_screen();
    mouse_reset();
}

void ScreenTest::TearDown() { release_backgrounds(); }

}  // namespace test_support
