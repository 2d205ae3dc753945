// Unsaved work: what the figure looked like when it was last saved, loaded
// or started, compared with what it is now. The comparison runs while the
// editor waits for the pointer: it closes undo steps, keeps the window
// title's mark, writes the recovery file after every change and guards the
// close button.
#include <array>
#include <cstring>
#include <string>

#include "device.h"
#include "editor.h"
#include "recovery.h"
#include "session.h"

namespace {

FigureLook current() {
    FigureLook f;
    std::memcpy(f.name.data(), current_figure.name, FIG_NAME_SIZE);
    f.name.back() = 0;
    f.scale_origin = {current_figure.scale, current_figure.origin_x, current_figure.origin_y};
    f.count = detail_count;
    std::copy(detail_array, detail_array + detail_count, f.details.begin());
    f.file = figures_file_name;
    f.offset = figure_offset;
    return f;
}

// Equal content: the name as text, the numbers bit for bit, the records in use.
bool same_content(const FigureLook& a, const FigureLook& b) {
    return std::strcmp(a.name.data(), b.name.data()) == 0 &&
           std::memcmp(a.scale_origin.data(), b.scale_origin.data(), sizeof a.scale_origin) == 0 &&
           a.count == b.count &&
           std::memcmp(a.details.data(), b.details.data(), sizeof(FIG_DETAIL) * a.count) == 0;
}

bool same_everything(const FigureLook& a, const FigureLook& b) {
    return same_content(a, b) && a.file == b.file && a.offset == b.offset;
}

constexpr size_t TITLE_FILE_ROOM = 60;

UnsavedWork& work() { return editing_session.unsaved; }

void show_title_for(bool unsaved) {
    std::array<char, 128> title{};
    // A long path is shown by its end, as in the status line.
    format_window_title(title.data(), title.size(), current_figure.name,
                        file_name_end(TITLE_FILE_ROOM).c_str(), unsaved);
    if (title == work().title) return;
    work().title = title;
    if (dev::machine().host) dev::machine().host->set_title(title.data());
}

void warn_before_close() {
    work().close_pending = false;
    work().close_warned = true;
    if (current_figure.name[0] != 0)
        c_error_format("Figure %s has unsaved changes. Closing again discards them.",
                       current_figure.name);
    else
        c_error("The figure has unsaved changes. Closing again discards them.");
}

// The machine's hook for every way out: the figures file closed, and the
// recovery file removed: it is left only when the process is killed.
void end_session() {
    close_figures_file();
    close_recovery();
    reset_editing_session();
}

// The window is gone: nobody can be asked about unsaved work, which stays
// in the recovery file for the next start, as after a kill.
void window_lost() {
    abandon_recovery();
    dev::end_process(1);
}

bool editor_wait_hook(WaitPlace place) {
    const bool panning = take_view_input(place);
    const bool held = take_element_press(place) || panning;
    take_undo_keys(place);
    track_changes();
    note_recovery_writes();
    if (work().close_pending) warn_before_close();
    return held;
}

}  // namespace

void begin_editing_session(const std::filesystem::path& recovery_folder,
                           const char* held_argument) {
    reset_editing_session();
    if (held_argument != nullptr) hold_file_argument(held_argument);
    work().active = true;
    wait_hook = editor_wait_hook;
    pick_snap = snap_pick_pixel;
    dev::machine().on_quit = close_requested;
    dev::machine().on_lost = window_lost;
    dev::machine().on_end = end_session;
    const bool recovered = open_recovery(recovery_folder);
    forget_undo_history();
    note_figure_saved();
    work().saved_known = !recovered;
    work().seen = current();
    track_changes();
    report_recovered();  // with the title already naming the recovered figure
}

void drop_editing_session() { reset_editing_session(); }

bool figure_has_unsaved_changes() {
    return work().active && (!work().saved_known || !same_content(current(), work().saved));
}

void note_figure_saved() {
    work().saved = current();
    work().saved_known = true;
}

// A save that took is the figure's new saved state.
void save_figure() {
    if (store_figure(editing_session.stored_record)) note_figure_saved();
}

void track_changes() {
    if (!work().active) return;
    note_insertions();
    const FigureLook now = current();
    const bool unsaved = figure_has_unsaved_changes();
    const bool changed = !same_everything(now, work().seen);
    if (changed) {
        work().seen = now;
        work().close_warned = false;
        work().discard_warned = -1;
    }
    if (changed || unsaved != work().seen_unsaved) {
        work().seen_unsaved = unsaved;
        if (unsaved)
            write_recovery();
        else
            remove_recovery();
    }
    show_title_for(unsaved);
}

// A change made since the last wait counts: it is looked at first. The
// warning names what to choose again.
bool may_discard_unsaved(Discarding command) {
    track_changes();
    const auto warned = static_cast<int8_t>(command);
    if (!figure_has_unsaved_changes() || work().discard_warned == warned) return true;
    work().discard_warned = warned;
    constexpr std::array<const char*, 3> again{"new", "edit", "Confirm"};
    const char* what = again[static_cast<size_t>(command)];
    if (current_figure.name[0] != 0)
        c_error_format("Figure %s has unsaved changes. Choosing %s again discards them.",
                       current_figure.name, what);
    else
        c_error_format("The figure has unsaved changes. Choosing %s again discards them.", what);
    return false;
}

// A change made since the last wait counts: it is looked at first.
void close_requested() {
    track_changes();
    if (figure_has_unsaved_changes() && !work().close_warned) {
        work().close_pending = true;
        return;
    }
    c_close_screen();
    dev::end_process(1);
}
