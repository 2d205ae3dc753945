// A DOS-style mouse driver fed by host events: visibility counter, button
// mask, press and release counts, ranges, motion counters and a handler.
#include <algorithm>
#include <cstdint>

#include "device.h"

namespace dev {

namespace {

// Button code (1 left, 2 right, 4 middle) to driver index, -1 for others.
int button_index(int16_t code) {
    switch (code) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 4:
            return 2;
        default:
            return -1;
    }
}

// Saturates rather than wraps: a total of 40000 is reported as 32767.
int16_t clamp16(int32_t value) {
    return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// std::clamp needs low <= high; reset() and the two range setters keep each pair of limits in that
// order.
int16_t clamp_to(int16_t value, int16_t low, int16_t high) { return std::clamp(value, low, high); }

// Takes a record's count (setting it to 0) and reports the mask now.
MouseDriver::ButtonInfo take(MouseDriver::ButtonInfo& record, int16_t buttons) {
    // The copy is made before the count is cleared, so the caller gets the old count while the
    // record keeps its position for the next request.
    MouseDriver::ButtonInfo info = record;
    info.state = buttons;
    record.count = 0;
    return info;
}

Host* host() { return machine().host.get(); }

}  // namespace

int16_t MouseDriver::reset() {
    // The pointer's range follows the reported screen, or 640 by 480 while no screen size is
    // known.
    const VideoConfig& screen = machine().reported;
    const bool known = screen.width > 0 && screen.height > 0;
    const int16_t width = known ? screen.width : 640;
    const int16_t height = known ? screen.height : 480;
    // One below visible, so a single show() brings the pointer up.
    counter_ = -1;
    buttons_ = 0;
    min_x_ = 0;
    max_x_ = static_cast<int16_t>(width - 1);
    min_y_ = 0;
    max_y_ = static_cast<int16_t>(height - 1);
    x_ = static_cast<int16_t>(width / 2);
    y_ = static_cast<int16_t>(height / 2);
    presses_ = {};
    releases_ = {};
    wheel_plain_ = wheel_shifted_ = wheel_sideways_ = 0;
    motion_x_ = motion_y_ = 0;
    ratio_x_ = 8;
    ratio_y_ = 16;
    handler_mask_ = 0;
    handler_ = nullptr;
    change_touch_ = false;
    // Reads counter_, so it has to come after the counter is set.
    notify_host();
    set_shape(pointer_shapes()[0]);
    return -1;
}

void MouseDriver::show() {
    // The counter stops at 0, so surplus calls do not add up, whereas hides do: after two hides
    // from 0 it takes two shows to see the pointer again.
    if (counter_ >= 0) return;
    ++counter_;
    if (counter_ == 0) notify_host();
}

void MouseDriver::hide() {
    if (counter_ == INT16_MIN) return;
    --counter_;
    // Only the step from 0 to -1 changes what is seen; deeper hides leave the host alone.
    if (counter_ == -1) notify_host();
}

void MouseDriver::get_state(int16_t& buttons, int16_t& x, int16_t& y) const {
    buttons = buttons_;
    x = x_;
    y = y_;
}

MouseDriver::ButtonInfo MouseDriver::press_info(int16_t index) {
    // An unknown button gives the current position and a count of 0; a known one gives the
    // position of its last recorded press.
    if (index < 0 || index >= static_cast<int16_t>(presses_.size())) return {buttons_, 0, x_, y_};
    return take(presses_[index], buttons_);
}

MouseDriver::ButtonInfo MouseDriver::release_info(int16_t index) {
    if (index < 0 || index >= static_cast<int16_t>(releases_.size())) return {buttons_, 0, x_, y_};
    return take(releases_[index], buttons_);
}

void MouseDriver::set_position(int16_t x, int16_t y) {
    // Moves made here count no motion and run no handler, unlike those that arrive through
    // apply().
    x_ = clamp_to(x, min_x_, max_x_);
    y_ = clamp_to(y, min_y_, max_y_);
    if (Host* h = host()) h->set_pointer_position(x_, y_);
}

void MouseDriver::set_x_range(int16_t min_x, int16_t max_x) {
    min_x_ = std::min(min_x, max_x);
    max_x_ = std::max(min_x, max_x);
    x_ = clamp_to(x_, min_x_, max_x_);
}

void MouseDriver::set_y_range(int16_t min_y, int16_t max_y) {
    min_y_ = std::min(min_y, max_y);
    max_y_ = std::max(min_y, max_y);
    y_ = clamp_to(y_, min_y_, max_y_);
}

void MouseDriver::set_shape(const PointerShape& shape) {
    shape_ = shape;
    if (Host* h = host()) h->set_pointer_shape(shape_);
}

// Motion is kept in eighths of a mickey, so no fraction is lost between
// requests.
void MouseDriver::get_motion(int16_t& dx, int16_t& dy) {
    dx = clamp16(motion_x_ / 8);
    dy = clamp16(motion_y_ / 8);
    // Division truncates towards zero and the remainder keeps its sign, so both directions add up:
    // -20 eighths report -2 and leave -4.
    motion_x_ %= 8;
    motion_y_ %= 8;
}

void MouseDriver::set_ratio(int16_t horizontal, int16_t vertical) {
    // Mickeys per 8 pixels: at ratio 16, a move of 10 pixels adds 160 eighths, which is 20
    // mickeys. Motion already gathered is not rescaled.
    ratio_x_ = horizontal;
    ratio_y_ = vertical;
}

void MouseDriver::set_handler(int16_t mask, Handler routine) {
    handler_mask_ = mask;
    handler_ = std::move(routine);
}

MouseDriver::WheelInfo MouseDriver::take_wheel() {
    const WheelInfo info{clamp16(wheel_plain_), clamp16(wheel_shifted_), clamp16(wheel_sideways_)};
    wheel_plain_ = wheel_shifted_ = wheel_sideways_ = 0;
    return info;
}

// True when the pointer position or a button changed. Wheel clicks only gather until take_wheel()
// and reach no handler.
bool MouseDriver::apply(const InputEvent& event) {
    if (event.kind == InputEvent::WHEEL) {
        const bool shifted = (event.button & PRESS_SHIFT) != 0;
        (shifted ? wheel_shifted_ : wheel_plain_) += event.y;
        wheel_sideways_ += event.x;
        return false;
    }
    if (event.kind == InputEvent::MOVE) {
        // Clamping comes before the comparison, so pushing against the edge of the range yields
        // neither motion nor a handler call.
        const int16_t x = clamp_to(event.x, min_x_, max_x_);
        const int16_t y = clamp_to(event.y, min_y_, max_y_);
        if (x == x_ && y == y_) return false;
        // The distance needs the old position, so it is added before x_ and y_ are overwritten.
        motion_x_ += int32_t{x - x_} * ratio_x_;
        motion_y_ += int32_t{y - y_} * ratio_y_;
        x_ = x;
        y_ = y;
        call_handler(1);
        return true;
    }
    const bool press = event.kind == InputEvent::PRESS;
    if (!press && event.kind != InputEvent::RELEASE) return false;
    const int index = button_index(event.button);
    if (index < 0) return false;
    const bool down = (buttons_ & event.button) != 0;
    if (press == down) return false;  // not a change of the button's state
    // The mask is updated before the handler runs, so the routine sees the new state.
    buttons_ = static_cast<int16_t>(press ? buttons_ | event.button : buttons_ & ~event.button);
    ButtonInfo& record = press ? presses_[index] : releases_[index];
    if (record.count < INT16_MAX) ++record.count;
    // A release leaves this alone, so it still tells how the last press was made.
    if (press) press_shifted_ = (event.code & PRESS_SHIFT) != 0;
    change_touch_ = (event.code & BUTTON_TOUCH) != 0;
    record.x = x_;
    record.y = y_;
    // Bit 0 is movement, then come press and release pairs: left 2 and 4, right 8 and 16, middle
    // 32 and 64.
    call_handler(static_cast<int16_t>(1 << (press ? 1 + 2 * index : 2 + 2 * index)));
    return true;
}

void MouseDriver::notify_host() const {
    if (Host* h = host()) h->set_pointer_visible(counter_ == 0);
}

void MouseDriver::call_handler(int16_t event_bit) const {
    if (!handler_ || !(handler_mask_ & event_bit)) return;
    const Handler routine = handler_;  // the routine may replace the handler
    routine(event_bit, buttons_, x_, y_);
}

}  // namespace dev
