// The single machine: its host, the event pump, video modes, the way out of
// the process and the driver's pointer shapes.
#include "device.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

namespace dev {

// Moves input from the installed host to the mouse driver and keyboard, and changed frames back to
// the host, all through one shared Machine. Events are polled into the pending queue and applied
// from its front; pump stops around button changes, while catch_up empties the queue. A host has
// to be installed before a video mode can be set, and frames are presented only once a mode is
// set. The two ways out of the process run their handlers first, and the pointer shapes are built
// from text pictures at compile time.
Machine& machine() {
    static Machine instance;
    return instance;
}

void install_host(std::unique_ptr<Host> host) {
    Machine& m = machine();
    m.host = std::move(host);
    // Mode 0 keeps present_if_changed from sending anything to the new host until a mode is set.
    m.screen.set_mode(0);
    m.reported = {};
    m.mouse = MouseDriver{};
    m.keyboard.clear();
    m.pending.clear();
    m.empty_polls = 0;
    // The quit, lost and display handlers belong to the previous set-up and are reset here, so an
    // application sets its own after installing the host; on_end is kept.
    m.on_quit = [] { end_process(1); };
    m.on_lost = nullptr;
    m.on_display_gone = nullptr;
}

namespace {

// Applies one event; true when it moved the pointer or changed the buttons.
bool deliver(Machine& m, const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::MOVE:
        case InputEvent::PRESS:
        case InputEvent::RELEASE:
        case InputEvent::WHEEL:
            return m.mouse.apply(event);
        case InputEvent::KEY:
            m.keyboard.push(event.code);
            return false;
        case InputEvent::QUIT:
            // A handler may return, for instance when the user decides to stay; the event then
            // counts as no pointer change and the pump goes on.
            if (m.on_quit)
                m.on_quit();
            else
                end_process(1);
            return false;
        case InputEvent::LOST:
            if (m.on_lost)
                m.on_lost();
            else
                end_process(1);
            return false;
    }
    return false;
}

void present_if_changed(Machine& m) {
    if (m.screen.config().mode != 0 && m.screen.dirty()) {
        m.host->present(m.screen);
        m.screen.clear_dirty();
    }
}

// Empty polls in a row before a pump sleeps. A waiting loop pumps at most
// twice a round, so by the third empty poll it has looked at everything it
// was given.
constexpr int POLLS_BEFORE_SLEEP = 3;

void take_from_host(Machine& m, bool may_sleep) {
    std::vector<InputEvent> events;
    m.host->poll(events);
    // The order of the tests matters: the count rises only on an empty poll that is allowed to
    // sleep, so catch_up never brings the sleep nearer. Empty polls one and two return at once,
    // and the third waits without a time limit, then polls again for what ended the wait.
    if (events.empty() && may_sleep && ++m.empty_polls >= POLLS_BEFORE_SLEEP &&
        m.host->wait(std::nullopt))
        m.host->poll(events);
    // A sleep that ends without an event leaves the count at 3 or more, so the next empty poll
    // sleeps again at once.
    if (!events.empty()) m.empty_polls = 0;
    m.pending.insert(m.pending.end(), events.begin(), events.end());
}

bool is_button(const InputEvent& event) {
    return event.kind == InputEvent::PRESS || event.kind == InputEvent::RELEASE;
}

}  // namespace

// A press and a release that reach the machine together would otherwise
// never show the button down to a loop that reads the button state, and a
// move applied with a release would hide where the button was held last.
// Each event is taken off the queue before it is applied, so a pump nested
// in a handler goes on with the next event in order.
void pump() {
    Machine& m = machine();
    if (!m.host) return;
    present_if_changed(m);
    // The host is asked only when nothing is left over, so a pump never sleeps on events still to
    // be applied.
    if (m.pending.empty()) take_from_host(m, true);
    bool moved = false;
    while (!m.pending.empty()) {
        const InputEvent event = m.pending.front();
        // Returning before the pop leaves the button event at the front for the next pump. With a
        // move, a press and a release waiting, the first pump applies the move, the second the
        // press and the third the release.
        if (is_button(event) && moved) return;
        m.pending.pop_front();
        const bool changed = deliver(m, event);
        // A button event that changes nothing does not end the pump, since the caller has no new
        // state to see.
        if (is_button(event) && changed) return;
        moved = moved || (event.kind == InputEvent::MOVE && changed);
    }
}

void present() {
    Machine& m = machine();
    if (m.host) present_if_changed(m);
}

void catch_up() {
    Machine& m = machine();
    if (!m.host) return;
    present_if_changed(m);
    // Without permission to sleep this returns even when the host has nothing. The loop below does
    // not stop at button changes, so a press and its release can both be applied before the caller
    // looks.
    take_from_host(m, false);
    while (!m.pending.empty()) {
        const InputEvent event = m.pending.front();
        m.pending.pop_front();
        deliver(m, event);
    }
}

void wake() {
    Machine& m = machine();
    if (m.host) m.host->wake();
}

void discard_keys() {
    Machine& m = machine();
    m.keyboard.clear();
    // Only keys are removed; mouse, quit and lost events keep their place and order.
    std::erase_if(m.pending, [](const InputEvent& event) { return event.kind == InputEvent::KEY; });
}

int16_t set_video_mode(int16_t mode) {
    Machine& m = machine();
    // The screen and the reported configuration are cleared even when there is no host to restore.
    if (mode == -1) {
        if (m.host) m.host->restore_mode();
        m.screen.set_mode(0);
        m.reported = {};
        return -1;
    }
    VideoConfig config = mode_geometry(mode);
    if (config.mode == 0 || !m.host) return 0;
    // The host goes first, so a mode it refuses leaves the screen and the reported configuration
    // as they were.
    if (!m.host->set_mode(mode, config)) return 0;
    if (!m.screen.set_mode(mode)) return 0;
    // The reported mode is the number the caller asked for, whatever number mode_geometry filled
    // in.
    config.mode = mode;
    m.reported = config;
    return mode;
}

// The reference is to the machine's own record, so its contents change with the next mode set.
const VideoConfig& get_video_config() { return machine().reported; }

void end_process(int status) {
    Machine& m = machine();
    if (m.on_end) {
        const auto on_end = m.on_end;  // a copy: on_end may replace itself
        on_end();
    }
    // std::exit covers the case of no host, and keeps the promise not to return.
    if (m.host) m.host->end_process(status);
    std::exit(status);
}

void end_without_display() {
    Machine& m = machine();
    if (m.on_display_gone) {
        const auto on_gone = m.on_display_gone;
        on_gone();
    }
    // _Exit runs no exit handlers or destructors and need not flush streams, so messages on stderr
    // are pushed out first.
    std::fflush(stderr);
    std::_Exit(1);
}

namespace {

// One pointer drawn as 16 rows of 16 pixels:
// '.' screen shows through, '#' black, 'o' white.
using Picture = std::array<std::string_view, 16>;

constexpr PointerShape draw(const Picture& rows, int16_t hot_x, int16_t hot_y) {
    PointerShape shape{};
    for (size_t y = 0; y < rows.size(); ++y) {
        // In a constant expression a throw is a compile error, so a row of the wrong length stops
        // the build.
        if (rows[y].size() != 16) throw "pointer rows have 16 pixels";
        uint16_t screen = 0, cursor = 0;
        for (char pixel : rows[y]) {
            // Each pixel shifts the row left by one, so the leftmost ends in bit 15. The row "#o#"
            // followed by 13 dots gives screen mask 0x1FFF and cursor mask 0x4000.
            screen = static_cast<uint16_t>(screen << 1 | (pixel == '.' ? 1 : 0));
            cursor = static_cast<uint16_t>(cursor << 1 | (pixel == 'o' ? 1 : 0));
        }
        shape.screen_mask[y] = screen;
        shape.cursor_mask[y] = cursor;
    }
    shape.hot_x = hot_x;
    shape.hot_y = hot_y;
    return shape;
}

constexpr Picture arrow_up_left = {
    "##..............", "#o#.............", "#oo#............", "#ooo#...........",
    "#oooo#..........", "#ooooo#.........", "#oooooo#........", "#ooooooo#.......",
    "#oooooooo#......", "#ooooo#####.....", "#oo#oo#.........", "#o#.#oo#........",
    "##..#oo#........", ".....#oo#.......", ".....#oo#.......", "......##........",
};
constexpr Picture arrow_up = {
    ".....#..........", "....#o#.........", "...#ooo#........", "..#ooooo#.......",
    ".#ooooooo#......", "#ooooooooo#.....", "####ooo####.....", "...#ooo#........",
    "...#ooo#........", "...#ooo#........", "...#ooo#........", "...#ooo#........",
    "...#ooo#........", "...#ooo#........", "...#####........", "................",
};
constexpr Picture arrow_left = {
    "...#............", "..#o#...........", ".#oo##########..", "#ooooooooooooo#.",
    ".#oo##########..", "..#o#...........", "...#............", "................",
    "................", "................", "................", "................",
    "................", "................", "................", "................",
};
constexpr Picture check_mark = {
    "...........####.", "..........##oo#.", ".........##oo##.", "..####..##oo##..",
    "..#oo####oo##...", "..##oo##oo##....", "...##oooo##.....", "....##oo##......",
    ".....####.......", "................", "................", "................",
    "................", "................", "................", "................",
};
constexpr Picture pointing_hand = {
    "....##..........", "...#oo#.........", "...#oo#.........", "...#oo#.........",
    "...#oo###.......", "...#oo#oo##.....", "...#oo#oo#o##...", "##.#oo#oo#o#o#..",
    "#o##oooooooooo#.", "#oo#ooooooooooo#", ".#ooooooooooooo#", "..#oooooooooooo#",
    "...#ooooooooooo#", "....#ooooooooo#.", ".....#oooooooo#.", ".....##########.",
};
constexpr Picture diagonal_cross = {
    "...###...###....", "...#o##.##o#....", "...##o###o##....", "....##o#o##.....",
    ".....##o##......", "....##o#o##.....", "...##o###o##....", "...#o##.##o#....",
    "...###...###....", "................", "................", "................",
    "................", "................", "................", "................",
};
constexpr Picture upright_cross = {
    "......###.......", "......#o#.......", "......#o#.......", "#######o#######.",
    "#ooooooooooooo#.", "#######o#######.", "......#o#.......", "......#o#.......",
    "......###.......", "................", "................", "................",
    "................", "................", "................", "................",
};
constexpr Picture hourglass = {
    "###############.", ".#ooooooooooo#..", ".#ooooooooooo#..", "..#ooooooooo#...",
    "...#ooooooo#....", "....#ooooo#.....", ".....#ooo#......", "......#o#.......",
    ".....#ooo#......", "....#ooooo#.....", "...#ooooooo#....", "..#ooooooooo#...",
    ".#ooooooooooo#..", ".#ooooooooooo#..", "###############.", "................",
};

// The index is the shape number callers use, so the order must stay. Each hot spot is a column and
// a row counted from 0: the tip for the arrows and the hand, the bottom of the check mark, the
// middle of the crosses and the neck of the hourglass.
constexpr std::array<PointerShape, 10> shapes = {
    draw(arrow_up_left, 1, 1), draw(arrow_up, 5, 0),      draw(arrow_left, 0, 3),
    draw(check_mark, 6, 7),    draw(pointing_hand, 5, 0), draw(diagonal_cross, 7, 4),
    draw(upright_cross, 7, 4), draw(hourglass, 7, 7),     draw(arrow_up_left, 1, 1),
    draw(arrow_up_left, 1, 1),
};

}  // namespace

const std::array<PointerShape, 10>& pointer_shapes() { return shapes; }

}  // namespace dev
