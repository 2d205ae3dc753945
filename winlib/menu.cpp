// The menu driver: one mouse-driven menu over a MENU_ITEM table, and the
// text-window lookup under the pointer that it polls.
//
// Each poll is reduced to one state code (the MENU_* bits of winlib.h
// added up); a fixed table maps the code to its action. The codes that act:
//
//   code  held  changed  highl.  moved  where                    action
//    16    1      0        0      0     another window           return 0
//    19    1      0        0      0     item                     select
//    20    1      0        0      0     parent window, off row   return 0
//    32    0      1        0      0     another window           return 0
//    51    1      1        0      0     item                     select
//    80    1      0        1      0     another window           unhighlight, return 0
//    81    1      0        1      0     own window, off items    unhighlight
//    84    1      0        1      0     parent window, off row   unhighlight, return 0
//    96    0      1        1      0     another window           unhighlight, return 0
//    97    0      1        1      0     own window, off items    unhighlight, return 0
//    99    0      1        1      0     same item                unhighlight, return result
//   115    1      1        1      0     item                     unhighlight, select
//   147    1      0        0      1     item                     select
//   148    1      0        0      1     parent window, off row   return 0
//   179    1      1        0      1     item                     select
//   195    0      0        1      1     item                     unhighlight
//   209    1      0        1      1     own window, off items    unhighlight
//   211    1      0        1      1     another item             unhighlight, select
//   212    1      0        1      1     parent window, off row   unhighlight, return 0
//   225    0      1        1      1     own window, off items    unhighlight
//   227    0      1        1      1     item                     unhighlight
//   288    0      1        0      0     no window                return 0
//   320    0      0        1      0     no window                unhighlight
//   336    1      0        1      0     no window                unhighlight
//   352    0      1        1      0     no window                unhighlight, return 0
//
// Every other code polls again. Before the code is made, a touch screen's
// press, drag or release beside the entries of a row is taken as on the
// nearest of them (land_finger); a mouse's never is.
//
// Keys work the same menus (see c_menu_key in winlib.h). A drop-down's wait
// ends on a key as on a move, and the key acts through the same select and
// unhighlight as the mouse's codes, so a choice returns the very value the
// mouse's choice of the entry returns. A drop-down tells its menu bar how a
// key ended it (menu_keys.request); the bar then returns as after a release
// on its item, or opens the next drop-down from the keyboard.

#include <algorithm>
#include <array>
#include <optional>

#include "ascii_case.h"
#include "control_key.h"
#include "device.h"
#include "winlib.h"

namespace {

enum class Action : uint8_t {
    poll,
    select,
    leave,               // return 0
    unhighlight,         // then poll
    unhighlight_leave,   // then return 0
    unhighlight_return,  // then return the result value
    unhighlight_select,
};

struct CodeAction {
    int16_t code;
    Action action;
};

constexpr std::array<CodeAction, 25> code_actions{{
    {16, Action::leave},
    {19, Action::select},
    {20, Action::leave},
    {32, Action::leave},
    {51, Action::select},
    {80, Action::unhighlight_leave},
    {81, Action::unhighlight},
    {84, Action::unhighlight_leave},
    {96, Action::unhighlight_leave},
    {97, Action::unhighlight_leave},
    {99, Action::unhighlight_return},
    {115, Action::unhighlight_select},
    {147, Action::select},
    {148, Action::leave},
    {179, Action::select},
    {195, Action::unhighlight},
    {209, Action::unhighlight},
    {211, Action::unhighlight_select},
    {212, Action::unhighlight_leave},
    {225, Action::unhighlight},
    {227, Action::unhighlight},
    {288, Action::leave},
    {320, Action::unhighlight},
    {336, Action::unhighlight},
    {352, Action::unhighlight_leave},
}};

Action action_for(int16_t code) {
    const auto* found = std::find_if(code_actions.begin(), code_actions.end(),
                                     [code](const CodeAction& ca) { return ca.code == code; });
    return found == code_actions.end() ? Action::poll : found->action;
}

// What one poll of the pointer found, and where on the screen.
struct Poll {
    int16_t window, row;
    bool left;
    int16_t x, y;
};

// The state of one c_menu call between polls.
struct MenuState {
    int16_t previous_window = -2, previous_row = -2;
    const MENU_ITEM* highlighted = nullptr;
    int16_t result = 0;
};

bool text_location(int16_t wait_mode, int16_t button, int16_t* buttons, int16_t* column,
                   int16_t* row, bool for_keys, int16_t& window);

// Nothing when the wait ended for the keyboard (a key in a drop-down, a
// request to the menu bar), with the pointer's state as it was.
std::optional<Poll> poll_pointer() {
    int16_t buttons = 0, column = 0, row = 0, window = -1;
    if (!text_location(2, MOUSE_LEFT, &buttons, &column, &row, true, window)) return std::nullopt;
    int16_t now = 0, x = 0, y = 0;
    mouse_get_state_unpumped(&now, &x, &y);  // where that look was taken
    return Poll{window, row, (buttons & MOUSE_LEFT) != 0, x, y};
}

// The item under the pointer (the first with its window and row), and
// whether any item stands in that window.
struct Hit {
    bool on_window = false;
    const MENU_ITEM* item = nullptr;
};

Hit find_item(const MENU_ITEM* table, const Poll& p) {
    Hit hit;
    if (p.window < 0) return hit;
    for (const MENU_ITEM* it = table; it->window != MENU_END; ++it) {
        if (it->window != p.window) continue;
        hit.on_window = true;
        if (it->row == p.row) {
            hit.item = it;
            break;
        }
    }
    return hit;
}

// Whether the poll is a touch screen's press, drag or release of the left
// button: the last button change came from one, and the button is held or
// has just been let go. A mouse, and a finger's hovering, hit exactly.
bool finger_on_button(const Poll& p) {
    return dev::machine().mouse.last_change_touch() && (p.left || menu_left_was_down != 0);
}

// A finger is broader than the gaps between a menu's entries: one that
// falls on no entry but in the text row of the screen that holds entries,
// between them or within a cell beyond the outermost, lands on the entry
// whose window frame is nearest across (the first of equals). Beside a
// drop-down, further than that, it stays off the menu, so that a tap there
// still closes it.
void land_finger(const MENU_ITEM* table, Poll& p) {
    if (!finger_on_button(p) || find_item(table, p).item) return;
    const int screen_row = (p.y - 1) / cell_height + 1;  // counted as text_window_at does
    const MENU_ITEM* nearest = nullptr;
    int nearest_gap = 0, row_left = 0, row_right = 0;
    for (const MENU_ITEM* it = table; it->window != MENU_END; ++it) {
        if (it->window < 0 || it->window >= NUM_WINDOWS) continue;
        const TWINDOW& tw = twindows[it->window];
        if (tw.hidden == 1 || tw.top + it->row - 1 != screen_row) continue;
        const int gap = std::max({0, tw.frame_left - p.x, p.x - tw.frame_right});
        const bool first = nearest == nullptr;
        row_left = first ? tw.frame_left : std::min<int>(row_left, tw.frame_left);
        row_right = first ? tw.frame_right : std::max<int>(row_right, tw.frame_right);
        if (first || gap < nearest_gap) {
            nearest = it;
            nearest_gap = gap;
        }
    }
    // Beyond the outermost a cell, or a finger's reach where that is wider.
    const int slack = dev::machine().mouse.reach(cell_width);
    if (!nearest || p.x < row_left - slack || p.x > row_right + slack) return;
    p.window = nearest->window;
    p.row = nearest->row;
}

int16_t state_code(const Hit& hit, const Poll& p, const MenuState& st) {
    int code = 0;
    if (hit.on_window) code += MENU_ON_WINDOW;
    if (hit.item) code += MENU_ON_ITEM;
    if (!hit.on_window && p.window >= 0 && p.window == menu_parent_window) {
        code += MENU_ON_PARENT_WINDOW;
        if (p.row == menu_parent_row) code += MENU_ON_PARENT_ROW;
    }
    if (p.window == -1) code += MENU_NO_WINDOW;
    if (p.window != st.previous_window || p.row != st.previous_row) code += MENU_MOVED;
    if (p.left) code += MENU_LEFT_DOWN;
    if (p.left != (menu_left_was_down != 0)) code += MENU_LEFT_CHANGED;
    if (st.highlighted) code += MENU_HIGHLIGHTED;
    return static_cast<int16_t>(code);
}

// 12, unless the window already uses red (4, 12); then 9, unless it uses
// blue (1, 9); then 14.
int16_t highlight_color(const TWINDOW& tw) {
    auto uses = [&tw](int16_t a, int16_t b) {
        return tw.text_color == a || tw.text_color == b || tw.fill_color == a || tw.fill_color == b;
    };
    if (!uses(4, 12)) return 12;
    if (!uses(1, 9)) return 9;
    return 14;
}

// An item's label at column 1 of its row, in its window's own colours.
void write_label(const MENU_ITEM& item) {
    c_set_tposition(item.window, 1, item.row);
    c_write(item.window, item.label);
}

void write_all_labels(const MENU_ITEM* table) {
    for (const MENU_ITEM* it = table; it->window != MENU_END; ++it) write_label(*it);
}

// The label in the highlight colour. No window is current around the
// write, so c_write selects the window afresh and the colour reaches the
// device; the window keeps its own text colour.
void write_highlighted_label(const MENU_ITEM& item) {
    if (item.window < 0 || item.window >= NUM_WINDOWS) {
        write_label(item);  // reports the bad number
        return;
    }
    TWINDOW& tw = twindows[item.window];
    const int16_t kept = tw.text_color;
    tw.text_color = highlight_color(tw);
    current_twindow = NO_TWINDOW;
    write_label(item);
    tw.text_color = kept;
    current_twindow = NO_TWINDOW;
}

void unhighlight(MenuState& st) {
    write_label(*st.highlighted);
    st.highlighted = nullptr;
}

// Opens the child window, runs the handler with this item as the parent,
// and closes the child again (mode 1 always puts the screen back, mode 3
// only when the handler returned more than 0).
int16_t run_child(const MENU_ITEM& item) {
    const bool keep_background = item.mode == 1 || item.mode == 3;
    c_position_twindow(item.child, item.child_left, item.child_top, item.child_right,
                       item.child_bottom);
    c_set_twindow(item.child, 1, keep_background ? 1 : 0);

    const int16_t kept_window = menu_parent_window;
    const int16_t kept_row = menu_parent_row;
    menu_parent_window = item.window;
    menu_parent_row = item.row;
    const int16_t result = item.handler ? item.handler() : int16_t{0};
    menu_parent_window = kept_window;
    menu_parent_row = kept_row;

    const bool put_back = item.mode == 1 || (item.mode == 3 && result > 0);
    c_set_twindow(item.child, 0, put_back ? 1 : 0);
    return result;
}

void select(MenuState& st, const MENU_ITEM& item) {
    st.highlighted = &item;
    write_highlighted_label(item);
    if (item.child < 0)
        st.result = static_cast<int16_t>(item.window * 100 + item.row);
    else
        st.result = run_child(item);
}

// Carries out an action; true when the menu returns (with *value set).
bool perform(Action action, MenuState& st, const Hit& hit, int16_t* value) {
    switch (action) {
        case Action::poll:
            return false;
        case Action::select:
            select(st, *hit.item);
            return false;
        case Action::leave:
            *value = 0;
            return true;
        case Action::unhighlight:
            unhighlight(st);
            return false;
        case Action::unhighlight_leave:
            unhighlight(st);
            *value = 0;
            return true;
        case Action::unhighlight_return:
            unhighlight(st);
            *value = st.result;
            return true;
        case Action::unhighlight_select:
            unhighlight(st);
            select(st, *hit.item);
            return false;
    }
    return false;
}

// Waits for the pointer event of a mode: 2 any change of position or
// buttons, 0 a press of the button, 1 a release. Another mode takes the
// pointer as it is.
// The wait ends for the keyboard (false) when for_keys is set: in a
// drop-down as soon as a key is queued, at the menu bar when its hook has
// made a request.
bool key_ends_wait(bool for_keys) {
    if (!for_keys) return false;
    if (menu_parent_window == -2) return menu_keys.request == MenuKeys::OPEN;
    return !dev::machine().keyboard.empty();
}

bool wait_pointer(int16_t wait_mode, int16_t button, int16_t& buttons, int16_t& x, int16_t& y,
                  bool for_keys) {
    int16_t count = 0;
    switch (wait_mode) {
        case 2: {
            // The starting state is the one the last look saw: an event that
            // came while the caller drew (a release during a redraw) is a
            // change, not the start.
            int16_t first_buttons = 0, first_x = 0, first_y = 0;
            mouse_get_state_unpumped(&first_buttons, &first_x, &first_y);
            // While the hook holds the pointer, what it does with the button
            // down is no change for the menu: the state it leaves is the new
            // start. Its release is seen, as over the place it ends.
            for (;;) {
                if (key_ends_wait(for_keys)) return false;
                const bool held = menu_parent_window == -2 && c_run_wait_hook(WaitPlace::menu_bar);
                if (key_ends_wait(for_keys)) return false;
                mouse_get_state(&buttons, &x, &y);
                if (held && (buttons & button) != 0) {
                    first_buttons = buttons;
                    first_x = x;
                    first_y = y;
                    continue;
                }
                if (buttons != first_buttons || x != first_x || y != first_y) break;
            }
            break;
        }
        case 0:
            do {
                mouse_press_info(button, &buttons, &count, &x, &y);
            } while (count == 0);
            break;
        case 1:
            do {
                mouse_release_info(button, &buttons, &count, &x, &y);
            } while (count == 0);
            break;
        default:
            mouse_get_state(&buttons, &x, &y);
            break;
    }
    return true;
}

// The highest-numbered shown text window (the error window excepted) whose
// frame holds the point and whose text rows hold its row.
int16_t text_window_at(int16_t x, int16_t y, int16_t& column, int16_t& row) {
    for (int16_t w = NUM_WINDOWS - 1; w >= 1; --w) {
        const TWINDOW& tw = twindows[w];
        if (tw.hidden == 1) continue;
        if (x < tw.frame_left || x > tw.frame_right || y < tw.frame_top || y > tw.frame_bottom)
            continue;
        const int c = (x - 1) / cell_width - tw.left + 2;
        const int r = (y - 1) / cell_height - tw.top + 2;
        if (r < 1 || r > tw.bottom - tw.top + 1) continue;
        column = static_cast<int16_t>(c);
        row = static_cast<int16_t>(r);
        return w;
    }
    return -1;
}

bool text_location(int16_t wait_mode, int16_t button, int16_t* buttons, int16_t* column,
                   int16_t* row, bool for_keys, int16_t& window) {
    mouse_show();
    int16_t x = 0, y = 0;
    const bool moved = wait_pointer(wait_mode, button, *buttons, x, y, for_keys);
    *column = 0;
    *row = 0;
    window = moved ? text_window_at(x, y, *column, *row) : int16_t{-1};
    mouse_hide();
    return moved;
}

// ---- the keyboard ------------------------------------------------------------------

constexpr int16_t KEY_ENTER = 13, KEY_ESCAPE = 27;
constexpr int16_t SCAN_F10 = 68, SCAN_UP = 72, SCAN_LEFT = 75, SCAN_RIGHT = 77, SCAN_DOWN = 80;

const MENU_ITEM* first_item(const MENU_ITEM* table) {
    return table->window == MENU_END ? nullptr : table;
}

// The item after (step 1) or before (step -1) one, round the table.
const MENU_ITEM* neighbour(const MENU_ITEM* table, const MENU_ITEM* item, int step) {
    int n = 0;
    while (table[n].window != MENU_END) ++n;
    if (n == 0) return nullptr;
    const int at = item ? static_cast<int>(item - table) : (step > 0 ? -1 : n);
    return &table[((at + step) % n + n) % n];
}

const MENU_ITEM* item_of_letter(const MENU_ITEM* table, char letter) {
    if (!table || letter == 0) return nullptr;
    for (const MENU_ITEM* it = table; it->window != MENU_END; ++it)
        if (c_menu_letter(table, it) == letter) return it;
    return nullptr;
}

const MENU_ITEM* item_with_value(const MENU_ITEM* table, int16_t value) {
    for (const MENU_ITEM* it = table; it->window != MENU_END; ++it)
        if (it->window * 100 + it->row == value) return it;
    return nullptr;
}

// The menu bar's item whose drop-down runs now (the parent of this menu).
const MENU_ITEM* parent_item() {
    if (!menu_keys.bar) return nullptr;
    for (const MENU_ITEM* it = menu_keys.bar; it->window != MENU_END; ++it)
        if (it->window == menu_parent_window && it->row == menu_parent_row) return it;
    return nullptr;
}

void ask_bar(MenuKeys::Request request, const MENU_ITEM* item = nullptr, int16_t value = -1) {
    menu_keys.request = request;
    menu_keys.item = item;
    menu_keys.value = value;
}

// The bar's item that Alt with this key opens, or nothing.
const MENU_ITEM* alt_item(int16_t key) {
    if (key <= EXTENDED_KEY) return nullptr;
    return item_of_letter(menu_keys.bar, dev::letter_of_alt_scan(key - EXTENDED_KEY));
}

// A key in a drop-down; true when the menu returns (with *value set).
bool drop_down_key(int16_t key, MenuState& st, int16_t* value) {
    auto leave_with = [&](MenuKeys::Request request, const MENU_ITEM* item = nullptr) {
        if (st.highlighted) unhighlight(st);
        ask_bar(request, item);
        *value = 0;
        return true;
    };
    switch (key) {
        case KEY_ENTER:
            if (!st.highlighted) return false;
            unhighlight(st);
            ask_bar(MenuKeys::CHOSEN);
            *value = st.result;
            return true;
        case KEY_ESCAPE:
        case EXTENDED_KEY + SCAN_F10:
            return leave_with(MenuKeys::LEAVE);
        case EXTENDED_KEY + SCAN_LEFT:
        case EXTENDED_KEY + SCAN_RIGHT:
            if (const MENU_ITEM* parent = parent_item())
                return leave_with(
                    MenuKeys::OPEN,
                    neighbour(menu_keys.bar, parent, key == EXTENDED_KEY + SCAN_LEFT ? -1 : 1));
            return false;
        default:
            break;
    }
    if (const MENU_ITEM* item = alt_item(key)) return leave_with(MenuKeys::OPEN, item);
    return false;
}

}  // namespace

bool c_menu_key(int16_t key) {
    if (!menu_keys.bar || menu_parent_window != -2) return false;
    const MENU_ITEM* item =
        key == EXTENDED_KEY + SCAN_F10 ? first_item(menu_keys.bar) : alt_item(key);
    if (!item) return false;
    ask_bar(MenuKeys::OPEN, item);
    return true;
}

void c_menu_choose(int16_t window, int16_t value) {
    if (!menu_keys.bar || menu_parent_window != -2) return;
    for (const MENU_ITEM* it = menu_keys.bar; it->window != MENU_END; ++it)
        if (it->window == window) return ask_bar(MenuKeys::OPEN, it, value);
}

char c_menu_letter(const MENU_ITEM* table, const MENU_ITEM* item) {
    // One walk up to the item, each entry taking the first letter of its
    // label that no earlier entry took.
    uint32_t taken = 0;
    for (const MENU_ITEM* it = table;; ++it) {
        if (it != item && it->window == MENU_END) return 0;
        char letter = 0;
        for (const char* c = it->label; c && *c && letter == 0; ++c) {
            const char upper = ascii::to_upper(*c);
            if (upper >= 'A' && upper <= 'Z' && !(taken & (1u << (upper - 'A')))) letter = upper;
        }
        if (it == item) return letter;
        if (letter != 0) taken |= 1u << (letter - 'A');
    }
}

namespace {

// Up and Down in a drop-down: the next entry highlighted as the mouse's
// select highlights it.
void step_highlight(const MENU_ITEM* table, MenuState& st, int step) {
    const MENU_ITEM* next = neighbour(table, st.highlighted, step);
    if (!next) return;
    if (st.highlighted) unhighlight(st);
    select(st, *next);
}

// What a drop-down opened from the keyboard starts with: its first entry
// highlighted, or a shortcut's entry chosen at once. True when it returns.
// One the mouse opened takes only keys typed from then on.
bool open_from_keys(const MENU_ITEM* table, MenuState& st, int16_t* value) {
    const int16_t opening = menu_keys.opening;
    menu_keys.opening = 0;
    if (opening == 0) {
        dev::machine().keyboard.clear();
        return false;
    }
    if (opening < 0) {
        if (const MENU_ITEM* first = first_item(table)) select(st, *first);
        return false;
    }
    const MENU_ITEM* chosen = item_with_value(table, opening);
    if (!chosen) return false;
    select(st, *chosen);
    unhighlight(st);
    ask_bar(MenuKeys::CHOSEN);
    *value = st.result;
    return true;
}

// The menu bar opens an item from the keyboard, and goes on with what its
// drop-down asks when it ends: the next drop-down, or a return; the value
// the bar returns.
int16_t bar_from_keys(MenuState& st) {
    while (menu_keys.request == MenuKeys::OPEN) {
        const MENU_ITEM* item = menu_keys.item;
        menu_keys.opening = menu_keys.value;
        ask_bar(MenuKeys::NONE);
        if (st.highlighted) unhighlight(st);
        select(st, *item);
        menu_keys.opening = 0;
    }
    const MenuKeys::Request request = menu_keys.request;
    ask_bar(MenuKeys::NONE);
    if (st.highlighted) unhighlight(st);
    return request == MenuKeys::LEAVE ? int16_t{0} : st.result;
}

}  // namespace

int16_t c_menu(const MENU_ITEM* table) {
    const bool outermost = menu_parent_window == -2;
    const MENU_ITEM* kept_bar = menu_keys.bar;
    if (outermost) menu_keys.bar = table;
    struct BarBack {
        bool outermost;
        const MENU_ITEM* kept;
        ~BarBack() {
            if (outermost) menu_keys.bar = kept;
        }
    } bar_back{outermost, kept_bar};

    write_all_labels(table);
    MenuState st;
    int16_t value = 0;
    if (!outermost && open_from_keys(table, st, &value)) return value;
    for (;;) {
        if (outermost && menu_keys.request == MenuKeys::OPEN) return bar_from_keys(st);
        const std::optional<Poll> polled = poll_pointer();
        if (!polled) {
            if (outermost) continue;
            const int16_t key = c_take_key();
            if (key == EXTENDED_KEY + SCAN_UP || key == EXTENDED_KEY + SCAN_DOWN) {
                step_highlight(table, st, key == EXTENDED_KEY + SCAN_UP ? -1 : 1);
                continue;
            }
            if (drop_down_key(key, st, &value)) return value;
            continue;
        }
        Poll p = *polled;
        land_finger(table, p);
        const Hit hit = find_item(table, p);
        const Action action = action_for(state_code(hit, p, st));
        if (perform(action, st, hit, &value)) return value;
        // After the mouse selected an item of the bar, a drop-down that a
        // key ended makes the bar go on from the keyboard.
        if (outermost && (action == Action::select || action == Action::unhighlight_select) &&
            menu_keys.request != MenuKeys::NONE)
            return bar_from_keys(st);
        st.previous_window = p.window;
        st.previous_row = p.row;
        menu_left_was_down = p.left ? 1 : 0;
    }
}

// Over no window, column and row are 0.
int16_t c_get_tlocation(int16_t wait_mode, int16_t button, int16_t* buttons, int16_t* column,
                        int16_t* row) {
    int16_t window = -1;
    text_location(wait_mode, button, buttons, column, row, false, window);
    return window;
}
