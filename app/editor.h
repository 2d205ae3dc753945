// The figures editor: figure model and editor state, drawing, commands and
// the figures file.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "figure_walk.h"
#include "file_lookup.h"
#include "records.h"
#include "winlib.h"

// What is known of the figure's record in its file (stored_record.h).
struct StoredRecord;

// ---- figure model --------------------------------------------------------------

// FIG_HEADER, FIG_DETAIL, the element kinds, MAX_DETAILS and FIG_VERSION are
// the records of the figures file (records.h).
// figures_file_name holds any path the system takes (a command-line name);
// a name typed at the file prompt has at most 23 characters.
constexpr int FILE_NAME_SIZE = PATH_MAX;
constexpr int MESSAGE_BUFFER_SIZE = 120;

// ---- editor state ----------------------------------------------------------------

extern FIG_DETAIL detail_array[MAX_DETAILS];
extern int16_t detail_count;
extern FIG_HEADER current_figure;
extern FIG_HEADER file_header;
extern FILE* figures_file;
extern char figures_file_name[FILE_NAME_SIZE];
extern int32_t figure_offset;
extern char message_buffer[MESSAGE_BUFFER_SIZE];
extern int16_t screen_columns;
extern int16_t screen_rows;

// Puts every piece of editor state back to its value at program start
// (for tests that run the editor more than once in a process).
void reset_editor_state_for_start();

void append_detail(int16_t type, double x, double y);

// ---- start-up, screen layout and main loop ---------------------------------------

// Text windows of the editor's screen (the menu buttons are windows 2 to 7).
constexpr int16_t DROP_DOWN_WINDOW = 8;
constexpr int16_t PROMPT_WINDOW = 9;  // prompts and the version banner
constexpr int16_t LIST_WINDOW = 10;
constexpr int16_t STATUS_WINDOW = 11;
constexpr int16_t TITLE_WINDOW = 12;
constexpr int16_t NOTICE_WINDOW = 13;  // good news (show_notice)

// Checks the command line before anything is shown: --help and --version
// are answered on out (status 0; 2 and "write error: <reason>" on err when
// the answer cannot be written); an unknown option or a first name that
// names no file is a one-line usage error on err (status 2). Later names are
// ignored, with a warning on err. -1: the editor starts.
int command_line_status(int argc, char** argv, FILE* out, FILE* err);

// Start-up and the menu loop; returns only by ending the process.
// With a recovery folder, the work is kept there (see begin_editing_session).
[[noreturn]] void run_editor(int argc, char** argv,
                             const std::filesystem::path& recovery_folder = {});
// The start-up steps before the menu loop (screen, mouse, state, argument,
// windows, mapping, title, origin mark).
void start_editor(int argc, char** argv);
// start_editor, then the editing session with its recovery folder. Work
// of an editor that is gone comes back first: a file named on the command
// line is then neither opened nor created, and the recovered-work message
// says so.
void start_editing(int argc, char** argv, const std::filesystem::path& recovery_folder);
void show_title();
void show_status();
// The empty figure of a start or of FIGURES new, the figures file closed.
void reset_figure(StoredRecord& stored);
void reset_figure();  // the editing session's stored record

// Closes the figures file, flushing it; used on every way out. Nothing is
// then known of the figure's record.
void close_figures_file(StoredRecord& stored);
void close_figures_file();  // the editing session's stored record
// Wires the ways out of the process: every end closes the figures file, and
// closing the window ends the program like a confirmed EXIT.
void install_ways_out();

// ---- drawing ---------------------------------------------------------------------

// The records drawn from the state carried from the drawing before (the
// editing session's), which they leave for the next one.
void draw_details(const FIG_DETAIL* records, int16_t n, double offset_x, double offset_y,
                  double scale_x, double scale_y, figwalk::Carried& carried);
// One element's records drawn as draw_details draws them, but on a copy of
// the state carried from one drawing to the next (so that a highlight or a
// pick changes nothing of the figure's next drawing), and without an arc's
// construction dots: only what the element finally shows. Records of
// unknown types draw nothing and are not reported.
void draw_element_details(const FIG_DETAIL* records, int16_t n, double offset_x, double offset_y,
                          double scale, figwalk::Carried carried);
void draw_origin_mark(int16_t colour);
void redraw_figure(double scale, double offset_x, double offset_y);
// The scale and offset from the origin the last redraw used.
void last_figure_view(double* scale, double* dx, double* dy);

// ---- commands ----------------------------------------------------------------------

extern const MENU_ITEM main_menu[];
extern const MENU_ITEM insert_menu[];
extern const MENU_ITEM change_menu[];
extern const MENU_ITEM figures_menu[];
extern const MENU_ITEM files_menu[];
extern const MENU_ITEM exit_menu[];

int16_t insert_command();
int16_t next_line_point(int16_t first, double* x, double* y);
int16_t change_command();
int16_t figures_command();
int16_t files_command();
int16_t version_command();
int16_t exit_command();
// FIGURES > new: an empty, unnamed figure in place of this one (after the
// unsaved-work guard); the figures file is closed.
void new_figure_command();
// EXIT > Confirm: the screen closed and the program ended with status 1
// (after the unsaved-work guard, which may return instead).
void confirmed_exit();

// ask_figure_name: 0 a name, 1 an empty one; ask_figures_file: 0 a file is
// open, 1 nothing done, 2 opening failed. Both return PROMPT_CANCELLED when
// Escape cancelled the prompt, which then changed nothing.
constexpr int16_t PROMPT_CANCELLED = 3;
int16_t ask_figure_name();
int16_t ask_figures_file(int16_t create);
void save_command();
// figures_file_name becomes the existing file the composed name finds
// whatever the case of its letters. When none exists, the name a new file
// gets: the file prompt's rule keeps the folders found and the rest as
// typed, the command line's the name as given. False, reported and
// unchanged, when several files match.
enum class NewFileName { folders_as_found, as_given };
bool take_figures_file_name(const char* name, NewFileName rule);

extern const char version_banner[];

// ---- keys ------------------------------------------------------------------------

// Every key of the editor with what it does, as the help window (F1, ?)
// and --help list them.
struct KeyHelp {
    const char* keys;
    const char* effect;
};
constexpr int KEY_HELP_COUNT = 23;
extern const std::array<KeyHelp, KEY_HELP_COUNT> key_help;
void write_key_help(FILE* out);
void show_key_help();
// A key read at a wait for the pointer. At the menu bar: the shortcuts
// (Ctrl+S, Ctrl+Shift+S, Ctrl+O, Ctrl+N choose their menu entries; Ctrl+Q
// closes as the window's close button does; Ctrl+E writes a picture), F1 and ? show the keys, and
// the menus' own keys go to the menu driver. While a pick waits, Escape
// ends it as a still click does. True when the key was taken.
bool take_shortcut_key(int16_t key, WaitPlace place);
// Ctrl+E: asks for a picture file name and writes the figure there as
// figtool export writes it (SVG, PDF, EPS or PNG by the extension; ".svg"
// added to a name without one); a failure goes to the error window.
void picture_command();
// The figure as it stands into a picture at path, its format by the
// extension; false with error set when it could not be written.
bool write_figure_picture(const std::string& path, std::string& error);

// ---- editing elements ---------------------------------------------------------------

// A key the undo keys left (as c_take_key gives it): the element keys act
// at the menu bar, the snap keys (G, P, '[' and ']') at every wait.
void take_element_key(int16_t key, WaitPlace place);
// Looks at the left button while the menu bar waits: a press in the figure
// window picks an element, a drag moves the selection or draws a band.
// True while such a press is held (the pointer is the editor's).
bool take_element_press(WaitPlace place);
// A picked world point as the record point to store: snapped as the snap
// keys ask (to the nearest figure point within reach, else to the grid),
// then turned back through the view's scale and offset, so that the record
// is drawn under the pick; a plain view (scale 1, no offset) with both
// snaps off leaves it unchanged.
void snap_pick(double* x, double* y);
// A device point moved to the pixel that shows where snap_pick would land
// it: the pickers' feedback (the library's pick_snap).
void snap_pick_pixel(int16_t* x, int16_t* y);
// Zoom and pan (view_zoom.cpp). Looks at the wheel and the middle button
// as the last poll left them: the wheel zooms about the pointer, Shift+wheel
// and the sideways wheel pan, a middle-button drag pans (true while it is
// held: the pointer is the editor's).
bool take_view_input(WaitPlace place);
// The figure's elements fitted to the figure window; the view at scale 1.
void fit_view(WaitPlace place);
void plain_view(WaitPlace place);
// An undo or a redo replaced the records before it: the selection stays on
// the elements that still stand where they stood.
void keep_selection_through_undo(const FIG_DETAIL* before, int16_t before_count);
// Drawn by every redraw of the figure: the grid's dots under the figure and
// the selection over it (nothing while they are off or empty).
void draw_snap_grid();
void draw_selection();

// ---- figures file ------------------------------------------------------------------

// Opens figures_file_name ("r+b"; "rb" when it may not be written; created
// when create is 1 and it is missing): 0 opened, 2 failed. The file open
// before is closed.
//
// The figures file routines take what is known of the figure's record
// (stored) from their caller: load and save remember it, close forgets it.
// The forms without it work on the editing session's (session.cpp).
int16_t open_figures_file(int16_t create, StoredRecord& stored);
int16_t open_figures_file(int16_t create);
// Reads of the open file (list, load) first follow its path: when the
// path now names another file (another program replaced it, as figtool
// compact does), that one is opened in its place (follow_replaced_file).
void follow_replaced_file(StoredRecord& stored);
void follow_replaced_file();
int16_t list_figures();
int32_t load_figure(const char* name, StoredRecord& stored);
int32_t load_figure(const char* name);
int32_t find_figure_space(int16_t* capacity);
// Writes the figure into the figures file; true when it was saved.
bool store_figure(StoredRecord& stored);
// store_figure, and a figure saved is no longer unsaved work.
void save_figure();
// The allotment of slots for a figure of n elements placed anew.
int16_t figure_allotment(int16_t n);
// What the record at figure_offset holds now (every byte) is what the figure
// was loaded from: a later save writes there only while the file still holds
// exactly that. Load and save call it; so does whatever else sets
// figure_offset to a record it has checked.
void remember_stored_record(StoredRecord& stored);
void report_bad_count(int16_t count, int64_t offset);
void report_io_error();

// figures_file_name as shown where room characters are left: a longer
// path is shown by its end, after "...".
std::string file_name_end(size_t room);

// ---- undo, unsaved work, recovery ------------------------------------------------

// One undo step is what one pick inserted. A step closes when the editor next
// waits for the pointer with detail_count grown since the last look.
void note_insertions();
// Takes back the last step or brings back the last one taken back: the
// figure window is drawn again as the screen showed it. False when there
// was nothing to take or bring back.
bool undo_step();
bool redo_step();
// The figure starts here for undo: nothing to take back or bring back.
void forget_undo_history();
// Reads the queued keys; Ctrl+Z undoes, Ctrl+Y redoes, the others go to
// take_element_key. At the menu bar the status line then shows the new
// count; at a pick it keeps the command's prompt.
void take_undo_keys(WaitPlace place);
// One undo step for an edit of elements: the records before it (the figure
// now holds those after it). The edit notes the insertions before it first.
void note_edit(const FIG_DETAIL* before, int16_t before_count);
// The figure window drawn again after a change of its records (the frames
// over its edges kept); the next line segment starts a new polyline.
void show_changed_figure();
// The next line segment starts a new polyline (the figure's end moved).
void forget_line_end();
// Draws the figure window again (and nothing else) with the scale and
// offset of the last redraw.
void redraw_in_last_view();
// The figure window drawn as redraw_in_last_view draws it, but with other
// records in place of the figure's (which stay as they are) and no
// selection: a frame of an edit under way.
void draw_frame_in_last_view(std::span<const FIG_DETAIL> records);

// Starts undo, the unsaved-work tracking with the window title, the close
// guard and, with a non-empty folder, the recovery file there (recovering
// the work an editor left behind). A file named at the start that a
// recovery holds back is named in the recovered-work message. Replaces the
// machine's on_quit and on_end.
void begin_editing_session(const std::filesystem::path& recovery_folder,
                           const char* held_argument = nullptr);
// Ends the session as a killed process would: the recovery file stays.
void drop_editing_session();
// The figure differs from what it was when last saved, loaded or started.
bool figure_has_unsaved_changes();
// The figure as it stands is its saved state (after a save or a load).
void note_figure_saved();
// Looks at the figure: closes undo steps, updates the title, writes or
// removes the recovery file. Run at every wait for the pointer.
void track_changes();
// The window's close button: with unsaved changes the first close warns,
// the next ends the program.
void close_requested();
// The commands that put another figure (or none) in place of the one being
// edited: FIGURES > new, FIGURES > edit and EXIT > Confirm.
enum class Discarding : uint8_t { new_figure, edit, exit };
// The guard of those commands, as the close button's: true when the command
// may go on, with nothing unsaved, or after its warning with nothing changed
// since. Otherwise it tells once that the figure has unsaved changes and
// that the command chosen again discards them, and returns false: the
// command then does nothing.
bool may_discard_unsaved(Discarding command);

// "FIGURES EDITOR - HOUSE* (plan.fig)": the name, a mark for unsaved
// changes and the figures file; "FIGURES EDITOR" alone for an empty start.
void format_window_title(char* out, size_t size, const char* name, const char* file, bool unsaved);

// Tells good news (a figure brought back) in a window like the error
// window's, not headed "Error" and in calm colours, until a key or a left
// press.
void show_notice(const char* text);
