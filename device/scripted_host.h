// A host without a display, for tests and automation: input comes from a
// list of steps, one step (or one batch of steps) per poll; polls after the
// last step throw ScriptExhausted, and ending the process throws
// ProcessEnded.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "host.h"

namespace dev {

struct Step {
    enum Kind : uint8_t { MOVE, PRESS, RELEASE, KEY, EXT_KEY, IDLE, QUIT, BATCH, WHEEL };
    Kind kind = IDLE;
    // MOVE x, y; PRESS/RELEASE button and code (PRESS_SHIFT, BUTTON_TOUCH); KEY code; EXT_KEY
    // scan code; IDLE polls; BATCH steps
    int16_t a = 0, b = 0;

    static Step move(int16_t x, int16_t y) { return {MOVE, x, y}; }
    static Step press(int16_t button = 1) { return {PRESS, button, 0}; }
    static Step shift_press(int16_t button = 1) { return {PRESS, button, PRESS_SHIFT}; }
    static Step release(int16_t button = 1) { return {RELEASE, button, 0}; }
    static Step key(int16_t code) { return {KEY, code, 0}; }
    static Step ext_key(int16_t scan) { return {EXT_KEY, scan, 0}; }
    static Step idle(int16_t polls = 1) { return {IDLE, polls, 0}; }
    static Step quit() { return {QUIT, 0, 0}; }
    // The wheel turned by clicks (away from the user positive), with Shift
    // when shifted.
    static Step wheel(int16_t clicks, bool shifted = false) {
        return {WHEEL, clicks, shifted ? PRESS_SHIFT : int16_t{0}};
    }
    // The next `steps` steps arrive together, in one poll, as a desktop host
    // delivers events that came between two polls (idle steps among them
    // add nothing).
    static Step batch(int16_t steps) { return {BATCH, steps, 0}; }
};

class ScriptedHost : public Host {
public:
    // Accepts every mode unless told otherwise.
    ScriptedHost() = default;

    // Only these modes can be set (empty set: none).
    void accept_only(std::set<int16_t> modes) {
        accepted_ = std::move(modes);
        restricted_ = true;
    }
    // Reports this many colours for a mode when it is set.
    void report_colours(int16_t mode, int16_t colours) {
        colour_override_.push_back({mode, colours});
    }

    void add(Step step) { steps_.push_back(step); }
    void add(std::initializer_list<Step> steps) { steps_.insert(steps_.end(), steps); }
    // Adds each character of a text as a KEY step.
    void type(const char* text);
    size_t steps_left() const { return steps_.size() - next_; }
    int presents() const { return presents_; }
    bool pointer_visible() const { return pointer_visible_; }
    const PointerShape& pointer_shape() const { return shape_; }

    bool set_mode(int16_t mode, VideoConfig& config) override;
    // Keeps the screen as it stood when the mode was given back.
    void restore_mode() override;
    bool mode_restored() const { return mode_restored_; }
    const std::vector<uint8_t>& screen_at_restore() const { return screen_at_restore_; }
    void poll(std::vector<InputEvent>& events) override;
    void present(const Raster&) override { ++presents_; }
    void set_pointer_visible(bool visible) override { pointer_visible_ = visible; }
    void set_pointer_shape(const PointerShape& shape) override { shape_ = shape; }
    void set_pointer_position(int16_t, int16_t) override {}
    void set_title(const char* title) override { title_ = title; }
    const std::string& title() const { return title_; }
    [[noreturn]] void end_process(int status) override { throw ProcessEnded{status}; }

private:
    void deliver(const Step& step, std::vector<InputEvent>& events);

    std::vector<Step> steps_;
    size_t next_ = 0;
    int16_t idle_left_ = 0;
    std::set<int16_t> accepted_;
    bool restricted_ = false;
    struct ColourOverride {
        int16_t mode, colours;
    };
    std::vector<ColourOverride> colour_override_;
    int presents_ = 0;
    bool pointer_visible_ = false;
    bool mode_restored_ = false;
    std::vector<uint8_t> screen_at_restore_;
    PointerShape shape_{};
    std::string title_;
};

}  // namespace dev
