// The FIGURES and FILES commands and the figure-name and file-name prompts.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "ascii_case.h"
#include "editor.h"

namespace {

constexpr int16_t FIGURE_NAME_ENTRY = 17;
constexpr int16_t FILE_NAME_ENTRY = 24;
constexpr size_t LONGEST_FILE_NAME = 23;

// A file counts as open when it has a name and a stream: after a failed
// open, or a name recorded without opening, the commands ask again.
bool file_is_open() { return figures_file_name[0] != 0 && figures_file != nullptr; }

void upper_case(std::span<char> text) {
    for (char& c : text) {
        if (c == 0) return;
        c = ascii::to_upper(c);
    }
}

// Shows the prompt in text window 9 and reads an entry of at most max
// characters into line; line is emptied first, so a read that takes nothing
// gives an empty entry. False when Escape cancelled it: the window is gone
// and nothing else has changed.
bool prompt(int16_t left, int16_t right, const char* text, int16_t max, std::span<char> line) {
    c_position_twindow(PROMPT_WINDOW, left, screen_rows - 3, right, screen_rows - 2);
    c_set_twindow(PROMPT_WINDOW, 1, 1);
    c_write(PROMPT_WINDOW, text);
    c_set_tposition(PROMPT_WINDOW, 1, 2);
    line[0] = 0;
    const bool entered = c_read_entry(PROMPT_WINDOW, "", max, line.data()) != ENTRY_CANCELLED;
    upper_case(line);
    c_set_twindow(PROMPT_WINDOW, 0, 1);
    if (entered) figure_offset = -1;
    return entered;
}

// The figure's name and place as a command found them. A file prompt
// cancelled after a name prompt of the same command puts them back, so the
// cancelled command changes nothing.
struct NamePlace {
    std::array<char, FIG_NAME_SIZE> name;
    int32_t offset;
};

NamePlace keep_name_place() {
    NamePlace kept{};
    std::memcpy(kept.name.data(), current_figure.name, kept.name.size());
    kept.offset = figure_offset;
    return kept;
}

void put_back(const NamePlace& kept) {
    std::memcpy(current_figure.name, kept.name.data(), kept.name.size());
    figure_offset = kept.offset;
}

// Asks for a figures file (creating it when missing) unless one is open;
// true when that prompt was cancelled.
bool file_prompt_cancelled() { return !file_is_open() && ask_figures_file(1) == PROMPT_CANCELLED; }

void list_command() {
    if (!file_is_open()) {
        const int16_t result = ask_figures_file(0);
        if (result == 2) c_error("File not found.");
        if (result != 0) return;
    }
    list_figures();
}

// "edit" and "save" return true when a prompt was cancelled.
//
// A load that fails (and says why) leaves the figure in memory as it was,
// its name and stored place included.
bool edit_command() {
    if (!may_discard_unsaved(Discarding::edit)) return false;
    const FIG_HEADER kept = current_figure;
    const int32_t kept_offset = figure_offset;
    const bool same_file = file_is_open();
    if (ask_figure_name() != 0) return false;
    if (file_prompt_cancelled()) return true;
    if (!file_is_open()) return false;
    figure_offset = load_figure(current_figure.name);
    if (figure_offset >= 0) {
        // Loaded: the figure starts here, as stored. A figure not found
        // keeps its elements, and with them its undo steps.
        forget_undo_history();
        note_figure_saved();
        redraw_figure(1.0, current_figure.origin_x, current_figure.origin_y);
    }
    if (figure_offset != -1) return false;
    current_figure = kept;
    if (same_file) figure_offset = kept_offset;
    return false;
}

bool save_steps() {
    if (current_figure.name[0] == 0) {
        const int16_t named = ask_figure_name();
        if (named != 0) return named == PROMPT_CANCELLED;
    }
    if (file_prompt_cancelled()) return true;
    if (file_is_open()) save_figure();
    return false;
}

// Several entries that differ only in case match the typed name: none is
// opened.
void report_ambiguous(const figfile::FoundFile& found) {
    std::string names;
    for (const std::string& name : found.candidates) names += (names.empty() ? "" : ", ") + name;
    std::snprintf(message_buffer, sizeof message_buffer, "Several files match %s: %s. None opened.",
                  found.path.c_str(), names.c_str());
    c_error(message_buffer);
}

}  // namespace

int16_t ask_figure_name() {
    static_assert(MESSAGE_BUFFER_SIZE > FIGURE_NAME_ENTRY);
    if (!prompt(30, 46, "Enter figure name", FIGURE_NAME_ENTRY, message_buffer))
        return PROMPT_CANCELLED;
    // The name holds 16 characters and its NUL: a 17th character is cut.
    // The bytes after the NUL are cleared, so no part of an earlier name
    // goes into the figures file with the new one.
    const size_t length = strnlen(message_buffer, FIG_NAME_SIZE - 1);
    std::memset(current_figure.name, 0, sizeof current_figure.name);
    std::memcpy(current_figure.name, message_buffer, length);
    return length == 0 ? 1 : 0;
}

int16_t ask_figures_file(int16_t create) {
    std::array<char, 50> buffer{};
    if (!prompt(55, 78, "Enter figure file name", FILE_NAME_ENTRY, buffer)) return PROMPT_CANCELLED;
    if (buffer[0] == 0) return 1;
    c_make_file_name(buffer.data(), ".fig", ".", buffer.data(), message_buffer, buffer.size(),
                     sizeof message_buffer);
    if (std::strlen(buffer.data()) > LONGEST_FILE_NAME) {
        c_error("File name too long.");
        return 1;
    }
    if (!take_figures_file_name(buffer.data(), NewFileName::folders_as_found)) return 1;
    return open_figures_file(create);
}

bool take_figures_file_name(const char* name, NewFileName rule) {
    const figfile::FoundFile found = figfile::find_file_ignoring_case(name);
    if (found.result == figfile::FoundFile::Ambiguous) {
        report_ambiguous(found);
        return false;
    }
    const bool as_given =
        found.result == figfile::FoundFile::Missing && rule == NewFileName::as_given;
    const char* taken = as_given ? name : found.path.c_str();
    std::snprintf(figures_file_name, sizeof figures_file_name, "%s", taken);
    return true;
}

void save_command() {
    const NamePlace kept = keep_name_place();
    if (save_steps()) put_back(kept);
}

void new_figure_command() {
    if (!may_discard_unsaved(Discarding::new_figure)) return;
    reset_figure();
    forget_undo_history();
    note_figure_saved();
    redraw_figure(1.0, current_figure.origin_x, current_figure.origin_y);
}

int16_t figures_command() {
    const int16_t code = c_menu(figures_menu);
    c_set_twindow(DROP_DOWN_WINDOW, 0, 1);
    const NamePlace kept = keep_name_place();
    bool cancelled = false;
    switch (code) {
        case 801:
            list_command();
            break;
        case 802:
            redraw_figure(current_figure.scale, 0.0, 0.0);
            break;
        case 803:
            new_figure_command();
            break;
        case 804:
            cancelled = edit_command();
            break;
        case 805:
            cancelled = save_steps();
            break;
        case 806:
            cancelled = ask_figure_name() == 0 && save_steps();
            break;
        case 807:
            ask_figure_name();
            break;
        default:
            break;
    }
    if (cancelled) put_back(kept);
    return 1;
}

int16_t files_command() {
    const int16_t code = c_menu(files_menu);
    c_set_twindow(DROP_DOWN_WINDOW, 0, 1);
    if (code == 801) {
        const NamePlace kept = keep_name_place();
        current_figure.name[0] = 0;
        if (ask_figures_file(1) == PROMPT_CANCELLED) put_back(kept);
    }
    return 1;
}
