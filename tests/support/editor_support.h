// Shared fixtures for the editor tests: hosts that watch the screen or write
// down messages, the editor started on a fresh host, a temporary current
// folder, and helpers for the figure window's pixels and the text cells.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor.h"
#include "test_support.h"

namespace test_support {

// The editor's screen at 640 x 480: the status line is the last text row;
// text, figure lines and the origin mark have their own colours.
constexpr int STATUS_ROW = 30;
constexpr int TEXT_COLOUR = 15;
constexpr int LINE_COLOUR = 7;
constexpr int MARK_COLOUR = 1;

// A scripted host that lets a test look at the screen at every poll, that
// is while the editor waits for input.
class WatchingHost : public dev::ScriptedHost {
public:
    std::function<void()> on_poll;
    void poll(std::vector<dev::InputEvent>& events) override;
};

using Messages = std::vector<std::string>;

// A scripted host that writes down every message the error window shows,
// and apart every notice: the window's text is read back at the first poll
// of each wait.
class RecordingHost : public dev::ScriptedHost {
public:
    Messages messages;
    Messages notices;
    // Called as each message is written down, while the editor waits for
    // its key.
    std::function<void()> on_message;
    // Called as each frame is shown.
    std::function<void()> on_present;
    void poll(std::vector<dev::InputEvent>& events) override;
    void present(const dev::Raster& raster) override {
        ScriptedHost::present(raster);
        if (on_present) on_present();
    }

private:
    bool armed_ = true;
};

// Installs a fresh host of type Host, then puts the library and editor
// state back to their start values.
template <class Host>
Host& install_editor_host() {
    auto owned = std::make_unique<Host>();
    Host& installed = *owned;
    dev::install_host(std::move(owned));
    reset_library_state();
    reset_editor_state_for_start();
    return installed;
}

// Runs the editor's start-up as the command line "figed [argument]".
void start_editor_with(const char* argument = nullptr);

// Drops the end-of-process hook and puts the editor and library state back
// (which also closes the figures file).
void end_editor_test();

// Fixture: a fresh Host installed and the start state put back; the editor
// is not started.
template <class Host = dev::ScriptedHost>
class EditorStateTest : public ::testing::Test {
protected:
    void SetUp() override { host = &install_editor_host<Host>(); }
    void TearDown() override { end_editor_test(); }
    Host* host = nullptr;
};

// Fixture: as EditorStateTest, with the editor started without arguments.
template <class Host = dev::ScriptedHost>
class EditorTest : public EditorStateTest<Host> {
protected:
    void SetUp() override {
        EditorStateTest<Host>::SetUp();
        start_editor_with();
    }
};

// Fixture: the figures file routines without a start: a recording host,
// the screen open, the mouse reset and the figure empty.
class FilesTest : public EditorStateTest<RecordingHost> {
protected:
    void SetUp() override;
    // Lets each of the next n error messages be answered with a key.
    void answer_errors(int n);
    // Opens the figures file name (created when create is 1 and it is missing).
    void open_file(const char* name, int16_t create = 1);
    // Opens plan.fig of the current folder, which must exist.
    void open_plan() { open_file("plan.fig", 0); }
};

// A fresh temporary folder, current while the object lives, so that files
// land there; the previous folder becomes current again and the temporary
// one is removed with all it holds.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "figed");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// A socket's file at path (bound, then closed: the name stays), for the
// tests of what is not a figures file.
void make_socket(const std::string& path);

// Names the current figure and opens (or creates) its figures file.
void open_named_figure(const char* file, const char* name);

// The elements of the first live figure of the name in plan.fig (letters in
// any case, as a load finds it); -1 when there is none or it cannot be read.
int stored_elements_of(const char* name);

// A key for c_error's wait on this host: it drops keys typed before it and
// polls twice before it looks for a new one.
void answer_error(dev::ScriptedHost& host);

// The main loop (the menu bar, then the status line) until the host's
// steps are used up.
void run_menu_bar_until_done();

struct Pixel {
    int16_t x, y;
    bool operator==(const Pixel&) const = default;
};

// The device pixel of a world point of the figure window (graphics window 1).
Pixel device_of(double wx, double wy);

// Pixels of a colour (or, with -1, of any colour but 0) within one pixel of
// a world point of the figure window.
int ink_near(double wx, double wy, int colour = -1);

// The centre of a text cell (screen column and row from 1).
Pixel cell(int column, int row);

// The names in a row of the figures list's window (from 1), one per 20
// columns, as FIGURES > list shows them.
std::vector<std::string> listed_names(int row = 1);

// A view as a redraw sets it: the figure's origin, then redraw_figure's
// scale and offset; named for the tests it parameterises.
struct RedrawView {
    const char* name;
    float origin_x, origin_y;
    double scale, offset_x, offset_y;
};
inline void PrintTo(const RedrawView& v, std::ostream* os) { *os << v.name; }

// Gives the figure the view's origin and redraws it in the view.
void redraw_in(const RedrawView& v);

}  // namespace test_support
