// Opening and closing the graphics screen, the choice of the video mode and
// the defaults of every graphics and text window.
#include <array>
#include <cstdio>
#include <new>
#include <string_view>
#include <vector>

#include "device.h"
#include "winlib.h"

namespace {

// The code is what c_choose_video_mode returns; 0 is its answer for no mode, so no entry may use
// it.
struct ModeChoice {
    int16_t mode;
    int16_t code;
    bool (*accept)(const dev::VideoConfig&);
};

bool always(const dev::VideoConfig&) { return true; }
bool sixteen_colours(const dev::VideoConfig& c) { return c.colours >= 16; }
bool eighty_columns(const dev::VideoConfig& c) { return c.text_columns >= 80; }

// In order of preference.
constexpr std::array<ModeChoice, 6> mode_choices{{
    {0x12, 6, always},
    {0x10, 5, sixteen_colours},
    {0x0E, 4, always},
    {0x0D, 3, always},
    {4, 2, eighty_columns},
    {6, 1, always},
}};

// The index is both window number and view number. The longest name, of nine characters, just
// fills view_name with its terminator.
constexpr std::array<std::string_view, 8> view_names{"screen", "top",  "front",  "right",
                                                     "left",   "back", "bottom", "isometric"};

// The picker buffers: row_save and column_save point into these; they are
// sized again on every opening of the screen.
std::array<std::vector<uint8_t>, 4> picker_storage;

// The graphics mode is left before the message is written, and the flush keeps the message from
// depending on how end_process ends the program.
[[noreturn]] void give_up(const char* message) {
    if (dev::get_video_config().mode != 0) dev::set_video_mode(-1);
    std::fputs(message, stdout);
    std::fflush(stdout);
    dev::end_process(2);
}

void take_screen_geometry() {
    const dev::VideoConfig& config = dev::get_video_config();
    screen_width = config.width;
    screen_height = config.height;
    text_columns = config.text_columns;
    text_rows = config.text_rows;
    // At 640 by 480 this gives 1.333 * 0.764 = 1.019. Without the casts the integer division would
    // yield 1.
    pixel_aspect =
        static_cast<double>(screen_width) / static_cast<double>(screen_height) * (185.0 / 242.0);
}

void allocate_picker_buffers() {
    const dev::Raster& screen = dev::machine().screen;
    const int32_t row_bytes = screen.image_size(0, 0, screen_width - 1, 0);
    const int32_t column_bytes = screen.image_size(0, 0, 0, screen_height - 1);
    try {
        for (int i = 0; i < 2; ++i) {
            picker_storage[i].assign(row_bytes, 0);
            picker_storage[2 + i].assign(column_bytes, 0);
        }
    } catch (const std::bad_alloc&) {
        give_up("Unable to allocate the picker buffers.");
    }
    // Pointers are taken after the sizing because assign may move a vector's storage; those from
    // an earlier opening are stale by now.
    for (int i = 0; i < 2; ++i) {
        row_save[i] = picker_storage[i].data();
        column_save[i] = picker_storage[2 + i].data();
    }
}

void set_gwindow_defaults(int number, GWINDOW& w) {
    w = GWINDOW{};
    w.max_x = 1.0;
    w.min_x = 0.0;
    // With an aspect of 1.019 the top edge is 0.981. The aspect must be set before this runs, as
    // it starts at 1.0.
    w.max_y = 1.0 / pixel_aspect;
    w.min_y = 0.0;
    w.view_distance = 1.0;
    w.dev_left = 0;
    w.dev_top = 0;
    w.dev_right = static_cast<int16_t>(screen_width - 1);
    w.dev_bottom = static_cast<int16_t>(screen_height - 1);
    w.last_x = -1;
    w.last_y = -1;
    w.border_color = 8;
    w.fill_color = -1;
    w.line_color = 7;
    w.border = 1;
    if (number < static_cast<int>(view_names.size())) {
        w.view = static_cast<int16_t>(number);
        // Passing data() to %s works because each view covers a whole string literal, which ends
        // in a null.
        std::snprintf(w.view_name, sizeof w.view_name, "%s", view_names[number].data());
        w.state = GWINDOW_INVISIBLE;
    } else {
        w.view = 0;
        w.state = GWINDOW_FREE;
    }
}

void set_twindow_defaults(TWINDOW& t) {
    // This overwrites the background pointer without freeing it, so the caller has to release the
    // block first.
    t = TWINDOW{};
    t.hidden = 1;
    t.wrap = 1;
    t.border = 1;
    t.border_color = 1;
    t.fill_color = 9;
    t.text_color = 15;
    t.frame_left = 0;
    t.frame_top = 0;
    t.frame_right = static_cast<int16_t>(screen_width - 1);
    t.frame_bottom = static_cast<int16_t>(screen_height - 1);
    t.left = 1;
    t.top = 1;
    t.right = text_columns;
    t.bottom = text_rows;
    t.cursor_row = 1;
    t.cursor_column = 1;
}

}  // namespace

// The configuration can be judged only once a mode is set, so a rejected mode stays on until the
// next attempt. If 0x10 comes up with 4 colours, for example, the search moves on to 0x0E.
int16_t c_choose_video_mode() {
    for (const ModeChoice& choice : mode_choices) {
        if (dev::set_video_mode(choice.mode) == 0) continue;
        if (choice.accept(dev::get_video_config())) return choice.code;
    }
    return 0;
}

// Exit status 2 when no mode can be set: a failure, unlike a confirmed EXIT
// (status 1).
int16_t c_open_screen() {
    const int16_t code = c_choose_video_mode();
    if (code == 0) give_up("Unable to set graphics mode.");
    // The order matters: the buffers and window defaults are computed from the geometry, and both
    // window tables must be ready before the mapping, whose errors are shown in text window 0.
    take_screen_geometry();
    allocate_picker_buffers();
    c_init_gwindows();
    c_init_twindows();
    c_map_gwindow(1, 3, "left", 0.0, "right", 1.0, "bottom", 0.0);
    c_setgwin(1, "2D");
    return code;
}

void c_close_screen() {
    dev::machine().screen.clear_screen(dev::CLEAR_SCREEN);
    dev::set_video_mode(-1);
}

void c_init_gwindows() {
    for (int i = 0; i < NUM_WINDOWS; ++i) set_gwindow_defaults(i, gwindows[i]);
    // The loop has marked windows 0 to 7 invisible, so these two are opened after it.
    gwindows[0].state = GWINDOW_2D;
    gwindows[1].state = GWINDOW_2D;
    gwindows[1].border = 0;
    single_gwindow = 1;
    current_color = -1;
    pick_color = 14;
}

void c_init_twindows() {
    for (TWINDOW& t : twindows) {
        // On the first opening the pointers are null and this does nothing; on a later one it
        // frees blocks saved from the previous screen.
        delete[] t.background;
        set_twindow_defaults(t);
    }
    TWINDOW& error_window = twindows[0];
    error_window.border_color = 4;
    error_window.fill_color = 7;
    error_window.text_color = 12;
    // A 640 by 480 screen with 80 columns and 30 rows has cells of 8 by 16 pixels. The sizes must
    // be set before c_position_twindow, which computes the frame from them.
    cell_width = static_cast<int16_t>(screen_width / text_columns);
    cell_height = static_cast<int16_t>(screen_height / text_rows);
    current_twindow = 1;
    // The error window takes the last three rows, one column in from each side: with 80 by 30
    // cells, columns 2 to 79 and rows 28 to 30. c_error counts on the third row for its key
    // prompt.
    c_position_twindow(0, 2, static_cast<int16_t>(text_rows - 2),
                       static_cast<int16_t>(text_columns - 1), text_rows);
}
