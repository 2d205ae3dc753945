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

#include <algorithm>
#include <array>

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

Poll poll_pointer() {
    int16_t buttons = 0, column = 0, row = 0;
    const int16_t window = c_get_tlocation(2, MOUSE_LEFT, &buttons, &column, &row);
    int16_t now = 0, x = 0, y = 0;
    mouse_get_state_unpumped(&now, &x, &y);  // where that look was taken
    return {window, row, (buttons & MOUSE_LEFT) != 0, x, y};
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
    const int slack = std::max<int>(cell_width, dev::machine().mouse.reach(0));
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
void wait_pointer(int16_t wait_mode, int16_t button, int16_t& buttons, int16_t& x, int16_t& y) {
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
                const bool held = menu_parent_window == -2 && c_run_wait_hook(WaitPlace::menu_bar);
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

}  // namespace

int16_t c_menu(const MENU_ITEM* table) {
    write_all_labels(table);
    MenuState st;
    for (;;) {
        Poll p = poll_pointer();
        land_finger(table, p);
        const Hit hit = find_item(table, p);
        int16_t value = 0;
        if (perform(action_for(state_code(hit, p, st)), st, hit, &value)) return value;
        st.previous_window = p.window;
        st.previous_row = p.row;
        menu_left_was_down = p.left ? 1 : 0;
    }
}

// Over no window, column and row are 0.
int16_t c_get_tlocation(int16_t wait_mode, int16_t button, int16_t* buttons, int16_t* column,
                        int16_t* row) {
    mouse_show();
    int16_t x = 0, y = 0;
    wait_pointer(wait_mode, button, *buttons, x, y);
    *column = 0;
    *row = 0;
    const int16_t window = text_window_at(x, y, *column, *row);
    mouse_hide();
    return window;
}
