// The window library: sixteen numbered graphics windows with world
// coordinates and a pen, sixteen numbered text windows, the menu driver,
// pointer picking, keyboard line entry and the error window.
//
// Windows are named by number. Every function checks its arguments, reports
// a wrong one through c_error (shown in text window 0) and returns without
// effect.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

// ---- manifest constants ----------------------------------------------------

constexpr int16_t GRAPHICS = 0;    // window kind: graphics window table
constexpr int16_t TEXT = 4;        // window kind: text window table
constexpr int16_t NORMALIZED = 0;  // SYSTEM: normalized coordinates
constexpr int16_t WORLD = 1;       // SYSTEM: world coordinates

constexpr int NUM_WINDOWS = 16;

constexpr char GWINDOW_FREE = 0;
constexpr char GWINDOW_INVISIBLE = 1;
constexpr char GWINDOW_2D = 2;
constexpr char GWINDOW_3D = 3;

// c_setcol slot kinds (low byte) and modifiers (high byte)
constexpr int16_t GWIN_FILL = 1;
constexpr int16_t GWIN_BORDER = 2;
constexpr int16_t GWIN_LINE = 3;
constexpr int16_t TWIN_TEXT = 4;
constexpr int16_t TWIN_FILL = 5;
constexpr int16_t TWIN_BORDER = 6;
constexpr int16_t BLINK_ON = 0x100;
constexpr int16_t BLINK_OFF = 0x200;
constexpr int16_t WRAP_ON = 0x400;
constexpr int16_t WRAP_OFF = 0x800;
constexpr int16_t WRAP_WORDS = 0x1000;  // wrap, breaking the text at spaces

// mouse button codes
constexpr int16_t MOUSE_LEFT = 1;
constexpr int16_t MOUSE_RIGHT = 2;
constexpr int16_t MOUSE_MIDDLE = 4;

// menu tables
constexpr int16_t MENU_END = -10;
constexpr int16_t NO_CHILD = -11;

// menu state code bits
constexpr int16_t MENU_ON_WINDOW = 1;
constexpr int16_t MENU_ON_ITEM = 2;
constexpr int16_t MENU_ON_PARENT_WINDOW = 4;
constexpr int16_t MENU_ON_PARENT_ROW = 8;
constexpr int16_t MENU_LEFT_DOWN = 16;
constexpr int16_t MENU_LEFT_CHANGED = 32;
constexpr int16_t MENU_HIGHLIGHTED = 64;
constexpr int16_t MENU_MOVED = 128;
constexpr int16_t MENU_NO_WINDOW = 256;

constexpr int16_t NO_TWINDOW = -5;  // current_twindow when none is current

// ---- records -----------------------------------------------------------------

struct GWINDOW {
    double max_x, min_x, max_y, min_y;
    double view_distance;
    double x_scale, y_scale;
    int16_t dev_left, dev_right, dev_top, dev_bottom;
    int16_t view;
    int16_t last_x, last_y;
    int16_t border_color, fill_color, line_color;
    char view_name[10];
    char state;
    char border;
};

struct TWINDOW {
    int16_t hidden;
    int16_t saved;
    uint8_t* background;  // owned; released when put back or replaced
    int16_t wrap;
    int16_t border;
    int16_t border_color, fill_color, text_color;
    int16_t frame_top, frame_bottom, frame_left, frame_right;
    int16_t left, right, top, bottom;
    int16_t cursor_row, cursor_column;
};

struct MENU_ITEM {
    int16_t window;
    int16_t row;
    const char* label;
    int16_t child;
    int16_t mode;
    int16_t child_left, child_top, child_right, child_bottom;
    int16_t (*handler)();
};

// ---- library state -------------------------------------------------------------

extern std::array<GWINDOW, NUM_WINDOWS> gwindows;
extern std::array<TWINDOW, NUM_WINDOWS> twindows;

extern int16_t screen_width, screen_height, text_columns, text_rows;
extern double pixel_aspect;
extern int16_t current_color;
extern uint8_t single_gwindow;
extern double pen_x, pen_y, pen_z;

constexpr int ERROR_TEXT_SIZE =
    256;  // longest fixed message is 126 characters; longer ones are cut
extern char error_text[ERROR_TEXT_SIZE];

// picker buffers: [0] under the cross-hair, [1] under the corner mark
extern std::array<uint8_t*, 2> row_save;
extern std::array<uint8_t*, 2> column_save;
extern int16_t pick_color;

extern int16_t current_twindow;
extern int16_t cell_width, cell_height;

extern int16_t menu_parent_window;
extern int16_t menu_parent_row;
extern int16_t menu_left_was_down;

// The keyboard's part in the menus, shared by nested calls as the parents
// are (menu.cpp): the menu bar that runs (the outermost c_menu), what the
// next drop-down starts with, and what the menu bar is asked to do next: by
// a key at its wait, or by a drop-down that a key ended.
struct MenuKeys {
    enum Request : uint8_t {
        NONE,
        CHOSEN,  // a drop-down's entry chosen with Enter: the bar returns
        LEAVE,   // Escape: the bar returns 0
        OPEN,    // the bar opens `item` from the keyboard
    };
    const MENU_ITEM* bar = nullptr;
    // 0: the mouse opened the drop-down; -1: its first entry highlighted;
    // an entry's value: that entry chosen at once (a shortcut).
    int16_t opening = 0;
    Request request = NONE;
    const MENU_ITEM* item = nullptr;  // OPEN: the bar's item
    int16_t value = -1;               // OPEN: the opening its drop-down gets
};
extern MenuKeys menu_keys;

// Called at every poll while the menu bar (a menu without a parent item)
// waits for the pointer and while a picker waits for the press that begins
// a pick, with the place of the wait. It may draw and show messages: the
// library puts its drawing state back after it (wait_hook.cpp). Set by the
// application. It returns true while it holds the pointer (a drag of its
// own): the menu bar's wait then sees neither the moves nor the buttons,
// so nothing opens or runs under the drag, not even at its release.
enum class WaitPlace { menu_bar, pick };
using WaitHook = bool (*)(WaitPlace);
extern WaitHook wait_hook;
bool c_run_wait_hook(WaitPlace place);

// Moves a device point to the pixel where a pick there lands (the
// application's snaps): the pickers draw their cross-hair and corner mark
// there. The points they return stay the pointer's. Set by the application.
using PickSnap = void (*)(int16_t* x, int16_t* y);
extern PickSnap pick_snap;

// The application's own feedback while a picker follows the pointer:
// show draws what a pick would give (held: from the press to the pointer;
// waiting: the pointer alone, its press yet to come) and hide takes the
// last one shown away without a trace. The pickers call them only through
// c_show_pick_preview and c_hide_pick_preview, which keep the library's
// drawing state, colour and pen. Set by the application; null shows
// nothing.
enum class PickStage { waiting, held };
struct PickPreview {
    void (*show)(PickStage stage, int16_t press_x, int16_t press_y, int16_t x, int16_t y);
    void (*hide)();
};
extern PickPreview pick_preview;
void c_show_pick_preview(PickStage stage, int16_t press_x, int16_t press_y, int16_t x, int16_t y);
void c_hide_pick_preview();

// Formats into error_text, cut to its size, and reports it through c_error.
void c_error_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- window registry and errors -------------------------------------------

int16_t c_check_window(int16_t window, int16_t mode, const char* name);
void c_error(const char* message);
void c_wait_any_key();
// The start of a wait that only input made after it may end: shows the
// screen, then drops the keys and button presses that came before.
void c_drop_earlier_input();
void c_restore_gstate();

// ---- screen ----------------------------------------------------------------------

int16_t c_open_screen();
void c_close_screen();
int16_t c_choose_video_mode();
void c_init_gwindows();
void c_init_twindows();

// ---- graphics windows ---------------------------------------------------------

void c_position_gwindow(int16_t window, double left, double right, double top, double bottom);
int16_t c_setgwin(int16_t window, const char* keyword);
void c_get_border(int16_t window, int16_t mode, int16_t* left, int16_t* right, int16_t* top,
                  int16_t* bottom);
void c_clear_window(int16_t window, int16_t mode);
void c_draw_borders(int16_t window);

// ---- world mapping -------------------------------------------------------------

struct MapPair {
    const char* keyword;
    double value;
};
// npairs is checked against 1 to 4; pairs holds `given` entries.
int16_t c_map_gwindow_pairs(int16_t window, int16_t npairs, const MapPair* pairs, int given);

namespace winlib_detail {
template <class Tuple, std::size_t... I>
std::array<MapPair, sizeof...(I)> make_pairs(const Tuple& t, std::index_sequence<I...>) {
    return {MapPair{std::get<2 * I>(t), static_cast<double>(std::get<2 * I + 1>(t))}...};
}
}  // namespace winlib_detail

// c_map_gwindow(window, npairs, "left", -0.5, "right", 0.5, ...): keyword and
// value pairs; the values are taken as doubles whatever their type.
template <class... Args>
int16_t c_map_gwindow(int16_t window, int16_t npairs, Args... args) {
    static_assert(sizeof...(Args) % 2 == 0, "keyword/value pairs");
    auto pairs = winlib_detail::make_pairs(std::make_tuple(args...),
                                           std::make_index_sequence<sizeof...(Args) / 2>{});
    return c_map_gwindow_pairs(window, npairs, pairs.data(), static_cast<int>(pairs.size()));
}
int16_t c_scale_gwindow(int16_t window);

// ---- coordinate conversions ---------------------------------------------------

void c_device_to_world(int16_t window, int16_t dx, int16_t dy, double* wx, double* wy);
void c_device_to_normalized(int16_t window, int16_t dx, int16_t dy, double* nx, double* ny);
void c_normalized_to_device(int16_t window, double nx, double ny, int16_t* dx, int16_t* dy);
void c_normalized_to_world(int16_t window, double nx, double ny, double* wx, double* wy);

// ---- pen -------------------------------------------------------------------------

void c_move(double x, double y, double z);
void c_draw(double x, double y, double z);

// ---- text windows ----------------------------------------------------------------

void c_position_twindow(int16_t window, int16_t left, int16_t top, int16_t right, int16_t bottom);
void c_set_twindow(int16_t window, int16_t show, int16_t preserve);
void c_set_tposition(int16_t window, int16_t column, int16_t row);
void c_write(int16_t window, const char* text);
void c_setcol(int16_t window, int16_t what, int16_t color_number);
void c_select_twindow(int16_t window);
// A text window's border, when it has one with a colour: three rectangles
// in the border colour, 3 pixels wide at the sides and 2 high at top and
// bottom, inside its frame, in the screen's current viewport.
void c_draw_text_border(const TWINDOW& tw);

// ---- menus -----------------------------------------------------------------------

int16_t c_menu(const MENU_ITEM* table);
// The menus from the keyboard. In a drop-down, Up and Down move the
// highlight, Enter chooses, Escape (or F10) closes it and leaves the bar,
// Left and Right open the neighbouring button's drop-down, Alt with a
// button's letter opens that button's. At the menu bar the application's
// wait hook reads the keys: it hands c_menu_key those it does not take,
// and F10 (the first button) or Alt with a letter opens a drop-down as soon
// as the hook returns; true when the key was taken. Elsewhere nothing.
bool c_menu_key(int16_t key);
// A shortcut: as soon as the hook returns, the menu bar opens its item
// standing in `window` and its drop-down chooses the entry of `value` at
// once, running what the mouse's choice of that entry runs.
void c_menu_choose(int16_t window, int16_t value);
// The letter (upper case) that Alt takes for an item: the first letter of
// its label that no earlier item of the table took; 0 when none is left.
char c_menu_letter(const MENU_ITEM* table, const MENU_ITEM* item);
int16_t c_get_tlocation(int16_t wait_mode, int16_t button, int16_t* buttons, int16_t* column,
                        int16_t* row);

// ---- mouse -------------------------------------------------------------------------

int16_t mouse_reset();
void mouse_show();
void mouse_hide();
void mouse_get_state(int16_t* buttons, int16_t* x, int16_t* y);
void mouse_set_position(int16_t x, int16_t y);
void mouse_press_info(int16_t button, int16_t* state, int16_t* count, int16_t* x, int16_t* y);
void mouse_release_info(int16_t button, int16_t* state, int16_t* count, int16_t* x, int16_t* y);
void mouse_set_x_range(int16_t min_x, int16_t max_x);
void mouse_set_y_range(int16_t min_y, int16_t max_y);
void mouse_set_graphics_cursor(int16_t shape);
void mouse_set_text_cursor(int16_t entry, int16_t replace, uint16_t first, uint16_t second);
// The words of a text-pointer table entry (0, 0 for an entry outside 0 to 3).
void mouse_get_text_cursor(int16_t entry, uint16_t* first, uint16_t* second);
void mouse_get_motion(int16_t* horizontal, int16_t* vertical);
void mouse_set_handler(int16_t event_mask,
                       void (*routine)(int16_t event_mask, int16_t buttons, int16_t x, int16_t y));
void mouse_set_ratio(int16_t horizontal, int16_t vertical);
// Looks taken without pumping: the driver's state as the last look left
// it, and its press count for a button (which is emptied). A wait takes its
// first look so, and an event that arrives with its first poll is then a
// change it sees.
void mouse_get_state_unpumped(int16_t* buttons, int16_t* x, int16_t* y);
int16_t mouse_take_presses(int16_t button);
// 1 when Shift was held at the last button press, else 0.
int16_t mouse_press_shifted();
// Wheel clicks since the last call (without pumping): turned plainly, with
// Shift, and sideways; away from the user and right are positive.
void mouse_take_wheel(int16_t* plain, int16_t* shifted, int16_t* sideways);

// ---- pickers -----------------------------------------------------------------------

int16_t c_get_location(int16_t mode, int16_t buttons, int16_t system, int16_t* state, double* x,
                       double* y);
int16_t c_get_ends(int16_t button, int16_t system, double* x1, double* y1, double* x2, double* y2);
// Ends the wait of c_get_ends or c_get_rectangle for their press as a still
// click would (they return 0): for the wait hook, on Escape. A press of the
// right button while they wait for the left does the same.
void c_end_pick();
int16_t c_get_rectangle(int16_t button, int16_t system, double* left, double* right, double* top,
                        double* bottom);

// ---- keyboard line entry ---------------------------------------------------------

int16_t c_read(int16_t window, const char* prompt, int16_t max, char* line);
// As c_read, for names and numbers: keys typed before the call are dropped
// (not those waiting after the last press or release, which came after the
// click that asked for the entry);
// only printable characters (32 to 126, and codes above 127) are stored and
// echoed, with Backspace as in c_read; cursor and function keys, Tab and the
// other control codes are ignored; Escape empties the line and returns
// ENTRY_CANCELLED at once.
constexpr int16_t ENTRY_CANCELLED = -1;
int16_t c_read_entry(int16_t window, const char* prompt, int16_t max, char* line);

// Keys without waiting. c_key_waiting pumps the host once when no key is
// queued. c_take_key takes the next queued key whole: its character code,
// or EXTENDED_KEY + its scan code for a key without a character; NO_KEY
// when none is queued.
constexpr int16_t NO_KEY = -1;
constexpr int16_t EXTENDED_KEY = 256;
bool c_key_waiting();
int16_t c_take_key();
// Shows what was drawn at once, taking no input: for a wait of the
// application's own (on another program) that must be seen.
void c_show_screen();

// ---- file names ---------------------------------------------------------------------

// out holds out_size bytes and alt_out alt_size bytes; results are cut to
// fit. out may be name itself.
void c_make_file_name(const char* name, const char* ext, const char* alt_ext, char* out,
                      char* alt_out, size_t out_size, size_t alt_size);
