// Editing elements at the menu bar: a click picks an element (again at the
// same place, the next one under the pointer), Ctrl+A picks all, a drag on
// empty space picks those inside its band, Delete removes the selection, a
// drag or the arrow keys move it, Ctrl+D duplicates it, Ctrl+C and Ctrl+V
// copy and paste; G and P snap picks and moves to a grid or to the
// figure's points. Each edit is one undo step. While none of it is used the
// editor behaves as it always did: nothing is drawn and every pick lands
// where the pointer was.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "device.h"
#include "editor.h"
#include "element_view.h"
#include "handles.h"
#include "session.h"

namespace {

// Dots of the grid, in screen pixels apart; '[' and ']' step through them.
constexpr std::array<int, 4> GRID_STEPS{10, 15, 20, 25};
constexpr int16_t GRID_COLOUR = 8;  // dark grey
constexpr int POINT_REACH = 6;      // pixels: point snap
// A stored point lies within this much of a pixel of where it was picked
// (its float rounding); a point at the reach is within it.
constexpr double REACH_SLACK = 1e-3;
constexpr int COPY_OFFSET = 10;                       // pixels right and down: Ctrl+D and paste
constexpr int ARROW_STEP = 1, SHIFT_ARROW_STEP = 10;  // pixels
constexpr int HANDLE_HALF_SIDE = 2;                   // pixels: a handle's square

constexpr int16_t KEY_SELECT_ALL = 1;                               // Ctrl+A
constexpr int16_t KEY_COPY = 3, KEY_DUPLICATE = 4, KEY_PASTE = 22;  // Ctrl+C, Ctrl+D, Ctrl+V
constexpr int16_t KEY_BACKSPACE = 8, KEY_ESCAPE = 27;
constexpr int16_t SCAN_HOME = 71;
constexpr int16_t SCAN_UP = 72, SCAN_LEFT = 75, SCAN_RIGHT = 77, SCAN_DOWN = 80, SCAN_DELETE = 83;

using Records = ElementRecords;

// The element-editing state lives in the editing session.
ElementEditState& state = editing_session.element_edit;

Records figure_records() { return {detail_array, detail_array + detail_count}; }

bool same_records(const Records& a, const Records& b) {
    // No memcmp of empty vectors: their data() may be null.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(FIG_DETAIL)) == 0);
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

int grid_pixels() { return GRID_STEPS[state.grid_step]; }

// The grid's dots are grid_pixels() apart along both axes, from the pixel
// nearest to world (0, 0): evenly spaced on the screen. A point snaps to
// the world point of the nearest dot, which is what a pick at that very
// pixel gives.
DevicePixel grid_origin() {
    const WorldPoint d = device_of_world({0.0, 0.0});
    return {static_cast<int16_t>(std::lround(d.x)), static_cast<int16_t>(std::lround(d.y))};
}

int16_t nearest_dot(double v, int16_t origin, int step) {
    const double k = std::round((v - origin) / step);
    return static_cast<int16_t>(std::clamp(origin + k * step, -32768.0, 32767.0));
}

DevicePixel grid_dot_near(WorldPoint p) {
    const WorldPoint d = device_of_world(p);
    const DevicePixel o = grid_origin();
    return {nearest_dot(d.x, o.x, grid_pixels()), nearest_dot(d.y, o.y, grid_pixels())};
}

WorldPoint grid_point(WorldPoint p) {
    const DevicePixel dot = grid_dot_near(p);
    return world_of_device(dot.x, dot.y);
}

double pixel_distance(WorldPoint a, WorldPoint b) {
    const WorldPoint da = device_of_world(a), db = device_of_world(b);
    return std::hypot(da.x - db.x, da.y - db.y);
}

// The stored point (record units) of an element but the skipped ones that
// the figure window shows nearest to the world point w, within the reach of
// point snap; the first of equally near ones.
std::optional<WorldPoint> point_target(WorldPoint w, const std::vector<Element>& skipped) {
    const Records records = figure_records();
    const FigureView view = current_view();
    std::optional<WorldPoint> best;
    double best_distance = POINT_REACH + REACH_SLACK;
    for (const Element& e : split_elements(records)) {
        if (std::find(skipped.begin(), skipped.end(), e) != skipped.end()) continue;
        for (const SnapPoint& p : snap_anchors(records, e)) {
            const double d = pixel_distance(view.world_of(p.at), w);
            if (d > best_distance || (best && d == best_distance)) continue;
            best = p.at;
            best_distance = d;
        }
    }
    return best;
}

// A picked world point as the value to store, in record units: the
// figure's stored point, else the grid's point, else the point itself,
// each turned back through the view's scale and offset so that the record
// is drawn where it was picked (a plain view keeps the point bit for bit).
WorldPoint snapped(WorldPoint p) {
    if (state.point_snap)
        if (const std::optional<WorldPoint> target = point_target(p, {})) return *target;
    const FigureView view = current_view();
    if (state.grid) return view.record_of(grid_point(p));
    return view.record_of(p);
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

// The arrow run goes on from the figure as the last arrow move left it,
// with the same selection in the same view; anything else starts a new one
// from the figure as it stands.
ArrowRun& arrow_run(const Records& now) {
    ArrowRun& run = state.arrows;
    const bool goes_on = !run.result.empty() && same_records(now, run.result) &&
                         run.selected == state.selected && run.scale == current_view().scale &&
                         run.pixels_per_world == pixels_per_world();
    if (!goes_on) run = {now, now, state.selected, current_view().scale, pixels_per_world(), 0, 0};
    return run;
}

void nudge(int dx_pixels, int dy_pixels) {
    const std::vector<Element> chosen = selected_elements();
    if (chosen.empty()) return;
    const Records before = figure_records();
    ArrowRun& run = arrow_run(before);
    run.dx += dx_pixels;
    run.dy += dy_pixels;
    Records moved = run.base;
    const double per_pixel = 1.0 / pixels_per_world();
    if (run.dx != 0 || run.dy != 0)
        move_selection(moved, chosen, {run.dx * per_pixel, -run.dy * per_pixel});
    put_records(moved);
    choose(state.selected);
    run.result = moved;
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
    state.pasted_into = {};  // the next paste counts afresh
}

// Into the figure it came from the first paste lands one copy offset from
// what it copied, into another figure where it was; each further paste
// into the same figure one copy offset further. A refused paste counts
// for nothing.
void paste() {
    if (std::strncmp(state.pasted_into.data(), current_figure.name, FIG_NAME_SIZE) != 0) {
        state.pastes = 0;
        std::memcpy(state.pasted_into.data(), current_figure.name, FIG_NAME_SIZE);
    }
    const bool same_figure =
        std::strncmp(state.clipboard_figure.data(), current_figure.name, FIG_NAME_SIZE) == 0;
    const int offsets = state.pastes + (same_figure ? 1 : 0);
    const int16_t count_before = detail_count;
    append_copies(state.clipboard, offsets);
    if (detail_count != count_before) ++state.pastes;
}

// The device pixel where the figure window shows a record point.
DevicePixel shown_pixel(WorldPoint record) {
    const WorldPoint d = device_of_world(current_view().world_of(record));
    return {static_cast<int16_t>(std::clamp(std::round(d.x), -32768.0, 32767.0)),
            static_cast<int16_t>(std::clamp(std::round(d.y), -32768.0, 32767.0))};
}

// The handles of the elements as small squares in the pick colour, where
// the screen shows the figure window (not under a text window).
void draw_handles(const Records& records, const std::vector<Element>& elements) {
    const GWINDOW& w = gwindows[1];
    c_restore_gstate();
    dev::Raster& screen = dev::machine().screen;
    const int16_t previous = screen.set_color(pick_color);
    for (const Element& e : elements)
        for (const WorldPoint& h : handles_of(records, e)) {
            const DevicePixel c = shown_pixel(h);
            for (int dy = -HANDLE_HALF_SIDE; dy <= HANDLE_HALF_SIDE; ++dy)
                for (int dx = -HANDLE_HALF_SIDE; dx <= HANDLE_HALF_SIDE; ++dx) {
                    if (std::abs(dx) != HANDLE_HALF_SIDE && std::abs(dy) != HANDLE_HALF_SIDE)
                        continue;
                    const int x = c.x + dx, y = c.y + dy;
                    if (!shown_in_figure_window(x, y))
                        continue;
                    screen.move_to(static_cast<int16_t>(x - w.dev_left),
                                   static_cast<int16_t>(y - w.dev_top));
                    screen.line_to(static_cast<int16_t>(x - w.dev_left),
                                   static_cast<int16_t>(y - w.dev_top));
                }
        }
    screen.set_color(previous);
}

// The handles drawn about an element are not its pixels: a selection that
// loses elements shows the figure window again (the frames over it kept).
void clear_selection() {
    if (!selection_current()) return;
    state.selected.clear();
    show_changed_figure();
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

// A press ends without moving anything: the figure window shows the figure
// as its records stand. The rest of the held press does nothing.
void cancel_drag() {
    if (!state.drag.active) return;
    const bool shown_moved = state.drag.moving || state.drag.banding;
    state.drag = ElementDrag{};
    state.drag.active = true;
    state.drag.cancelled = true;
    if (shown_moved) redraw_in_last_view();
}

// A press holds only while the figure is what it was at the press (each
// poll with the button down looks, the release comes after one): an undo,
// a redo or an edit key while the button is held cancels it, so that the
// release never puts the moved records back over a changed figure.
bool drag_unchanged(const ElementDrag& drag) { return same_records(figure_records(), drag.before); }

bool drag_still_holds() {
    if (same_records(figure_records(), state.drag.before)) return true;
    state.drag = ElementDrag{};
    state.drag.active = true;
    state.drag.cancelled = true;
    return false;
}

// The chosen elements' snap point the figure window shows nearest to the
// press.
SnapPoint anchor_near(const Records& records, const std::vector<Element>& chosen, int16_t x,
                      int16_t y) {
    const FigureView view = current_view();
    const WorldPoint press = world_of_device(x, y);
    SnapPoint best;
    double best_distance = 0.0;
    bool found = false;
    for (const Element& e : chosen)
        for (const SnapPoint& p : snap_anchors(records, e)) {
            const double d = pixel_distance(view.world_of(p.at), press);
            if (found && d >= best_distance) continue;
            best = p;
            best_distance = d;
            found = true;
        }
    return best;
}

// The records of a move to the pointer at (x, y): the selection moves with
// the pointer; with a snap on, its anchor lands on the snap's target and
// its stored point (when it has one) then holds the target's value exactly.
Records handle_moved_to(int16_t x, int16_t y);

Records moved_to(int16_t x, int16_t y) {
    if (state.drag.on_handle) return handle_moved_to(x, y);
    const ElementDrag& d = state.drag;
    const FigureView view = current_view();
    const WorldPoint now = world_of_device(x, y);
    const WorldPoint shift{(now.x - d.start.x) / view.scale, (now.y - d.start.y) / view.scale};
    const WorldPoint carried{d.anchor.at.x + shift.x, d.anchor.at.y + shift.y};
    std::optional<WorldPoint> target;
    if (state.point_snap) target = point_target(view.world_of(carried), d.chosen);
    if (!target && state.grid) target = view.record_of(grid_point(view.world_of(carried)));
    Records moved = d.before;
    const WorldPoint by =
        target ? WorldPoint{target->x - d.anchor.at.x, target->y - d.anchor.at.y} : shift;
    for (const Element& e : d.chosen)
        translate(
            std::span(moved).subspan(static_cast<size_t>(e.first), static_cast<size_t>(e.count)),
            by.x, by.y);
    if (target && d.anchor.record >= 0) {
        FIG_DETAIL& r = moved[static_cast<size_t>(d.anchor.record)];
        r.x = static_cast<float>(target->x);
        r.y = static_cast<float>(target->y);
    }
    return moved;
}

// A handle's drag: the handle follows the pointer from the press; with a
// snap on it lands on the snap's target exactly (point snap skips the
// element's own points). A shape the element cannot take shows it as it
// was.
Records handle_moved_to(int16_t x, int16_t y) {
    const ElementDrag& d = state.drag;
    const FigureView view = current_view();
    const WorldPoint now = world_of_device(x, y);
    const WorldPoint carried{d.handle_at.x + (now.x - d.start.x) / view.scale,
                             d.handle_at.y + (now.y - d.start.y) / view.scale};
    WorldPoint to = carried;
    std::optional<WorldPoint> target;
    if (state.point_snap) target = point_target(view.world_of(carried), d.chosen);
    if (!target && state.grid) target = view.record_of(grid_point(view.world_of(carried)));
    if (target) to = *target;
    const Element& e = d.chosen.front();
    const std::optional<Records> reshaped = moved_handle(d.before, e, d.handle, to);
    Records moved = d.before;
    if (reshaped) std::copy(reshaped->begin(), reshaped->end(), moved.begin() + e.first);
    return moved;
}

// The figure's records stay as they were until the release, so that a
// drag is one change (one recovery write, one undo step); each frame is
// drawn from the moved records, the figure's untouched. Outside the figure
// window the frame shows them where they were: a release there moves
// nothing.
void follow_move(int16_t x, int16_t y) {
    state.drag.moved = shown_in_figure_window(x, y) ? moved_to(x, y) : state.drag.before;
    draw_frame_in_last_view(state.drag.moved);
    draw_elements_in(state.drag.moved, state.drag.chosen, pick_color);
    draw_handles(state.drag.moved, state.drag.chosen);
}

// The band from the press to the pointer, held inside the window's border.
DeviceBox band_to(const ElementDrag& d, int16_t x, int16_t y) {
    const GWINDOW w = gwindows[1];
    const auto inside_x = [&w](int v) {
        return static_cast<int16_t>(std::clamp(v, w.dev_left + 1, w.dev_right - 1));
    };
    const auto inside_y = [&w](int v) {
        return static_cast<int16_t>(std::clamp(v, w.dev_top + 1, w.dev_bottom - 1));
    };
    return {inside_x(std::min(x, d.press_x)), inside_y(std::min(y, d.press_y)),
            inside_x(std::max(x, d.press_x)), inside_y(std::max(y, d.press_y))};
}

void draw_band(const DeviceBox& b) {
    const GWINDOW& w = gwindows[1];
    c_restore_gstate();
    dev::Raster& screen = dev::machine().screen;
    const int16_t previous = screen.set_color(pick_color);
    screen.rectangle(dev::RECT_BORDER, static_cast<int16_t>(b.left - w.dev_left),
                     static_cast<int16_t>(b.top - w.dev_top),
                     static_cast<int16_t>(b.right - w.dev_left),
                     static_cast<int16_t>(b.bottom - w.dev_top));
    screen.set_color(previous);
}

void follow_band(int16_t x, int16_t y) {
    redraw_in_last_view();
    draw_band(band_to(state.drag, x, y));
}

void follow_press(int16_t x, int16_t y) {
    ElementDrag& d = state.drag;
    if (d.cancelled || !drag_still_holds()) return;
    if (x == d.x && y == d.y) return;
    d.x = x;
    d.y = y;
    if (!d.moving && !d.banding) {
        if (std::max(std::abs(x - d.press_x), std::abs(y - d.press_y)) < DRAG_THRESHOLD) return;
        if (d.on_element && d.chosen.empty()) return;  // Shift on an element: no move
        (d.on_element ? d.moving : d.banding) = true;
    }
    if (d.moving)
        follow_move(x, y);
    else
        follow_band(x, y);
}

bool inside_window(const Records& records, const std::vector<Element>& chosen);

void end_move(const ElementDrag& drag) {
    if (drag.moved.empty() || same_records(drag.moved, drag.before)) {
        redraw_in_last_view();
        return;
    }
    if (drag.on_handle && !inside_window(drag.moved, drag.chosen)) {
        redraw_in_last_view();
        c_error_format("%s",
                       "The point would take the element out of the figure window: not moved.");
        c_restore_gstate();
        return;
    }
    put_records(drag.moved);
    choose(state.selected);
    finish_edit(drag.before);
}

// The elements drawn wholly inside the band become the selection (with
// Shift, join it).
void end_band(const ElementDrag& drag, int16_t x, int16_t y) {
    const DeviceBox band = band_to(drag, x, y);
    const Records records = figure_records();
    std::vector<int16_t> firsts;
    if (drag.shifted && selection_current()) firsts = state.selected;
    for (const Element& e : split_elements(records)) {
        const std::optional<DeviceBox> box = drawn_box(records, e);
        if (!box || box->left < band.left || box->right > band.right || box->top < band.top ||
            box->bottom > band.bottom)
            continue;
        if (std::find(firsts.begin(), firsts.end(), e.first) == firsts.end())
            firsts.push_back(e.first);
    }
    choose(firsts);
    redraw_in_last_view();
}

// A click on an element where the last click was picks the next element
// under the pointer after the one selected.
void click_again(const ElementDrag& drag) {
    const Records records = figure_records();
    const std::vector<Element> under = elements_under(records, drag.press_x, drag.press_y);
    const std::vector<Element> chosen = selected_elements();
    if (under.size() < 2 || chosen.size() != 1) return;
    const auto at = std::find(under.begin(), under.end(), chosen.front());
    if (at == under.end()) return;
    const Element next = std::next(at) == under.end() ? under.front() : *std::next(at);
    clear_selection();
    choose({next.first});
    draw_selection();
}

void end_press(int16_t x, int16_t y) {
    const ElementDrag drag = std::move(state.drag);
    state.drag = ElementDrag{};
    if (drag.cancelled) return;
    if (drag.moving) {
        if (drag_unchanged(drag) && shown_in_figure_window(x, y))
            end_move(drag);
        else
            redraw_in_last_view();
        state.clicked = false;
        return;
    }
    if (drag.banding) {
        if (drag_unchanged(drag)) end_band(drag, x, y);
        state.clicked = false;
        return;
    }
    const bool again =
        state.clicked && std::max(std::abs(drag.press_x - state.click_x),
                                  std::abs(drag.press_y - state.click_y)) < DRAG_THRESHOLD;
    if (drag.on_element && !drag.newly_chosen && !drag.shifted && again) click_again(drag);
    state.clicked = drag.on_element;
    state.click_x = drag.press_x;
    state.click_y = drag.press_y;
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
    if (!adding) return show_changed_figure();
    const std::vector<Element> one{hit};
    draw_elements_in(figure_records(), one, pick_color);
    draw_handles(figure_records(), one);
}

// A press on an element chooses it (unless one under the pointer is already
// chosen: then the selection is what a drag moves); on empty space it
// clears the selection (not with Shift).
// The handle of a selected element within reach of the press, nearest
// first; of equally near ones the last drawn.
bool take_handle(ElementDrag& d, int16_t x, int16_t y) {
    if (d.shifted) return false;
    double best = PICK_REACH + REACH_SLACK;
    for (const Element& e : selected_elements()) {
        const std::vector<WorldPoint> handles = handles_of(d.before, e);
        for (size_t i = 0; i < handles.size(); ++i) {
            const DevicePixel c = shown_pixel(handles[i]);
            const double distance = std::hypot(c.x - x, c.y - y);
            if (distance > best) continue;
            best = distance;
            d.on_handle = d.on_element = true;
            d.chosen = {e};
            d.handle = i;
            d.handle_at = handles[i];
        }
    }
    return d.on_handle;
}

void take_press(int16_t x, int16_t y, bool shifted) {
    const Records records = figure_records();
    ElementDrag d;
    d.active = true;
    d.x = d.press_x = x;
    d.y = d.press_y = y;
    d.start = world_of_device(x, y);
    d.before = records;
    d.shifted = shifted;
    if (take_handle(d, x, y)) {
        state.drag = std::move(d);
        return;
    }
    const std::vector<Element> under = elements_under(records, x, y);
    d.on_element = !under.empty();
    if (!d.on_element) {
        if (!shifted) clear_selection();
    } else if (shifted) {
        toggle_in_selection(under.front());
    } else {
        std::vector<Element> chosen = selected_elements();
        const bool held = std::any_of(under.begin(), under.end(), [&chosen](const Element& e) {
            return std::find(chosen.begin(), chosen.end(), e) != chosen.end();
        });
        if (!held) {
            clear_selection();
            choose({under.front().first});
            draw_selection();
            chosen = {under.front()};
            d.newly_chosen = true;
        }
        d.chosen = chosen;
        d.anchor = anchor_near(records, chosen, x, y);
    }
    state.drag = std::move(d);
}

// The drawn points of the records lie in the figure window as the last
// view shows them (an arc's start and end only give its angles).
bool inside_window(const Records& records, const std::vector<Element>& chosen) {
    const std::optional<RecordBox> box = box_of(records, chosen);
    if (!box) return true;
    const FigureView view = current_view();
    const GWINDOW& w = gwindows[1];
    const WorldPoint low = view.world_of({box->left, box->bottom}),
                     high = view.world_of({box->right, box->top});
    return low.x >= w.min_x && high.x <= w.max_x && low.y >= w.min_y && high.y <= w.max_y;
}

// R, Shift+R, H and V: the selection turned or mirrored about the centre of
// its box, one undo step. One that would leave the figure window says so
// and changes nothing.
void reshape_selection(Reshape how) {
    const std::vector<Element> chosen = selected_elements();
    if (chosen.empty()) return;
    const Records before = figure_records();
    const std::optional<RecordBox> box = box_of(before, chosen);
    Records after = before;
    for (const Element& e : chosen)
        reshape(
            std::span(after).subspan(static_cast<size_t>(e.first), static_cast<size_t>(e.count)), e,
            how, *box);
    if (!inside_window(after, chosen)) {
        const bool turn = how == Reshape::turn_clockwise || how == Reshape::turn_anticlockwise;
        c_error_format("The selection would leave the figure window: not %s.",
                       turn ? "turned" : "mirrored");
        c_restore_gstate();
        return;
    }
    put_records(after);
    choose(state.selected);
    finish_edit(before);
}

void select_all() {
    std::vector<int16_t> firsts;
    for (const Element& e : split_elements(figure_records())) firsts.push_back(e.first);
    if (firsts.empty()) return;
    choose(firsts);
    draw_selection();
}

}  // namespace

void take_element_key(int16_t key, WaitPlace place) {
    if (key == 'g' || key == 'G') return toggle_grid(place);
    if (key == 'p' || key == 'P') return toggle_point_snap(place);
    if (key == '[') return change_grid(place, -1);
    if (key == ']') return change_grid(place, 1);
    if (key == EXTENDED_KEY + SCAN_HOME) return fit_view(place);
    if (key == '1') return plain_view(place);
    if (place != WaitPlace::menu_bar) return;
    switch (key) {
        case KEY_ESCAPE:
            cancel_drag();
            return clear_selection();
        case KEY_SELECT_ALL:
            return select_all();
        case 'r':
            return reshape_selection(Reshape::turn_clockwise);
        case 'R':
            return reshape_selection(Reshape::turn_anticlockwise);
        case 'h':
        case 'H':
            return reshape_selection(Reshape::mirror_across);
        case 'v':
        case 'V':
            return reshape_selection(Reshape::mirror_down);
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
bool take_element_press(WaitPlace place) {
    int16_t buttons = 0, x = 0, y = 0;
    mouse_get_state_unpumped(&buttons, &x, &y);
    const bool down = (buttons & MOUSE_LEFT) != 0;
    const bool pressed = down && !state.left_down;
    state.left_down = down;
    if (place != WaitPlace::menu_bar) return false;
    if (state.drag.active) {
        if (!down) {
            end_press(x, y);
            return false;
        }
        follow_press(x, y);
        return true;
    }
    if (!pressed || !shown_in_figure_window(x, y)) return false;
    take_press(x, y, mouse_press_shifted() != 0);
    return true;
}

void snap_pick(double* x, double* y) {
    const WorldPoint p = snapped({*x, *y});
    *x = p.x;
    *y = p.y;
}

void snap_pick_pixel(int16_t* x, int16_t* y) {
    if (!state.grid && !state.point_snap) return;
    const WorldPoint d = device_of_world(current_view().world_of(snapped(world_of_device(*x, *y))));
    *x = static_cast<int16_t>(std::clamp(std::round(d.x), -32768.0, 32767.0));
    *y = static_cast<int16_t>(std::clamp(std::round(d.y), -32768.0, 32767.0));
}

void draw_snap_grid() {
    if (!state.grid) return;
    const GWINDOW& w = gwindows[1];
    const int step = grid_pixels();
    const DevicePixel o = grid_origin();
    // The first dot right of the left border and below the top one.
    const auto first = [step](int origin, int edge) {
        return origin +
               static_cast<int>(std::floor(static_cast<double>(edge - origin) / step + 1)) * step;
    };
    dev::Raster& screen = dev::machine().screen;
    c_restore_gstate();
    const int16_t previous = screen.set_color(GRID_COLOUR);
    for (int px = first(o.x, w.dev_left); px < w.dev_right; px += step)
        for (int py = first(o.y, w.dev_top); py < w.dev_bottom; py += step) {
            screen.move_to(static_cast<int16_t>(px - w.dev_left),
                           static_cast<int16_t>(py - w.dev_top));
            screen.line_to(static_cast<int16_t>(px - w.dev_left),
                           static_cast<int16_t>(py - w.dev_top));
        }
    screen.set_color(previous);
}

void draw_selection() {
    const std::vector<Element> chosen = selected_elements();
    draw_elements_in(figure_records(), chosen, pick_color);
    draw_handles(figure_records(), chosen);
}

void keep_selection_through_undo(const FIG_DETAIL* before, int16_t before_count) {
    if (state.selected.empty() || before_count < 0) return;
    const Records was(before, before + before_count);
    if (!same_records(was, state.chosen_in)) return;
    const Records now = figure_records();
    const std::vector<Element> elements = split_elements(now);
    std::vector<int16_t> kept;
    for (int16_t first : state.selected) {
        const std::optional<Element> old = element_at(was, first);
        if (old && std::find(elements.begin(), elements.end(), *old) != elements.end())
            kept.push_back(first);
    }
    choose(kept);
}
