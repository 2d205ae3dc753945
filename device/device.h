// The machine the window library runs on: one raster screen, one mouse
// driver, one keyboard, connected to the outside world by one host.
//
// The window library's mouse requests (mouse_get_state, mouse_press_info,
// mouse_release_info, mouse_get_motion) and the keyboard's key_waiting and
// read_key first pump the host (present the frame if it changed, then apply
// the events waiting), so a polling loop sees input as it comes and the
// desktop host can sleep between events. A pump applies at most one button
// change, so a loop that watches the button state sees every press and every
// release, each at the position where it happened. MouseDriver itself never
// pumps.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "host.h"
#include "raster.h"

namespace dev {

// What a DOS-style mouse driver keeps.
class MouseDriver {
public:
    struct ButtonInfo {
        int16_t state = 0;     // button mask now
        int16_t count = 0;     // presses (or releases) since the last such request
        int16_t x = 0, y = 0;  // position at the last of them
    };

    // Driver request 0: hides the pointer (counter -1), clears the counts,
    // centres the pointer. Returns -1 (a mouse is present).
    int16_t reset();
    void show();  // counter + 1, not above 0
    void hide();  // counter - 1
    int16_t visibility() const { return counter_; }
    // Button mask and position now.
    void get_state(int16_t& buttons, int16_t& x, int16_t& y) const;
    // index 0 left, 1 right, 2 middle; the count is set back to 0.
    ButtonInfo press_info(int16_t index);
    // Whether Shift was held at the last press of any button.
    bool last_press_shifted() const { return press_shifted_; }
    // Whether the last change of any button's state came from a touch
    // screen (BUTTON_TOUCH), rather than from a mouse.
    bool last_change_touch() const { return change_touch_; }
    // How far (pixels) a touch screen's press reaches: a finger's breadth,
    // which the host knows from the screen's size on the glass (0: no
    // further than a mouse's).
    void set_touch_reach(int16_t pixels) { touch_reach_ = pixels; }
    // The reach of a pick made by the last button change: a mouse's own, or
    // a touch screen's where that is wider.
    int16_t reach(int16_t mouse_reach) const {
        return change_touch_ && touch_reach_ > mouse_reach ? touch_reach_ : mouse_reach;
    }
    ButtonInfo release_info(int16_t index);
    void set_position(int16_t x, int16_t y);
    void set_x_range(int16_t min_x, int16_t max_x);
    void set_y_range(int16_t min_y, int16_t max_y);
    void set_shape(const PointerShape& shape);
    const PointerShape& shape() const { return shape_; }
    // Motion counts since the last request (mickeys at the set ratio).
    void get_motion(int16_t& dx, int16_t& dy);
    void set_ratio(int16_t horizontal, int16_t vertical);
    // Routine called (from the event pump) on the events in the mask:
    // bit 0 move, 1 left press, 2 left release, 3 right press,
    // 4 right release, 5 middle press, 6 middle release.
    using Handler = std::function<void(int16_t event_mask, int16_t buttons, int16_t x, int16_t y)>;
    void set_handler(int16_t mask, Handler routine);

    // Wheel clicks since the last request (which empties them): turned
    // plainly, with Shift, and sideways.
    struct WheelInfo {
        int16_t plain = 0, shifted = 0, sideways = 0;
    };
    WheelInfo take_wheel();

    // Applies one host event, in arrival order. Returns whether the pointer
    // moved or the button mask changed.
    bool apply(const InputEvent& event);

private:
    void notify_host() const;
    void call_handler(int16_t event_bit) const;

    int16_t counter_ = -1;
    int16_t buttons_ = 0;
    int16_t x_ = 0, y_ = 0;
    int16_t min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 479;
    std::array<ButtonInfo, 3> presses_{};
    std::array<ButtonInfo, 3> releases_{};
    int32_t motion_x_ = 0, motion_y_ = 0;
    int16_t ratio_x_ = 8, ratio_y_ = 16;
    PointerShape shape_{};
    int16_t handler_mask_ = 0;
    Handler handler_;
    bool press_shifted_ = false;
    bool change_touch_ = false;
    int16_t touch_reach_ = 0;
    int32_t wheel_plain_ = 0, wheel_shifted_ = 0, wheel_sideways_ = 0;
};

// A queue of character codes; keys without a character arrive as 0 and
// their scan code.
class Keyboard {
public:
    bool key_waiting();  // pumps the host once when the queue is empty
    int16_t read_key();  // waits (pumping) for a code and takes it
    void push(int16_t code) { queue_.push_back(code); }
    bool empty() const { return queue_.empty(); }
    void clear() { queue_.clear(); }

private:
    std::deque<int16_t> queue_;
};

// The single machine. Holds the host; the winlib reaches the screen, the
// driver and the keyboard only through here.
struct Machine {
    Raster screen;
    MouseDriver mouse;
    Keyboard keyboard;
    std::unique_ptr<Host> host;
    // Events taken from the host and not yet applied, oldest first.
    std::deque<InputEvent> pending;
    // Polls in a row that brought nothing: past a few the machine is at rest
    // and the next one sleeps on the host's queue.
    int empty_polls = 0;
    // The configuration of the mode set last, as the host reported it.
    VideoConfig reported{};
    // Called when the host reports the end of the session (window closed,
    // SIGINT, SIGTERM). The application makes it close the screen and end
    // the process like a confirmed EXIT; by default it ends with status 1.
    std::function<void()> on_quit;
    // Called when the window is gone (destroyed under the program): nothing
    // can be asked of the user any more. By default it ends with status 1.
    std::function<void()> on_lost;
    // Called on every way out of the process before the host ends it, so
    // open files are flushed and closed.
    std::function<void()> on_end;
    // Called when the connection to the display is lost (the display server
    // ended): nothing can be shown, asked or shut down in order any more.
    // The process then ends at once with status 1, without on_end.
    std::function<void()> on_display_gone;
};

Machine& machine();
// Installs a host (replacing the previous one) and resets the machine's
// screen, driver and keyboard state.
void install_host(std::unique_ptr<Host> host);

// Presents the frame if it changed, then applies waiting events to the
// driver and the keyboard, in order, taking new ones from the host when none
// wait. It stops before a press or release when it has already moved the
// pointer, and right after a press or release that changed the button mask;
// the rest wait for the next pump. Once several polls in a row have brought
// nothing (the loop that pumps has gone round with everything applied), a
// pump sleeps on the host's queue with no time limit until an event or a
// wake(): an editor at rest wakes no more.
void pump();

// Ends the machine's sleep from any thread (the host's wake()).
void wake();

// Presents the frame if it changed, takes in what the host has (without
// waiting) and applies every event waiting at once: for a wait that ignores
// what came before it and wants the machine's state as it is now.
void catch_up();

// Presents the frame if it changed, and nothing else: for a wait that takes
// no input but must show what it drew.
void present();

// Drops every key that has reached the machine: those in the keyboard queue
// and those among the events waiting. Keys still with the host are kept.
void discard_keys();

// Sets a video mode through the host: 0 when it cannot be set; -1 restores
// the start-up mode (gives the screen back). Returns the mode number set.
int16_t set_video_mode(int16_t mode);

// Get video configuration: the mode set last, as the host reported it.
const VideoConfig& get_video_config();

// The one way out of the process: runs on_end, then the host ends it.
[[noreturn]] void end_process(int status);

// The way out when the display is gone, for a host that can no longer reach
// it: runs on_display_gone and ends the process with status 1 as a signal
// would, without on_end, exit handlers or the host's shut-down.
[[noreturn]] void end_without_display();

// The ten graphics pointer shapes of the driver layer (0 arrow up-left,
// 1 arrow up, 2 arrow left, 3 check mark, 4 pointing hand, 5 diagonal cross,
// 6 upright cross, 7 hourglass, 8 and 9 the arrow of 0).
const std::array<PointerShape, 10>& pointer_shapes();

}  // namespace dev
