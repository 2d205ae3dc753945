// Input to screen: the time from a pointer event reaching the host to the
// frame that shows its effect being presented, while the real menu bar is
// browsed. Input comes from a script; frames go to the desktop host when a
// display is there, so the present cost is the real one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "device.h"
#include "editor.h"
#include "scripted_host.h"
#include "sdl_host.h"

namespace {

using Clock = std::chrono::steady_clock;

class LatencyHost : public dev::Host {
public:
    explicit LatencyHost(std::unique_ptr<dev::Host> screen) : screen_(std::move(screen)) {}

    dev::ScriptedHost& script() { return script_; }
    const std::vector<double>& samples() const { return samples_; }

    bool set_mode(int16_t mode, dev::VideoConfig& config) override {
        return screen_ ? screen_->set_mode(mode, config) : script_.set_mode(mode, config);
    }
    void restore_mode() override {}
    void poll(std::vector<dev::InputEvent>& events) override {
        const size_t before = events.size();
        script_.poll(events);
        if (events.size() > before && !waiting_) {
            event_time_ = Clock::now();
            waiting_ = true;
        }
    }
    void present(const dev::Raster& raster) override {
        if (screen_) screen_->present(raster);
        if (waiting_) {
            samples_.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - event_time_).count());
            waiting_ = false;
        }
    }
    void set_pointer_visible(bool) override {}
    void set_pointer_shape(const dev::PointerShape&) override {}
    void set_pointer_position(int16_t, int16_t) override {}
    [[noreturn]] void end_process(int status) override { throw dev::ProcessEnded{status}; }

private:
    std::unique_ptr<dev::Host> screen_;
    dev::ScriptedHost script_;
    std::vector<double> samples_;
    Clock::time_point event_time_{};
    bool waiting_ = false;
};

// Press on INSERT, drag down its entries, across the bar to FIGURES and
// down its entries, then out into the drawing area and release.
void browse(dev::ScriptedHost& script) {
    using dev::Step;
    script.add({Step::move(30, 8), Step::idle(2), Step::press(), Step::idle(2)});
    for (int row = 3; row <= 10; ++row)
        script.add({Step::move(30, (row - 1) * 16 + 8), Step::idle(1)});
    for (int x = 30; x <= 190; x += 40) script.add({Step::move(x, 8), Step::idle(1)});
    for (int row = 3; row <= 9; ++row)
        script.add({Step::move(190, (row - 1) * 16 + 8), Step::idle(1)});
    script.add({Step::move(400, 300), Step::idle(2), Step::release(), Step::idle(2),
                Step::move(410, 310), Step::idle(2)});
}

}  // namespace

int main() {
    auto sdl = dev::make_sdl_host();
    dev::VideoConfig probe = dev::mode_geometry(0x12);
    const bool desktop = sdl->set_mode(0x12, probe);
    auto owned = std::make_unique<LatencyHost>(desktop ? std::move(sdl) : nullptr);
    LatencyHost* host = owned.get();
    dev::install_host(std::move(owned));
    reset_editor_state_for_start();
    char name[] = "figed";
    char* argv[] = {name, nullptr};
    start_editor(1, argv);

    for (int run = 0; run < 30; ++run) {
        menu_parent_window = -2;
        menu_parent_row = -2;
        menu_left_was_down = 0;
        browse(host->script());
        try {
            for (;;) {
                c_menu(main_menu);
                show_status();
            }
        } catch (const dev::ScriptExhausted&) {
        }
    }
    std::vector<double> samples = host->samples();
    if (samples.empty()) {
        std::printf("no frames presented\n");
        return 1;
    }
    std::sort(samples.begin(), samples.end());
    std::printf("host: %s\n", desktop ? "desktop (SDL2) present" : "scripted (no display)");
    std::printf(
        "input to presented frame over %zu frames: median %.1f us, 90th percentile %.1f us\n",
        samples.size(), samples[samples.size() / 2], samples[samples.size() * 9 / 10]);
    return 0;
}
