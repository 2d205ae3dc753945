/*
 * Drives the editor from tests and reads back what it did, from drawn pixels and from the file on
 * disk. Scripted steps go into the installed host, whose poll is the moment a test or recorder
 * looks at the screen, before the step's events arrive. Window texts are recovered by reading
 * character cells. The figures file name, current figure and window tables are the editor's
 * globals, so helpers that fill them must run before the calls that use them.
 */
#include "editor_support.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "figfile.h"

namespace test_support {

namespace fs = std::filesystem;

// The hook runs ahead of the base poll, so it sees the screen before this poll's events reach the
// editor.
void WatchingHost::poll(std::vector<dev::InputEvent>& events) {
    if (on_poll) on_poll();
    ScriptedHost::poll(events);
}

namespace {

// Both rows of the error window, without the "Error - " prefix; a text
// without it comes back marked with a leading '?'.
// The first two rows of a text window, trailing blanks cut: a row broken
// at a space (it ends in blanks) joins the next with one space, a full row
// joins it directly.
std::string window_text(const TWINDOW& w) {
    const int width = w.right - w.left + 1;
    auto trimmed = [](std::string row) {
        // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is
        // erased.
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    };
    // Kept untrimmed, because its last column decides the join. At width 10, "cannot    " and
    // "open" give "cannot open", while "abcdefghij" and "kl" give "abcdefghijkl".
    const std::string first = screen_text(w.top, w.left, width, w.text_color);
    const std::string second = trimmed(screen_text(w.top + 1, w.left, width, w.text_color));
    if (second.empty()) return trimmed(first);
    if (first.back() != ' ') return first + second;
    return trimmed(first) + " " + second;
}

std::string error_window_text() {
    const std::string text = window_text(twindows[0]);
    const std::string prefix = "Error - ";
    return text.starts_with(prefix) ? text.substr(prefix.size()) : "?" + text;
}

}  // namespace

// A window stays up over several polls, so armed_ limits recording to one entry per wait. The
// first poll that sees a window records it and disarms; a key delivered by the base poll arms it
// again, so a repeated message is recorded anew.
void RecordingHost::poll(std::vector<dev::InputEvent>& events) {
    if (twindows[0].hidden == 0 && armed_) {
        messages.push_back(error_window_text());
        armed_ = false;
        if (on_message) on_message();
    } else if (twindows[NOTICE_WINDOW].hidden == 0 && armed_) {
        notices.push_back(window_text(twindows[NOTICE_WINDOW]));
        armed_ = false;
    }
    // The caller's vector may already hold events; only those added by this poll may rearm.
    const size_t before = events.size();
    ScriptedHost::poll(events);
    for (size_t i = before; i < events.size(); ++i)
        if (events[i].kind == dev::InputEvent::KEY) armed_ = true;
}

void start_editor_with(const char* argument) {
    // The strings must outlive the start_editor call, since argv points into them. The closing
    // null is not counted: with "plan.fig" argc is 2, without an argument 1.
    std::string program = "figed", arg = argument ? argument : "";
    std::vector<char*> argv{program.data()};
    if (argument) argv.push_back(arg.data());
    argv.push_back(nullptr);
    start_editor(static_cast<int>(argv.size() - 1), argv.data());
}

void end_editor_test() {
    dev::machine().on_end = nullptr;
    dev::machine().on_quit = nullptr;
    reset_editor_state_for_start();
    reset_library_state();
}

TempDir::TempDir(const std::string& prefix) : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "_XXXXXX")).string();
    // mkdtemp replaces the X's in pattern itself, which is then the folder's real name. A failure
    // throws before the current folder has changed.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
    fs::current_path(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Leaves the folder before removing it. The error_code forms keep a failed cleanup from
    // throwing out of the destructor.
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

void make_socket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (!bound) throw std::system_error(error, std::generic_category(), "socket " + path);
}

void open_named_figure(const char* file, const char* name) {
    std::snprintf(figures_file_name, sizeof figures_file_name, "%s", file);
    std::snprintf(current_figure.name, sizeof current_figure.name, "%s", name);
    // A failed ASSERT returns from this helper only; the calling test goes on unless it checks for
    // the failure.
    ASSERT_EQ(open_figures_file(1), 0);
}

int stored_elements_of(const char* name) {
    // A stream of its own sees what has reached the file, not what another stream still buffers.
    figfile::File file(std::fopen("plan.fig", "rb"));
    const figfile::Search found = figfile::find_figure(file.get(), name, figfile::Case::Ignored);
    if (found.outcome != figfile::Outcome::Found) return -1;
    std::vector<FIG_DETAIL> slots(static_cast<size_t>(found.header.count));
    if (figfile::read_details(file.get(), found.offset, found.header, slots) != found.header.count)
        return -1;
    return figfile::elements_in_use(slots);
}

void FilesTest::SetUp() {
    // The base comes first: it installs the host and resets the state that the calls below work
    // on.
    EditorStateTest::SetUp();
    c_open_screen();
    mouse_reset();
    reset_figure();
}

void FilesTest::answer_errors(int n) {
    for (int i = 0; i < n; ++i) host->add({dev::Step::idle(), dev::Step::key(13)});
}

void FilesTest::open_file(const char* name, int16_t create) {
    std::snprintf(figures_file_name, sizeof figures_file_name, "%s", name);
    ASSERT_EQ(open_figures_file(create), 0);
}

void answer_error(dev::ScriptedHost& host) { host.add({dev::Step::idle(3), dev::Step::key(13)}); }

std::vector<std::string> listed_names(int row) {
    const TWINDOW& w = twindows[LIST_WINDOW];
    const std::string line =
        screen_text(w.top + row - 1, w.left, w.right - w.left + 1, w.text_color);
    std::vector<std::string> names;
    // Blank columns are skipped, so an index in the result counts names, not screen positions. A
    // 60-column row is cut at 0, 20 and 40.
    for (size_t at = 0; at < line.size(); at += 20) {
        std::string name = line.substr(at, 20);
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

void redraw_in(const RedrawView& v) {
    current_figure.origin_x = v.origin_x;
    current_figure.origin_y = v.origin_y;
    redraw_figure(v.scale, v.offset_x, v.offset_y);
}

void run_menu_bar_until_done() {
    try {
        // Only an exception leaves this loop, so the host's script must be finite.
        for (;;) {
            c_menu(main_menu);
            show_status();
        }
    } catch (const dev::ScriptExhausted&) {
    }
}

Pixel device_of(double wx, double wy) {
    const GWINDOW& g = gwindows[1];
    Pixel p{};
    // The point becomes a fraction of the window's present range: with x from -1 to 1, 0.5 gives
    // 0.75. A changed range moves the same point to another pixel.
    c_normalized_to_device(1, (wx - g.min_x) / (g.max_x - g.min_x),
                           (wy - g.min_y) / (g.max_y - g.min_y), &p.x, &p.y);
    return p;
}

// Looks at a 3 by 3 block, so the result runs from 0 to 9 and a line rounded one pixel aside still
// counts.
int ink_near(double wx, double wy, int colour) {
    const Pixel p = device_of(wx, wy);
    int n = 0;
    for (int y = p.y - 1; y <= p.y + 1; ++y)
        for (int x = p.x - 1; x <= p.x + 1; ++x) {
            const int c = pixel(x, y);
            n += colour < 0 ? c != 0 : c == colour;
        }
    return n;
}

Pixel cell(int column, int row) {
    // With cells of 8 by 16, column 3 and row 2 give (20, 24).
    return {static_cast<int16_t>((column - 1) * cell_width + cell_width / 2),
            static_cast<int16_t>((row - 1) * cell_height + cell_height / 2)};
}

}  // namespace test_support
