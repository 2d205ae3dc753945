// Undo and redo of insertions, one pick at a time. The steps are runs of
// detail_array: a step is taken back by cutting detail_count to its start
// (the records go onto the redo stack, their slots emptied) and brought back
// by appending them again exactly.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "device.h"
#include "editor.h"
#include "session.h"

namespace {

UndoHistory& history() { return editing_session.undo; }

constexpr FIG_DETAIL EMPTY_SLOT{DETAIL_EMPTY, 0.0f, 0.0f};

// The part of a shown text window's frame that lies on the figure window
// (the menu buttons' and the status line's borders touch its edges).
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
        const Overlap o{std::max(t.frame_left, g.dev_left),
                        std::max(t.frame_top, g.dev_top),
                        std::min(t.frame_right, g.dev_right),
                        std::min(t.frame_bottom, g.dev_bottom),
                        {}};
        if (o.left <= o.right && o.top <= o.bottom) out.push_back(o);
    }
    return out;
}

// Only the figure window is drawn again; the frames over its edges stay as
// they are, which is what a redraw leaves there once it has reopened them.
void show_step() {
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

}  // namespace

void forget_undo_history() {
    history() = UndoHistory{};
    history().known_count = detail_count;
}

void note_insertions() {
    UndoHistory& h = history();
    if (detail_count == h.known_count) return;
    // Only insertions make the figure grow between two waits; anything else
    // that changed the count starts the history afresh.
    if (detail_count < h.known_count || h.steps >= MAX_DETAILS) {
        forget_undo_history();
        return;
    }
    h.starts[h.steps++] = h.known_count;
    h.known_count = detail_count;
    h.taken_count = 0;
    h.taken_steps = 0;
}

bool undo_step() {
    note_insertions();
    UndoHistory& h = history();
    if (h.steps == 0) return false;
    const int16_t start = h.starts[--h.steps];
    const int16_t size = static_cast<int16_t>(detail_count - start);
    std::copy(detail_array + start, detail_array + detail_count, h.taken.begin() + h.taken_count);
    std::fill(detail_array + start, detail_array + detail_count, EMPTY_SLOT);
    h.taken_count = static_cast<int16_t>(h.taken_count + size);
    h.taken_sizes[h.taken_steps++] = size;
    detail_count = start;
    h.known_count = start;
    show_step();
    return true;
}

bool redo_step() {
    note_insertions();
    UndoHistory& h = history();
    if (h.taken_steps == 0) return false;
    const int16_t size = h.taken_sizes[--h.taken_steps];
    h.taken_count = static_cast<int16_t>(h.taken_count - size);
    const auto first = h.taken.begin() + h.taken_count;
    std::copy(first, first + size, detail_array + detail_count);
    h.starts[h.steps++] = detail_count;
    detail_count = static_cast<int16_t>(detail_count + size);
    h.known_count = detail_count;
    show_step();
    return true;
}

// Only the figure window is drawn again: inside a command the status line
// keeps the command's prompt and the menu bar its highlighted button; at
// the menu bar the status line shows the new count.
void take_undo_keys(WaitPlace place) {
    bool stepped = false;
    for (int16_t key = c_take_key(); key != NO_KEY; key = c_take_key()) {
        if (key == dev::KEY_UNDO) stepped = undo_step() || stepped;
        if (key == dev::KEY_REDO) stepped = redo_step() || stepped;
    }
    if (stepped && place == WaitPlace::menu_bar) show_status();
}
