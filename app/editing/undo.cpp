// Undo and redo, one step at a time. A step is a change of the figure's
// records from one index on: what stood there before and what stands there
// after. An insertion is a step with nothing before (what one pick
// appended); an edit of elements (delete, move, copy) is a step from its
// first changed record. A step is taken back by putting its records from
// before in place (the slots after them emptied) and brought back by
// putting those from after.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device.h"
#include "editor.h"
#include "session.h"

namespace {

// Oldest steps are dropped beyond this many.
constexpr size_t MAX_STEPS = 1000;

UndoHistory& history() { return editing_session.undo; }

constexpr FIG_DETAIL EMPTY_SLOT{DETAIL_EMPTY, 0.0f, 0.0f};

// The part of a shown text window that lies inside the figure window's
// edges (a drop-down open over it). The edges themselves, where the menu
// buttons' and the status line's frames meet it, the redraw draws again.
struct Overlap {
    int16_t left, top, right, bottom;
    std::vector<uint8_t> pixels;
};

std::vector<Overlap> frames_on_figure_window() {
    const GWINDOW& g = gwindows[1];
    std::vector<Overlap> out;
    for (int16_t w = 1; w < NUM_WINDOWS; ++w) {
        const TWINDOW& t = twindows[w];
        if (t.hidden == 1) continue;
        const Overlap o{std::max(t.frame_left, static_cast<int16_t>(g.dev_left + 1)),
                        std::max(t.frame_top, static_cast<int16_t>(g.dev_top + 1)),
                        std::min(t.frame_right, static_cast<int16_t>(g.dev_right - 1)),
                        std::min(t.frame_bottom, static_cast<int16_t>(g.dev_bottom - 1)),
                        {}};
        if (o.left <= o.right && o.top <= o.bottom) out.push_back(o);
    }
    return out;
}

void push_step(UndoStep step) {
    UndoHistory& h = history();
    h.steps.resize(h.done);  // a new step drops what could be brought back
    if (h.steps.size() >= MAX_STEPS) h.steps.erase(h.steps.begin());
    h.steps.push_back(std::move(step));
    h.done = h.steps.size();
    h.known_count = detail_count;
}

// Puts records at start on and ends the figure after them.
void put_tail(int16_t start, const std::vector<FIG_DETAIL>& records) {
    const std::vector<FIG_DETAIL> was(detail_array, detail_array + detail_count);
    std::copy(records.begin(), records.end(), detail_array + start);
    const auto end = static_cast<int16_t>(start + records.size());
    std::fill(detail_array + end, detail_array + std::max(end, detail_count), EMPTY_SLOT);
    detail_count = end;
    history().known_count = end;
    keep_selection_through_undo(was.data(), static_cast<int16_t>(was.size()));
    show_changed_figure();
}

}  // namespace

// Only the figure window is drawn again; a text window open over it stays
// as it is.
void show_changed_figure() {
    forget_line_end();
    dev::Raster& screen = dev::machine().screen;
    const dev::Raster::DrawState state = screen.draw_state();
    std::vector<Overlap> frames = frames_on_figure_window();
    screen.set_viewport(0, 0, static_cast<int16_t>(screen_width - 1),
                        static_cast<int16_t>(screen_height - 1));
    for (Overlap& o : frames) {
        o.pixels.resize(static_cast<size_t>(screen.image_size(o.left, o.top, o.right, o.bottom)));
        screen.get_image(o.left, o.top, o.right, o.bottom, o.pixels.data());
    }
    redraw_in_last_view();
    screen.set_viewport(0, 0, static_cast<int16_t>(screen_width - 1),
                        static_cast<int16_t>(screen_height - 1));
    for (const Overlap& o : frames)
        screen.put_image(o.left, o.top, o.pixels.data(), dev::PUT_REPLACE);
    screen.set_draw_state(state);
}

void forget_undo_history() {
    history() = UndoHistory{};
    history().known_count = detail_count;
}

void note_insertions() {
    UndoHistory& h = history();
    if (detail_count == h.known_count) return;
    // Only insertions make the figure grow between two waits; anything else
    // that changed the count starts the history afresh.
    if (detail_count < h.known_count) {
        forget_undo_history();
        return;
    }
    push_step({h.known_count, {}, {detail_array + h.known_count, detail_array + detail_count}});
}

void note_edit(const FIG_DETAIL* before, int16_t before_count) {
    const int16_t common = std::min(before_count, detail_count);
    int16_t start = 0;
    while (start < common &&
           std::memcmp(&before[start], &detail_array[start], sizeof(FIG_DETAIL)) == 0)
        ++start;
    if (start == before_count && start == detail_count) return;  // nothing changed
    push_step({start,
               {before + start, before + before_count},
               {detail_array + start, detail_array + detail_count}});
}

bool undo_step() {
    note_insertions();
    UndoHistory& h = history();
    if (h.done == 0) return false;
    const UndoStep& step = h.steps[--h.done];
    put_tail(step.start, step.before);
    return true;
}

bool redo_step() {
    note_insertions();
    UndoHistory& h = history();
    if (h.done == h.steps.size()) return false;
    const UndoStep& step = h.steps[h.done++];
    put_tail(step.start, step.after);
    return true;
}

// Only the figure window is drawn again: inside a command the status line
// keeps the command's prompt and the menu bar its highlighted button; at
// the menu bar the status line shows the new count.
void take_undo_keys(WaitPlace place) {
    bool stepped = false;
    for (int16_t key = c_take_key(); key != NO_KEY; key = c_take_key()) {
        if (key == dev::KEY_UNDO)
            stepped = undo_step() || stepped;
        else if (key == dev::KEY_REDO)
            stepped = redo_step() || stepped;
        else if (take_shortcut_key(key, place)) {
            // The rest waits for the drop-down that the key opens.
            if (menu_keys.request == MenuKeys::OPEN) break;
        } else
            take_element_key(key, place);
    }
    if (stepped && place == WaitPlace::menu_bar) show_status();
}
