// Undo and redo of insertions, one pick at a time. The steps are runs of
// detail_array: a step is taken back by cutting detail_count to its start
// (the records go onto the redo stack, their slots emptied) and brought back
// by appending them again exactly.
#include <algorithm>
#include <array>

#include "device.h"
#include "editor.h"

namespace {

struct History {
    // Start of each step that can be taken back, oldest first; the last
    // step ends at detail_count.
    std::array<int16_t, MAX_DETAILS> starts{};
    int16_t steps = 0;
    // Records taken back, in figure order per step, the latest step last;
    // every step taken back came from detail_array, so they fit.
    std::array<FIG_DETAIL, MAX_DETAILS> taken{};
    int16_t taken_count = 0;
    std::array<int16_t, MAX_DETAILS> taken_sizes{};
    int16_t taken_steps = 0;
    // detail_count when the history last looked at the figure.
    int16_t known_count = 0;
};

History history;

constexpr FIG_DETAIL EMPTY_SLOT{DETAIL_EMPTY, 0.0f, 0.0f};

// The redraw reopens the menu-bar buttons, which wipes their labels; they
// are written again at once, since the menu bar may go on waiting.
void show_step() {
    forget_line_end();
    redraw_in_last_view();
    for (const MENU_ITEM* item = main_menu; item->window != MENU_END; ++item) {
        c_set_tposition(item->window, 1, item->row);
        c_write(item->window, item->label);
    }
}

}  // namespace

void forget_undo_history() {
    history = History{};
    history.known_count = detail_count;
}

void note_insertions() {
    History& h = history;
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
    History& h = history;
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
    History& h = history;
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

// The queue is not empty when read, so reading never waits or polls.
void take_undo_keys() {
    dev::Keyboard& keyboard = dev::machine().keyboard;
    while (!keyboard.empty()) {
        const int16_t code = keyboard.read_key();
        if (code == 0 && !keyboard.empty()) keyboard.read_key();  // an extended key
        if (code == dev::KEY_UNDO) undo_step();
        if (code == dev::KEY_REDO) redo_step();
    }
}
