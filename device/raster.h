// The raster screen: an in-memory framebuffer of palette indices with the
// operations of a PC graphics library (viewport, window coordinates, lines,
// rectangles, ellipses, arcs, saved blocks and text in a text window).
//
// Coordinates: device pixels, origin top left, y down. "View" coordinates are
// relative to the top-left corner of the current viewport, and all drawing is
// clipped to the viewport. Text rows and columns are counted from 1 within the
// current text window. Nothing here knows about window numbers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ellipse.h"

namespace dev {

// What the current video mode offers (get video configuration).
struct VideoConfig {
    int16_t width = 0;  // pixels
    int16_t height = 0;
    int16_t text_columns = 0;
    int16_t text_rows = 0;
    int16_t colours = 0;     // number of palette entries the mode shows
    int16_t cell_width = 0;  // pixels per text cell
    int16_t cell_height = 0;
    int16_t mode = 0;  // video mode number, 0 = none set
};

// The geometry of one of the six video modes, or nullopt-like {mode 0}
// when the number is not one of them.
VideoConfig mode_geometry(int16_t mode);

// RGB of a palette index as the given mode shows it (0xRRGGBB).
uint32_t palette_rgb(int16_t mode, uint8_t index);

// A bitmap font: 256 glyphs, one byte per glyph row, bit 7 leftmost pixel.
struct Font {
    int width = 8;
    int height = 0;
    const uint8_t* glyphs = nullptr;  // 256 * height bytes
};
// The console font for a cell height (16, 14 or 8 pixels).
Font font_for_height(int cell_height);

enum RectKind : int16_t { RECT_BORDER = 2, RECT_FILL = 3 };
enum ClearArea : int16_t { CLEAR_SCREEN = 0, CLEAR_VIEWPORT = 1, CLEAR_TEXT_WINDOW = 2 };
enum PutAction : int16_t { PUT_REPLACE = 3 };

class Raster {
public:
    Raster() = default;

    // Sets the geometry of a mode and clears the whole state (viewport,
    // window, colours, text window) to its defaults; false for an unknown
    // mode. Mode 0 = no screen (after restoring the start-up mode).
    bool set_mode(int16_t mode);
    const VideoConfig& config() const { return config_; }

    // Viewport in device pixels, both corners inclusive; clipped to the screen.
    void set_viewport(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    // Real window coordinates over the viewport current at drawing time.
    // invert 1: y grows upwards. wx1/wx2 and wy1/wy2 may come in any order.
    void set_window(int16_t invert, double wx1, double wy1, double wx2, double wy2);
    // Window coordinates to view coordinates, rounded to the nearest pixel.
    void window_to_view(double wx, double wy, int& vx, int& vy) const;

    // Returns the previous colour; -1 or an index above the highest the mode
    // offers selects the highest.
    int16_t set_color(int16_t index);
    int16_t get_color() const { return color_; }
    void set_bk_color(int32_t colour);
    int32_t get_bk_color() const { return bk_color_; }

    void move_to(int16_t x, int16_t y);
    void line_to(int16_t x, int16_t y);
    void rectangle(int16_t kind, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    // Border (kind 2) of the ellipse inscribed in the rectangle of two
    // corners given in window coordinates.
    void ellipse(int16_t kind, double wx1, double wy1, double wx2, double wy2);
    // Counter-clockwise (as seen on the screen) arc of the inscribed ellipse
    // from the ray through the start point to the ray through the end point.
    void arc(double wx1, double wy1, double wx2, double wy2, double start_x, double start_y,
             double end_x, double end_y);

    // Saved blocks (view coordinates). image_size is an upper bound of the
    // bytes get_image writes for that rectangle.
    int32_t image_size(int16_t x1, int16_t y1, int16_t x2, int16_t y2) const;
    void get_image(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer) const;
    void put_image(int16_t x, int16_t y, const uint8_t* buffer, int16_t action);

    // Pixel value at view coordinates; 0 outside the screen.
    int16_t read_pixel(int16_t x, int16_t y) const;

    // Text. Rows and columns are screen text cells counted from 1.
    void set_text_window(int16_t top, int16_t left, int16_t bottom, int16_t right);
    void set_text_position(int16_t row, int16_t column);  // within the text window
    void get_text_position(int16_t& row, int16_t& column) const;
    void set_text_color(int16_t index);
    int16_t get_text_color() const { return text_color_; }
    void set_text_wrap(bool on);
    void output_text(std::string_view text);

    void clear_screen(int16_t area);

    // Everything that steers drawing (viewport, window, colours, current
    // point, text window, text position, colour and wrapping), but not the
    // pixels: taken before code that may draw and put back after it.
    struct DrawState {
        int origin_x, origin_y, view_width, view_height;
        int vp_left, vp_top, vp_right, vp_bottom;
        bool window_set, window_invert;
        double win_x1, win_y1, win_x2, win_y2;
        int16_t color;
        int32_t bk_color;
        int cur_x, cur_y;
        int text_top, text_left, text_bottom, text_right, text_row, text_column;
        int16_t text_color;
        bool text_wrap;
        bool operator==(const DrawState&) const = default;
    };
    DrawState draw_state() const;
    void set_draw_state(const DrawState& s);

    // Whole-screen access for hosts and tests (device coordinates).
    int16_t pixel(int x, int y) const;
    std::span<const uint8_t> pixels() const { return pixels_; }
    bool dirty() const { return dirty_; }
    void clear_dirty() { dirty_ = false; }

private:
    struct PixelBox {
        double fx1, fy1, fx2, fy2;  // unrounded view coordinates
        int64_t x1, y1, x2, y2;     // rounded
        bool fits;
    };
    // Window coordinates to view coordinates, unrounded.
    void window_point(double wx, double wy, double& vx, double& vy) const;
    PixelBox pixel_box(double wx1, double wy1, double wx2, double wy2) const;
    PixelRect view_clip() const;
    void plot(int x, int y);  // device coordinates, clipped to the viewport
    void fill_device_rect(int x1, int y1, int x2, int y2, uint8_t colour);  // clipped to viewport
    void draw_glyph(int row, int column, uint8_t code);
    void scroll_text_window();

    VideoConfig config_;
    std::vector<uint8_t> pixels_;
    bool dirty_ = false;

    // The viewport as asked for (view coordinates start at its origin and the
    // window spans its size), and its part on the screen, which clips.
    int origin_x_ = 0, origin_y_ = 0, view_width_ = 0, view_height_ = 0;
    int vp_left_ = 0, vp_top_ = 0, vp_right_ = -1, vp_bottom_ = -1;
    bool window_set_ = false;
    bool window_invert_ = false;
    double win_x1_ = 0, win_y1_ = 0, win_x2_ = 1, win_y2_ = 1;

    int16_t color_ = 0;
    int32_t bk_color_ = 0;
    int cur_x_ = 0, cur_y_ = 0;  // current point, view coordinates

    int text_top_ = 1, text_left_ = 1, text_bottom_ = 1, text_right_ = 1;
    int text_row_ = 1,
        text_column_ = 1;  // within the text window; row may be one past the last (pending scroll)
    int16_t text_color_ = 15;
    bool text_wrap_ = true;
};

}  // namespace dev
