// Input steps turned into host events, one step (or one batch) per poll.
#include "scripted_host.h"

#include <algorithm>

#include "device.h"

namespace dev {

// Replays a list of steps as input: poll advances next_ through steps_ and deliver appends the
// matching events to the caller's vector. Idle steps set idle_left_, which poll counts down before
// it reads the list again. Mode requests are answered from the accepted modes and colour overrides
// set beforehand.
void ScriptedHost::type(const char* text) {
    if (!text) return;
    for (; *text; ++text) add(Step::key(static_cast<unsigned char>(*text)));
}

bool ScriptedHost::set_mode(int16_t mode, VideoConfig& config) {
    if (restricted_ && !accepted_.contains(mode)) return false;
    // The loop runs to the end, so the last override added for a mode wins.
    for (const ColourOverride& override : colour_override_)
        if (override.mode == mode) config.colours = override.colours;
    return true;
}

void ScriptedHost::restore_mode() {
    mode_restored_ = true;
    const auto pixels = machine().screen.pixels();
    screen_at_restore_.assign(pixels.begin(), pixels.end());
}

void ScriptedHost::poll(std::vector<InputEvent>& events) {
    if (idle_left_ > 0) {
        --idle_left_;
        return;
    }
    if (next_ >= steps_.size()) throw ScriptExhausted();
    const Step step = steps_[next_++];
    // With a = 3, idle_left_ becomes 2: this poll and the next two add nothing, and the fourth
    // takes the next step. A count of 0 or less still uses up this poll.
    if (step.kind == Step::IDLE) {
        // This poll is the first of the idle ones.
        idle_left_ = static_cast<int16_t>(std::max<int>(step.a, 1) - 1);
        return;
    }
    if (step.kind != Step::BATCH) {
        deliver(step, events);
        return;
    }
    // A batch longer than the remaining list ends with the list and does not throw.
    for (int16_t i = 0; i < step.a && next_ < steps_.size(); ++i) deliver(steps_[next_++], events);
}

void ScriptedHost::deliver(const Step& step, std::vector<InputEvent>& events) {
    switch (step.kind) {
        case Step::MOVE:
            events.push_back({.kind = InputEvent::MOVE, .x = step.a, .y = step.b});
            break;
        case Step::PRESS:
            events.push_back({.kind = InputEvent::PRESS, .button = step.a, .code = step.b});
            break;
        case Step::RELEASE:
            events.push_back({.kind = InputEvent::RELEASE, .button = step.a, .code = step.b});
            break;
        case Step::KEY:
            events.push_back({.kind = InputEvent::KEY, .code = step.a});
            break;
        case Step::EXT_KEY:
            events.push_back({.kind = InputEvent::KEY, .code = 0});
            events.push_back({.kind = InputEvent::KEY, .code = step.a});
            break;
        case Step::QUIT:
            events.push_back({.kind = InputEvent::QUIT});
            break;
        case Step::WHEEL:
            events.push_back({.kind = InputEvent::WHEEL, .y = step.a, .button = step.b});
            break;
        // Reached only from inside a batch, where each takes one of its places.
        case Step::IDLE:
        case Step::BATCH:
            break;
    }
}

}  // namespace dev
