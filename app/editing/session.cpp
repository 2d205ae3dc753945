// The editing session's one object and its one reset.
#include "session.h"

#include <limits>
#include <utility>

#include "editor.h"

EditingSession editing_session;

void reset_editing_session() {
    // The recovery file ends in its own order (writer finished, then the
    // lock); the rest is plain values.
    abandon_recovery();
    RecoveryState recovery = std::move(editing_session.recovery);
    editing_session = EditingSession{};
    editing_session.recovery = std::move(recovery);
    editing_session.undo.known_count = detail_count;  // the figure as it stands is the start
}

// No end point equals NaN, so the next segment begins with a move.
void forget_line_end() {
    editing_session.line_picks.last_end_x = std::numeric_limits<double>::quiet_NaN();
    editing_session.line_picks.last_end_y = std::numeric_limits<double>::quiet_NaN();
}


// The figures file routines on the session's stored record.
int16_t open_figures_file(int16_t create) {
    return open_figures_file(create, editing_session.stored_record);
}

int32_t load_figure(const char* name) { return load_figure(name, editing_session.stored_record); }

void follow_replaced_file() { follow_replaced_file(editing_session.stored_record); }

void close_figures_file() { close_figures_file(editing_session.stored_record); }

void reset_figure() { reset_figure(editing_session.stored_record); }
