// The raster's console text: the text window, its position and colour, and
// glyphs drawn into opaque cells, scrolling the window when text runs past
// its last row.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "raster.h"
#include "raster_rect.h"

namespace dev {

using raster_rect::background_index;
using raster_rect::fill_clipped;
using raster_rect::intersect;
using raster_rect::Rect;

namespace {

// For each glyph row byte, eight bytes in screen order: 0xFF where its bit
// is set (bit 7 leftmost), 0 elsewhere.
constexpr std::array<uint64_t, 256> kGlyphRowBytes = [] {
    std::array<uint64_t, 256> table{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        uint64_t row = 0;
        for (int gx = 0; gx < 8; ++gx) {
            // Byte gx in memory: the low byte first on a little-endian machine.
            const int shift = std::endian::native == std::endian::little ? 8 * gx : 8 * (7 - gx);
            if ((bits & (0x80u >> gx)) != 0) row |= uint64_t{0xFF} << shift;
        }
        table[bits] = row;
    }
    return table;
}();

}  // namespace

void Raster::set_text_window(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    const int rows = std::max<int>(1, config_.text_rows);
    const int columns = std::max<int>(1, config_.text_columns);
    int t = std::clamp<int>(top, 1, rows), b = std::clamp<int>(bottom, 1, rows);
    int l = std::clamp<int>(left, 1, columns), r = std::clamp<int>(right, 1, columns);
    text_top_ = std::min(t, b);
    text_bottom_ = std::max(t, b);
    text_left_ = std::min(l, r);
    text_right_ = std::max(l, r);
    text_row_ = text_column_ = 1;
}

void Raster::set_text_position(int16_t row, int16_t column) {
    text_row_ = std::clamp<int>(row, 1, text_bottom_ - text_top_ + 1);
    text_column_ = std::clamp<int>(column, 1, text_right_ - text_left_ + 1);
}

void Raster::get_text_position(int16_t& row, int16_t& column) const {
    row = static_cast<int16_t>(text_row_);
    column = static_cast<int16_t>(text_column_);
}

// The blinking variants (16 to 31) show as their colour; anything else
// outside the mode's colours selects the highest.
void Raster::set_text_color(int16_t index) {
    int16_t highest = static_cast<int16_t>(std::max(0, config_.colours - 1));
    if (index >= 16 && index < 32) index = static_cast<int16_t>(index - 16);
    text_color_ = (index < 0 || index > highest) ? highest : index;
}

void Raster::set_text_wrap(bool on) { text_wrap_ = on; }

// The position may stand one row past the window's last row (pending): the
// next glyph, or newline, scrolls first. With wrapping off, the column may
// stand one past the last, where glyphs are cut until a newline.
void Raster::output_text(std::string_view text) {
    const int height = text_bottom_ - text_top_ + 1, width = text_right_ - text_left_ + 1;
    for (char ch : text) {
        const uint8_t code = static_cast<uint8_t>(ch);
        if (code == 0) continue;
        if (code == '\n') {
            if (text_row_ > height) {
                scroll_text_window();
                text_row_ = height;
            }
            ++text_row_;
            text_column_ = 1;
            continue;
        }
        if (text_column_ > width) {
            if (!text_wrap_) continue;
            text_column_ = 1;
            ++text_row_;
        }
        if (text_row_ > height) {
            scroll_text_window();
            text_row_ = height;
        }
        draw_glyph(text_row_, text_column_, code);
        if (text_column_ < width) {
            ++text_column_;
        } else if (text_wrap_) {
            text_column_ = 1;
            ++text_row_;
        } else {
            text_column_ = width + 1;
        }
    }
}

// One opaque cell: glyph pixels in the text colour, the rest in the
// background colour. Row and column are within the text window, which may
// lie partly off the screen. Every mode's screen is whole cells eight pixels
// wide (checked on the mode table), so a cell is wholly on the screen or
// wholly off it, and each glyph row is one eight-byte store.
void Raster::draw_glyph(int row, int column, uint8_t code) {
    const int cw = config_.cell_width, ch = config_.cell_height;
    const int left = (text_left_ + column - 2) * cw, top = (text_top_ + row - 2) * ch;
    if (cw != 8 || left < 0 || top < 0 || left + cw > config_.width ||
        top + ch > config_.height)
        return;  // no screen (mode 0), or a cell off it
    const uint8_t fg = static_cast<uint8_t>(text_color_);
    const uint8_t bg = background_index(bk_color_, config_.colours);
    const Font font = font_for_height(ch);
    const uint8_t* glyph = font.glyphs + static_cast<size_t>(code) * font.height;
    constexpr uint64_t kEveryByte = 0x0101010101010101u;
    const uint64_t fg_bytes = fg * kEveryByte, bg_bytes = bg * kEveryByte;
    uint8_t* const cell = pixels_.data() + static_cast<size_t>(top) * config_.width + left;
    for (int gy = 0; gy < ch; ++gy) {
        const uint64_t lit = kGlyphRowBytes[gy < font.height ? glyph[gy] : 0u];
        const uint64_t line = (fg_bytes & lit) | (bg_bytes & ~lit);
        std::memcpy(cell + static_cast<size_t>(gy) * config_.width, &line, sizeof line);
    }
    dirty_ = true;
}

// Moves the text window's pixels up by one cell row and fills the bottom
// cell row with the background colour.
void Raster::scroll_text_window() {
    const int cw = config_.cell_width, ch = config_.cell_height;
    const Rect screen{0, 0, config_.width - 1, config_.height - 1};
    Rect r = intersect(
        {(text_left_ - 1) * cw, (text_top_ - 1) * ch, text_right_ * cw - 1, text_bottom_ * ch - 1},
        screen);
    if (r.empty()) return;
    const size_t span = static_cast<size_t>(r.right - r.left + 1);
    for (int y = r.top; y + ch <= r.bottom; ++y) {
        std::memcpy(pixels_.data() + static_cast<size_t>(y) * config_.width + r.left,
                    pixels_.data() + static_cast<size_t>(y + ch) * config_.width + r.left, span);
    }
    const uint8_t bg = background_index(bk_color_, config_.colours);
    fill_clipped(pixels_, config_.width,
                 {r.left, std::max(r.top, r.bottom - ch + 1), r.right, r.bottom}, screen, bg);
    dirty_ = true;
}

}  // namespace dev
