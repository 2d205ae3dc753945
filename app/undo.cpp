// Undo and redo, one step at a time. A step is a change of the figure's
// records from one index on: what stood there before and what stands there
// after. An insertion is a step with nothing before (what one pick
// appended); an edit of elements (delete, move, copy) is a step from its
// first changed record. A step is taken back by putting its records from
// before in place (the slots after them emptied) and brought back by
// putting those from after.
#include <algorithm>
#include <cstring>
#include <vector>

#include "device.h"
#include "editor.h"

namespace {

struct Step {
    int16_t start = 0;
    std::vector<FIG_DETAIL> before, after;
};

// Oldest steps are dropped beyond this many.
constexpr size_t MAX_STEPS = 1000;

struct History {
    // Steps done, oldest first, then the steps taken back, latest first
    // taken back last: steps[done] is the next to bring back.
    std::vector<Step> steps;
    size_t done = 0;
    // detail_count when the history last looked at the figure.
    int16_t known_count = 0;
};

History history;

constexpr FIG_DETAIL EMPTY_SLOT{DETAIL_EMPTY, 0.0f, 0.0f};

void push_step(Step step) {
    History& h = history;
    h.steps.resize(h.done);  // a new step drops what could be brought back
    if (h.steps.size() >= MAX_STEPS) h.steps.erase(h.steps.begin());
    h.steps.push_back(std::move(step));
    h.done = h.steps.size();
    h.known_count = detail_count;
}

// Puts records at start on and ends the figure after them.
void put_tail(int16_t start, const std::vector<FIG_DETAIL>& records) {
    std::copy(records.begin(), records.end(), detail_array + start);
    const auto end = static_cast<int16_t>(start + records.size());
    std::fill(detail_array + end, detail_array + std::max(end, detail_count), EMPTY_SLOT);
    detail_count = end;
    history.known_count = end;
    show_changed_figure();
}

}  // namespace

// The redraw reopens the menu-bar buttons, which wipes their labels; they
// are written again at once, since the menu bar may go on waiting.
void show_changed_figure() {
    forget_line_end();
    redraw_in_last_view();
    for (const MENU_ITEM* item = main_menu; item->window != MENU_END; ++item) {
        c_set_tposition(item->window, 1, item->row);
        c_write(item->window, item->label);
    }
}

void forget_undo_history() {
    history = History{};
    history.known_count = detail_count;
}

void note_insertions() {
    History& h = history;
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
    History& h = history;
    if (h.done == 0) return false;
    const Step& step = h.steps[--h.done];
    put_tail(step.start, step.before);
    return true;
}

bool redo_step() {
    note_insertions();
    History& h = history;
    if (h.done == h.steps.size()) return false;
    const Step& step = h.steps[h.done++];
    put_tail(step.start, step.after);
    return true;
}

// The queue is not empty when read, so reading never waits or polls.
void take_undo_keys() {
    dev::Keyboard& keyboard = dev::machine().keyboard;
    while (!keyboard.empty()) {
        const int16_t code = keyboard.read_key();
        const int16_t scan = code == 0 && !keyboard.empty() ? keyboard.read_key() : int16_t{0};
        if (code == dev::KEY_UNDO)
            undo_step();
        else if (code == dev::KEY_REDO)
            redo_step();
        else
            take_element_key(code, scan);
    }
}
