// The state of editing elements at the menu bar (element_edit.cpp): the
// selection, the clipboard, the snap settings and a drag under way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "elements.h"
#include "records.h"

using ElementRecords = std::vector<FIG_DETAIL>;

// A drag of the selection, followed one look at a time: the selection moves
// by the (snapped) distance from the press while the left button is held;
// the release ends it as one undo step when it moved.
struct ElementDrag {
    bool active = false;
    int16_t x = 0, y = 0;  // where the pointer was last seen
    WorldPoint start;
    ElementRecords before;
    ElementRecords moved;  // as the last frame showed them
    std::vector<Element> chosen;
};

// The grid step a start uses (an index into the grid steps).
constexpr size_t START_GRID_STEP = 2;

struct ElementEditState {
    // First records of the selected elements, and the figure they were
    // chosen in: a figure changed otherwise (undo, load) has no selection.
    std::vector<int16_t> selected;
    ElementRecords chosen_in;
    ElementRecords clipboard;
    std::array<char, FIG_NAME_SIZE> clipboard_figure{};
    int pastes = 0;
    bool grid = false;
    size_t grid_step = START_GRID_STEP;
    bool point_snap = false;
    bool left_down = false;  // the left button as the menu bar last saw it
    ElementDrag drag;
};
