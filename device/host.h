// The outside world of the device: a host shows the framebuffer, delivers
// pointer and keyboard events and ends the process. Three realisations: the
// SDL2 desktop host, the web page's host and the scripted host of the tests.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "raster.h"

namespace dev {

// One input event, in the order the host saw it.
struct InputEvent {
    // QUIT: the user asks to end (close button); LOST: the window is gone.
    // WHEEL: the wheel turned, x clicks sideways (right positive) and y
    // clicks (away from the user positive); button PRESS_SHIFT with Shift.
    enum Kind : uint8_t { MOVE, PRESS, RELEASE, KEY, QUIT, LOST, WHEEL };
    Kind kind = MOVE;
    int16_t x = 0, y = 0;  // MOVE: pointer position in device pixels
    int16_t button = 0;    // PRESS/RELEASE: button code 1 left, 2 right, 4 middle
    int16_t code = 0;      // KEY: one character code of the keyboard queue;
                           // PRESS: PRESS_SHIFT when Shift was held;
                           // PRESS/RELEASE: BUTTON_TOUCH from a touch screen
};

constexpr int16_t PRESS_SHIFT = 1;
// A button change made on a touch screen (the web page's fingers and pens):
// the window library's menus let it land on the nearest entry of its row.
constexpr int16_t BUTTON_TOUCH = 2;

// Keyboard codes of the editor's undo keys: the control codes of Ctrl+Z and
// Ctrl+Y. Hosts give Ctrl+Shift+Z as KEY_REDO too.
constexpr int16_t KEY_UNDO = 26;
constexpr int16_t KEY_REDO = 25;
// Ctrl+Shift+S (save as): a control code that no Ctrl+letter gives.
constexpr int16_t KEY_SAVE_AS = 31;
// Shift with an arrow key arrives as 0 and the arrow's scan code plus this.
constexpr int16_t SHIFTED_SCAN = 128;
constexpr bool is_arrow_scan(int16_t scan) {
    return scan == 72 || scan == 75 || scan == 77 || scan == 80;
}
// Ctrl with a letter gives its control code (Ctrl+C 3, Ctrl+D 4, Ctrl+V 22).
constexpr int16_t control_code(char letter) {
    return static_cast<int16_t>((letter | 0x20) - 'a' + 1);
}

// A pointer shape: 16 screen-mask and 16 cursor-mask rows, bit 15 leftmost.
struct PointerShape {
    std::array<uint16_t, 16> screen_mask{};
    std::array<uint16_t, 16> cursor_mask{};
    int16_t hot_x = 0, hot_y = 0;
};

class Host {
public:
    virtual ~Host() = default;

    // Opens (or resizes to) a screen for the mode. The host may change the
    // reported configuration (a display that offers fewer colours). Returns
    // false when the mode cannot be had.
    virtual bool set_mode(int16_t mode, VideoConfig& config) = 0;
    // Gives back the screen (the start-up mode, -1).
    virtual void restore_mode() = 0;

    // Appends the events that arrived since the last poll, without waiting.
    virtual void poll(std::vector<InputEvent>& events) = 0;
    // Sleeps on the event queue until an event arrives or wake() is called
    // (or the limit has passed; none: no time limit). True when the next
    // poll may find something. A host without a queue to sleep on returns
    // false at once.
    virtual bool wait(std::optional<std::chrono::milliseconds> /*limit*/) { return false; }
    // Ends a wait from any thread: for work done off the editor's thread
    // that the editor is to look at.
    virtual void wake() {}
    // Shows the framebuffer; called only when it has changed.
    virtual void present(const Raster& raster) = 0;

    virtual void set_pointer_visible(bool visible) = 0;
    virtual void set_pointer_shape(const PointerShape& shape) = 0;
    virtual void set_pointer_position(int16_t x, int16_t y) = 0;
    // Sets the text of the window's title bar; a host without one ignores it.
    virtual void set_title(const char* /*title*/) {}
    // The editor waits for a key (true) or has one (false); a host with an
    // on-screen keyboard shows it while keys are awaited.
    virtual void want_text(bool /*waiting*/) {}
    // Hands a file the user asked for to the browser as a download (the web
    // page); false where there is none to take it.
    virtual bool offer_download(const char* /*name*/, const std::string& /*bytes*/) {
        return false;
    }

    // Ends the process with a status. The scripted host throws ProcessEnded.
    [[noreturn]] virtual void end_process(int status) = 0;
};

// Thrown by the scripted host where the process would end.
struct ProcessEnded {
    int status;
};

// Thrown by the scripted host when a poll finds its input steps used up.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("scripted input used up") {}
};

}  // namespace dev
