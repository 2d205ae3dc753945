// The editing session's one object and its one reset.
#include "session.h"

#include "editor.h"

EditingSession editing_session;

void reset_editing_session() {
    editing_session = EditingSession{};
    editing_session.undo.known_count = detail_count;  // the figure as it stands is the start
}
