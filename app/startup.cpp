// Start-up, screen layout and the main loop.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "device.h"
#include "editor.h"
#include "recovery.h"

namespace {

struct ButtonPlace {
    int16_t window;
    int16_t left;
    int16_t right;
};

// The first text row, left to right: three menu buttons, the title, three more.
constexpr std::array<ButtonPlace, 7> top_row{{
    {2, 2, 11},
    {3, 12, 21},
    {4, 22, 31},
    {TITLE_WINDOW, 32, 49},
    {5, 51, 59},
    {6, 60, 68},
    {7, 70, 79},
}};

// Takes the command-line name into figures_file_name; true when there is a
// file to open once the screen is laid out. Any path the system takes is
// taken; an existing file is found as the file prompt finds it.
bool take_file_argument(int argc, char** argv) {
    if (argc < 2) return false;
    std::array<char, FILE_NAME_SIZE + 8> name{};
    c_make_file_name(argv[1], ".fig", ".", name.data(), message_buffer, name.size(),
                     sizeof message_buffer);
    if (std::strlen(argv[1]) >= sizeof figures_file_name ||
        std::strlen(name.data()) >= sizeof figures_file_name) {
        c_error_format("File name too long.");
        return false;
    }
    return take_figures_file_name(name.data(), NewFileName::as_given);
}

void lay_out_text_windows() {
    for (const ButtonPlace& place : top_row) {
        c_position_twindow(place.window, place.left, 1, place.right, 1);
        if (place.window == TITLE_WINDOW) {
            c_setcol(TITLE_WINDOW, TWIN_FILL, 0);
            c_setcol(TITLE_WINDOW, TWIN_BORDER, 0);
        }
        c_set_twindow(place.window, 1, 0);
    }
    c_position_twindow(STATUS_WINDOW, 2, text_rows, 79, text_rows);
    c_set_twindow(STATUS_WINDOW, 1, 0);
    c_setcol(PROMPT_WINDOW, TWIN_FILL, 0);
}

// Graphics window 1 fills the space between the menu row and the status line.
void place_figure_window() {
    int16_t left = 0, right = 0, top = 0, bottom = 0;
    double nx = 0.0, top_value = 0.0, bottom_value = 0.0;
    c_get_border(2, TEXT, &left, &right, &top, &bottom);
    c_device_to_normalized(0, left, bottom, &nx, &top_value);
    c_get_border(STATUS_WINDOW, TEXT, &left, &right, &top, &bottom);
    c_device_to_normalized(0, left, top, &nx, &bottom_value);
    c_position_gwindow(1, 0.0, 1.0, top_value, bottom_value);
}

// World units are square: x runs from -0.5 to 0.5, y by the window's aspect,
// and the device's window coordinates are made the same.
void map_figure_window() {
    int16_t left = 0, right = 0, top = 0, bottom = 0;
    c_get_border(1, GRAPHICS, &left, &right, &top, &bottom);
    const auto height = static_cast<int16_t>(bottom - top);
    const auto width = static_cast<int16_t>(right - left);
    const double h = static_cast<double>(height) / static_cast<double>(width);
    dev::Raster& screen = dev::machine().screen;
    screen.set_viewport(left, top, right, bottom);
    screen.set_window(1, -0.5, h / 2, 0.5, -h / 2);
    c_map_gwindow(1, 4, "left", -0.5, "right", 0.5, "top", h / 2, "bottom", -h / 2);
    c_setgwin(1, "BORDER");
    c_setgwin(1, "2D");
}

}  // namespace

void start_editor(int argc, char** argv) {
    c_open_screen();
    mouse_reset();
    reset_figure();
    const bool open_file = take_file_argument(argc, argv);
    lay_out_text_windows();
    place_figure_window();
    map_figure_window();
    show_title();
    // A failed open shows the error window, which leaves the viewport on the
    // whole screen: the mark belongs in the figure window.
    if (open_file && open_figures_file(1) != 0) c_restore_gstate();
    draw_origin_mark(1);
    draw_origin_mark(1);
}

void install_ways_out() {
    dev::machine().on_end = [] { close_figures_file(); };
    dev::machine().on_quit = [] {
        c_close_screen();
        dev::end_process(1);
    };
    // As after SIGTERM: the recovery file stays as last written, whole, and
    // its lock is given up; nothing else is written.
    dev::machine().on_display_gone = [] {
        abandon_recovery();
        std::fputs("figed: the display went away; unsaved work is kept for the next start\n",
                   stderr);
    };
}

void start_editing(int argc, char** argv, const std::filesystem::path& recovery_folder) {
    const bool held = argc >= 2 && recovery_waiting(recovery_folder);
    start_editor(held ? 1 : argc, argv);
    begin_editing_session(recovery_folder, held ? argv[1] : nullptr);
}

void run_editor(int argc, char** argv, const std::filesystem::path& recovery_folder) {
    start_editing(argc, argv, recovery_folder);
    for (;;) {
        c_menu(main_menu);
        show_status();
    }
}

void reset_editor_state_for_start() {
    drop_editing_session();
    close_figures_file();
    std::memset(detail_array, 0, sizeof detail_array);
    detail_count = 0;
    current_figure = FIG_HEADER{};
    file_header = FIG_HEADER{};
    std::memset(figures_file_name, 0, sizeof figures_file_name);
    figure_offset = -1;
    std::memset(message_buffer, 0, sizeof message_buffer);
    screen_columns = 0;
    screen_rows = 0;
}
