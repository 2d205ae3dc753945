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

// A press of the left button at the menu bar, followed one look at a time.
// On an element it becomes a move of the selection once the pointer has
// gone DRAG_THRESHOLD pixels from the press; before that a release is a
// click. On empty space it becomes a rubber band. The figure's records
// stay as they were until the release ends a move as one undo step.
struct ElementDrag {
    bool active = false;   // a press is held
    int16_t x = 0, y = 0;  // where the pointer was last seen
    WorldPoint start;      // the press, in world units
    ElementRecords before;
    ElementRecords moved;  // as the last frame showed them
    std::vector<Element> chosen;
    int16_t press_x = 0, press_y = 0;
    bool moving = false, banding = false;
    bool on_element = false;    // pressed on an element
    bool newly_chosen = false;  // the press chose it (it was not selected)
    bool shifted = false;
    bool cancelled = false;  // Escape or a change of the figure: the rest does nothing
    // The chosen elements' snap point nearest the press, in record units.
    SnapPoint anchor;
    // Pressed on a handle of a selected element: the drag moves that point
    // only (handle is its number among the element's handles).
    bool on_handle = false;
    size_t handle = 0;
    WorldPoint handle_at;  // where the handle was, in record units
};

// Pixels (along either axis) the pointer goes from a press before the
// press becomes a drag.
constexpr int DRAG_THRESHOLD = 4;

// The grid step a start uses (an index into the grid steps).
constexpr size_t START_GRID_STEP = 2;

// Arrow moves of one selection in a row: the records before the first
// and the pixels moved since. Each move is made from those records by the
// whole offset, never by adding rounded steps, so moves that add up to
// nothing give back the very bits the elements had.
struct ArrowRun {
    ElementRecords base;
    ElementRecords result;  // the figure the last move left; another ends the run
    std::vector<int16_t> selected;
    double scale = 0.0, pixels_per_world = 0.0;  // the view the pixels were in
    int dx = 0, dy = 0;                          // pixels right and down
};

struct ElementEditState {
    // First records of the selected elements, and the figure they were
    // chosen in: a figure changed otherwise (undo, load) has no selection.
    std::vector<int16_t> selected;
    ElementRecords chosen_in;
    ElementRecords clipboard;
    std::array<char, FIG_NAME_SIZE> clipboard_figure{};
    int pastes = 0;  // pastes since the copy into the figure pasted_into
    std::array<char, FIG_NAME_SIZE> pasted_into{};
    bool grid = false;
    size_t grid_step = START_GRID_STEP;
    bool point_snap = false;
    bool left_down = false;  // the left button as the menu bar last saw it
    ElementDrag drag;
    ArrowRun arrows;
    bool clicked = false;  // the last press was a click, at click_x, click_y
    int16_t click_x = 0, click_y = 0;
};
