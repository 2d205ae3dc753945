// The editing session: what the editor keeps beside the figure between two
// waits: undo's history, the unsaved-work tracking with the window title and
// the close guard, the view of the last redraw, the recovery file, the
// element-editing state, the line picks of INSERT, what the figure's
// drawing carries to the next one and what the figures file held at the
// figure's record. One object, one reset.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "element_edit.h"
#include "figure_walk.h"
#include "records.h"
#include "recovery.h"
#include "stored_record.h"

// Undo and redo (undo.cpp). A step is a change of the figure's records
// from one index on: what stood there before and what stands there after.
struct UndoStep {
    int16_t start = 0;
    std::vector<FIG_DETAIL> before, after;
};

struct UndoHistory {
    // Steps done, oldest first, then the steps taken back, latest first
    // taken back last: steps[done] is the next to bring back.
    std::vector<UndoStep> steps;
    size_t done = 0;
    // detail_count when the history last looked at the figure.
    int16_t known_count = 0;
};

// The parts of the editor state a change can touch.
struct FigureLook {
    std::array<char, FIG_NAME_SIZE> name{};
    std::array<float, 3> scale_origin{};
    int16_t count = 0;
    std::array<FIG_DETAIL, MAX_DETAILS> details{};
    // Not part of the figure's content, but of what the recovery file and
    // the title show.
    std::string file;
    int32_t offset = -1;
};

// Unsaved work (unsaved.cpp).
struct UnsavedWork {
    bool active = false;
    FigureLook saved;            // the figure when last saved, loaded or started
    bool saved_known = false;    // false after a recovery: nothing of it is saved
    FigureLook seen;             // the figure when last looked at
    bool seen_unsaved = false;   // and whether it had unsaved changes then
    bool close_pending = false;  // a close came while unsaved: warn at the next wait
    bool close_warned = false;   // warned, and nothing changed since
    // The command (a Discarding, as a number) warned that it would drop the
    // unsaved work, while nothing changed since; -1 none.
    int8_t discard_warned = -1;
    std::array<char, 128> title{};
};

// The scale of the last redraw and its offset from the origin, so that the
// figure can be drawn again as the screen shows it (redraw.cpp).
struct LastView {
    double scale = 1.0, dx = 0.0, dy = 0.0;
};

// Line picking of INSERT, kept between calls and commands: the release
// point of a pick is delivered by the call after the one that picked it.
// Undo forgets the last end, so that the next segment begins anew.
struct LinePicks {
    int16_t pending = 0;
    double last_end_x = 0.0, last_end_y = 0.0;
    double start_x = 0.0, start_y = 0.0;
    double end_x = 0.0, end_y = 0.0;
};

// What INSERT shows of a pick while the pickers follow the pointer
// (insert_preview.cpp): the shape of the command under way, the arc's
// centre, radius and start once picked (record units), and the screen's
// pixels under the preview shown, to put back.
enum class PreviewShape : uint8_t {
    none,
    segment,
    rectangle,
    circle,
    ellipse,
    arc_start,
    arc_stop
};
struct ShownPixel {
    int16_t x = 0, y = 0;
    int16_t colour = 0;
};
struct InsertPreview {
    PreviewShape shape = PreviewShape::none;
    double centre_x = 0.0, centre_y = 0.0, radius = 0.0;
    double start_x = 0.0, start_y = 0.0;
    std::vector<ShownPixel> under;
};

// A middle-button drag that pans the view: the world point it last showed
// the pointer at (view_zoom.cpp).
struct PanDrag {
    bool active = false;
    WorldPoint last;
};

struct EditingSession {
    UndoHistory undo;
    UnsavedWork unsaved;
    LastView last_view;
    RecoveryState recovery;
    ElementEditState element_edit;
    LinePicks line_picks;
    InsertPreview insert_preview;
    PanDrag pan_drag;
    // The centre of a following circle and the first corner of a following
    // ellipse, kept from one drawing of the figure to the next.
    figwalk::Carried carried;
    // The figure's record in the open figures file as it was loaded, saved
    // or recovered (figures_file.cpp); the recovery note's place is taken
    // from it too.
    StoredRecord stored_record;
};

extern EditingSession editing_session;

// Everything back to a session's start: no history, nothing tracked, the
// view of a start, no selection, clipboard or drag, the snaps off, and no
// recovery file held: the lock is given up and the file left, as a process
// that ends unasked would (close_recovery first removes it).
void reset_editing_session();
