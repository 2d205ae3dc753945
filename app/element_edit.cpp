// Editing elements at the menu bar: a click picks an element, Delete removes
// the selection, a drag or the arrow keys move it, Ctrl+D duplicates it,
// Ctrl+C and Ctrl+V copy and paste; G and P snap picks to a grid or to the
// figure's points. Each edit is one undo step. While none of it is used the
// editor behaves as it always did: nothing is drawn and every pick lands
// where the pointer was.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "device.h"
#include "editor.h"
#include "element_view.h"
#include "session.h"

namespace {

// Dots of the grid, in screen pixels apart; '[' and ']' step through them.
constexpr std::array<int, 4> GRID_STEPS{10, 15, 20, 25};
constexpr int16_t GRID_COLOUR = 8;                    // dark grey
constexpr int POINT_REACH = 6;                        // pixels: point snap
constexpr int COPY_OFFSET = 10;                       // pixels right and down: Ctrl+D and paste
constexpr int ARROW_STEP = 1, SHIFT_ARROW_STEP = 10;  // pixels

constexpr int16_t KEY_COPY = 3, KEY_DUPLICATE = 4, KEY_PASTE = 22;  // Ctrl+C, Ctrl+D, Ctrl+V
constexpr int16_t KEY_BACKSPACE = 8, KEY_ESCAPE = 27;
constexpr int16_t SCAN_UP = 72, SCAN_LEFT = 75, SCAN_RIGHT = 77, SCAN_DOWN = 80, SCAN_DELETE = 83;

using Records = ElementRecords;

// The element-editing state lives in the editing session.
ElementEditState& state = editing_session.element_edit;

Records figure_records() { return {detail_array, detail_array + detail_count}; }

bool same_records(const Records& a, const Records& b) {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(FIG_DETAIL)) == 0;
}

void put_records(const Records& records) {
    std::copy(records.begin(), records.end(), detail_array);
    std::fill(detail_array + records.size(), detail_array + MAX_DETAILS,
              FIG_DETAIL{DETAIL_EMPTY, 0.0f, 0.0f});
    detail_count = static_cast<int16_t>(records.size());
}

bool selection_current() {
    if (state.selected.empty()) return false;
    if (same_records(figure_records(), state.chosen_in)) return true;
    state.selected.clear();
    return false;
}

std::vector<Element> selected_elements() {
    std::vector<Element> out;
    if (!selection_current()) return out;
    for (const Element& e : split_elements(figure_records()))
        if (std::find(state.selected.begin(), state.selected.end(), e.first) !=
            state.selected.end())
            out.push_back(e);
    return out;
}

void choose(std::vector<int16_t> firsts) {
    state.selected = std::move(firsts);
    state.chosen_in = figure_records();
}

double grid_step_world() { return GRID_STEPS[state.grid_step] / pixels_per_world(); }

// The snap points of every element but the selected ones, in world units.
std::vector<WorldPoint> figure_points(const std::vector<Element>& skipped) {
    const Records records = figure_records();
    const FigureView view = current_view();
    std::vector<WorldPoint> points;
    for (const Element& e : split_elements(records)) {
        if (std::find(skipped.begin(), skipped.end(), e) != skipped.end()) continue;
        for (const WorldPoint& p : snap_points(records, e)) points.push_back(view.world_of(p));
    }
    return points;
}

WorldPoint snapped(WorldPoint p, const std::vector<Element>& skipped) {
    if (state.point_snap) {
        const std::vector<WorldPoint> points = figure_points(skipped);
        if (auto near = nearest_within(p, points, POINT_REACH / pixels_per_world())) return *near;
    }
    if (state.grid) return snap_to_grid(p, grid_step_world());
    return p;
}

// A world offset as record units, and its records moved by it.
void move_selection(Records& records, const std::vector<Element>& chosen, WorldPoint offset) {
    const double scale = current_view().scale;
    for (const Element& e : chosen)
        translate(
            std::span(records).subspan(static_cast<size_t>(e.first), static_cast<size_t>(e.count)),
            offset.x / scale, offset.y / scale);
}

// An edit done (at the menu bar): one undo step, the figure shown again
// and the status line with its count.
void finish_edit(const Records& before) {
    note_edit(before.data(), static_cast<int16_t>(before.size()));
    show_changed_figure();
    show_status();
}

void delete_selection() {
    const std::vector<Element> chosen = selected_elements();
    if (chosen.empty()) return;
    const Records before = figure_records();
    state.selected.clear();
    put_records(without_elements(before, chosen));
    finish_edit(before);
}

void nudge(int dx_pixels, int dy_pixels) {
    const std::vector<Element> chosen = selected_elements();
    if (chosen.empty()) return;
    const Records before = figure_records();
    Records moved = before;
    const double per_pixel = 1.0 / pixels_per_world();
    move_selection(moved, chosen, {dx_pixels * per_pixel, -dy_pixels * per_pixel});
    put_records(moved);
    choose(state.selected);
    finish_edit(before);
}

// Appends copied records moved by offset copies of the copy offset; they
// become the selection. A figure without room for them stays as it was.
void append_copies(const Records& copies, int offsets) {
    if (copies.empty()) return;
    if (detail_count + static_cast<int>(copies.size()) > MAX_DETAILS) {
        c_error_format("No room for %d more records: the figure holds %d of %d.",
                       static_cast<int>(copies.size()), detail_count, MAX_DETAILS);
        c_restore_gstate();
        return;
    }
    const Records before = figure_records();
    Records after = before;
    const auto start = static_cast<int16_t>(after.size());
    after.insert(after.end(), copies.begin(), copies.end());
    const double shift = offsets * COPY_OFFSET / pixels_per_world() / current_view().scale;
    translate(std::span(after).subspan(static_cast<size_t>(start)), shift, -shift);
    put_records(after);
    std::vector<int16_t> firsts;
    const Records now = figure_records();
    for (const Element& e : split_elements(now))
        if (e.first >= start) firsts.push_back(e.first);
    choose(firsts);
    finish_edit(before);
}

void copy_selection() {
    const std::vector<Element> chosen = selected_elements();
    if (chosen.empty()) return;
    state.clipboard = records_of(figure_records(), chosen);
    std::memcpy(state.clipboard_figure.data(), current_figure.name, FIG_NAME_SIZE);
    state.pastes = 0;
}

// Into the figure it came from a paste lands one copy offset further each
// time, beside what it copied; into another figure it lands where it was.
void paste() {
    const bool same_figure =
        std::strncmp(state.clipboard_figure.data(), current_figure.name, FIG_NAME_SIZE) == 0;
    const int offsets = same_figure ? state.pastes + 1 : 0;
    const int16_t count_before = detail_count;
    append_copies(state.clipboard, offsets);
    if (same_figure && detail_count != count_before) ++state.pastes;
}

void clear_selection() {
    if (!selection_current()) return;
    const std::vector<Element> chosen = selected_elements();
    state.selected.clear();
    draw_elements_in(figure_records(), chosen, gwindows[1].line_color);
}

// A word on the status line at the menu bar; inside a command the line
// keeps the command's prompt.
void say(WaitPlace place, const char* text) {
    if (place != WaitPlace::menu_bar) return;
    c_clear_window(STATUS_WINDOW, TEXT);
    c_write(STATUS_WINDOW, text);
}

void say_grid(WaitPlace place) {
    if (!state.grid) return say(place, "Grid off.");
    std::snprintf(message_buffer, sizeof message_buffer, "Grid on: %d pixels.",
                  GRID_STEPS[state.grid_step]);
    say(place, message_buffer);
}

void toggle_grid(WaitPlace place) {
    state.grid = !state.grid;
    redraw_in_last_view();
    say_grid(place);
}

void change_grid(WaitPlace place, int by) {
    const int next = static_cast<int>(state.grid_step) + by;
    if (!state.grid || next < 0 || next >= static_cast<int>(GRID_STEPS.size())) return;
    state.grid_step = static_cast<size_t>(next);
    redraw_in_last_view();
    say_grid(place);
}

void toggle_point_snap(WaitPlace place) {
    state.point_snap = !state.point_snap;
    say(place, state.point_snap ? "Snap to points on." : "Snap to points off.");
}

bool over_text_window(int16_t x, int16_t y) {
    for (int16_t w = 1; w < NUM_WINDOWS; ++w) {
        const TWINDOW& tw = twindows[w];
        if (tw.hidden != 1 && x >= tw.frame_left && x <= tw.frame_right && y >= tw.frame_top &&
            y <= tw.frame_bottom)
            return true;
    }
    return false;
}

bool inside_figure_window(int16_t x, int16_t y) {
    const GWINDOW& w = gwindows[1];
    return x > w.dev_left && x < w.dev_right && y > w.dev_top && y < w.dev_bottom &&
           !over_text_window(x, y);
}

// A drag ends without moving anything: the figure window shows the figure
// as its records stand. The rest of the held press moves nothing.
void cancel_drag() {
    if (!state.drag.active) return;
    state.drag = ElementDrag{};
    redraw_in_last_view();
}

// A drag holds only while the figure is what it was at the press (each poll
// with the button down looks, the release comes after one): an undo,
// a redo or an edit key while the button is held cancels it, so that the
// release never puts the moved records back over a changed figure.
bool drag_still_holds() {
    if (same_records(figure_records(), state.drag.before)) return true;
    state.drag = ElementDrag{};
    return false;
}

// The figure's records stay as they were until the release, so that a
// drag is one change (one recovery write, one undo step); each frame shows
// them moved.
void follow_drag(int16_t x, int16_t y) {
    if (!drag_still_holds()) return;
    if (x == state.drag.x && y == state.drag.y) return;
    state.drag.x = x;
    state.drag.y = y;
    const WorldPoint now = snapped(world_of_device(x, y), state.drag.chosen);
    state.drag.moved = state.drag.before;
    move_selection(state.drag.moved, state.drag.chosen,
                   {now.x - state.drag.start.x, now.y - state.drag.start.y});
    put_records(state.drag.moved);
    choose(state.selected);
    redraw_in_last_view();
    put_records(state.drag.before);
    choose(state.selected);
}

void end_drag() {
    const ElementDrag drag = std::move(state.drag);
    state.drag = ElementDrag{};
    if (drag.moved.empty() || same_records(drag.moved, drag.before)) return;
    put_records(drag.moved);
    choose(state.selected);
    finish_edit(drag.before);
}

// Shift+click adds an element to the selection or takes it out; nothing
// is dragged.
void toggle_in_selection(const Element& hit) {
    std::vector<int16_t> firsts = selection_current() ? state.selected : std::vector<int16_t>{};
    const auto found = std::find(firsts.begin(), firsts.end(), hit.first);
    const bool adding = found == firsts.end();
    if (adding)
        firsts.push_back(hit.first);
    else
        firsts.erase(found);
    choose(firsts);
    const Element one[] = {hit};
    draw_elements_in(figure_records(), one, adding ? pick_color : gwindows[1].line_color);
}

void take_press(int16_t x, int16_t y, bool shifted) {
    const std::optional<Element> hit = element_under(figure_records(), x, y);
    if (!hit) {
        if (!shifted) clear_selection();
        return;
    }
    if (shifted) return toggle_in_selection(*hit);
    std::vector<Element> chosen = selected_elements();
    if (std::find(chosen.begin(), chosen.end(), *hit) == chosen.end()) {
        clear_selection();
        choose({hit->first});
        draw_selection();
        chosen = {*hit};
    }
    state.drag =
        ElementDrag{true, x, y, snapped(world_of_device(x, y), chosen), figure_records(), {}, chosen};
}

}  // namespace

void take_element_key(int16_t key, WaitPlace place) {
    if (key == 'g' || key == 'G') return toggle_grid(place);
    if (key == 'p' || key == 'P') return toggle_point_snap(place);
    if (key == '[') return change_grid(place, -1);
    if (key == ']') return change_grid(place, 1);
    if (place != WaitPlace::menu_bar) return;
    switch (key) {
        case KEY_ESCAPE:
            cancel_drag();
            return clear_selection();
        case KEY_BACKSPACE:
        case EXTENDED_KEY + SCAN_DELETE:
            return delete_selection();
        case KEY_DUPLICATE:
            return append_copies(records_of(figure_records(), selected_elements()), 1);
        case KEY_COPY:
            return copy_selection();
        case KEY_PASTE:
            return paste();
        default:
            break;
    }
    if (key < EXTENDED_KEY) return;
    const int scan = key - EXTENDED_KEY;
    const int step = scan >= dev::SHIFTED_SCAN ? SHIFT_ARROW_STEP : ARROW_STEP;
    switch (scan % dev::SHIFTED_SCAN) {
        case SCAN_UP:
            return nudge(0, -step);
        case SCAN_DOWN:
            return nudge(0, step);
        case SCAN_LEFT:
            return nudge(-step, 0);
        case SCAN_RIGHT:
            return nudge(step, 0);
        default:
            return;
    }
}

// Only looks at the driver's state as the last poll left it: the menu
// bar's wait does the polling (and its sleeping).
void take_element_press(WaitPlace place) {
    int16_t buttons = 0, x = 0, y = 0;
    mouse_get_state_unpumped(&buttons, &x, &y);
    const bool down = (buttons & MOUSE_LEFT) != 0;
    const bool pressed = down && !state.left_down;
    state.left_down = down;
    if (place != WaitPlace::menu_bar) return;
    if (state.drag.active) {
        if (down)
            follow_drag(x, y);
        else
            end_drag();
        return;
    }
    if (pressed && inside_figure_window(x, y)) take_press(x, y, mouse_press_shifted() != 0);
}

void snap_pick(double* x, double* y) {
    const WorldPoint p = snapped({*x, *y}, {});
    *x = p.x;
    *y = p.y;
}

void draw_snap_grid() {
    if (!state.grid) return;
    const GWINDOW& w = gwindows[1];
    const double step = grid_step_world();
    dev::Raster& screen = dev::machine().screen;
    c_restore_gstate();
    const int16_t previous = screen.set_color(GRID_COLOUR);
    const auto first_x = static_cast<long>(std::ceil(w.min_x / step));
    const auto first_y = static_cast<long>(std::ceil(w.min_y / step));
    for (long i = first_x; i * step <= w.max_x; ++i)
        for (long j = first_y; j * step <= w.max_y; ++j) {
            const WorldPoint d =
                device_of_world({static_cast<double>(i) * step, static_cast<double>(j) * step});
            const auto px = static_cast<int16_t>(std::lround(d.x)),
                       py = static_cast<int16_t>(std::lround(d.y));
            if (px <= w.dev_left || px >= w.dev_right || py <= w.dev_top || py >= w.dev_bottom)
                continue;
            screen.move_to(static_cast<int16_t>(px - w.dev_left),
                           static_cast<int16_t>(py - w.dev_top));
            screen.line_to(static_cast<int16_t>(px - w.dev_left),
                           static_cast<int16_t>(py - w.dev_top));
        }
    screen.set_color(previous);
}

void draw_selection() { draw_elements_in(figure_records(), selected_elements(), pick_color); }

