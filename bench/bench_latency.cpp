// Input to screen: the time from a pointer event reaching the host to the
// frame that shows its effect being presented, while the real menu bar is
// browsed, with each event in a poll of its own and with several reaching
// the host together (the pump then applies them over several pumps). Input comes from a script;
// frames go to the desktop host when a display is there, so the present cost is the real one.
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
    void clear_samples() { samples_.clear(); }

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
    // A sample ends at the first frame that shows every event taken in:
    // events that came together are applied over several pumps.
    void present(const dev::Raster& raster) override {
        if (screen_) screen_->present(raster);
        if (waiting_ && dev::machine().pending.empty()) {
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
std::vector<dev::Step> browse_events() {
    using dev::Step;
    std::vector<Step> events{Step::move(30, 8), Step::press()};
    for (int row = 3; row <= 10; ++row)
        events.push_back(Step::move(30, static_cast<int16_t>((row - 1) * 16 + 8)));
    for (int x = 30; x <= 190; x += 40) events.push_back(Step::move(static_cast<int16_t>(x), 8));
    for (int row = 3; row <= 9; ++row)
        events.push_back(Step::move(190, static_cast<int16_t>((row - 1) * 16 + 8)));
    events.insert(events.end(), {Step::move(400, 300), Step::release(), Step::move(410, 310)});
    return events;
}

// The browse with `together` events reaching the host between two polls
// (1: each on its own), and quiet polls after each group.
void browse(dev::ScriptedHost& script, int together) {
    const std::vector<dev::Step> events = browse_events();
    for (size_t i = 0; i < events.size(); i += static_cast<size_t>(together)) {
        const size_t n = std::min(events.size() - i, static_cast<size_t>(together));
        if (n > 1) script.add(dev::Step::batch(static_cast<int16_t>(n)));
        for (size_t j = i; j < i + n; ++j) script.add(events[j]);
        script.add(dev::Step::idle(2));
    }
}

// A full figure: twenty rectangles of five records in a row of four across
// the figure window, so that a drag redraws a hundred records per frame.
void fill_figure() {
    for (int i = 0; i < MAX_DETAILS / 5; ++i) {
        const float left = -0.45f + 0.22f * static_cast<float>(i % 4);
        const float top = 0.3f - 0.13f * static_cast<float>(i / 4);
        const float right = left + 0.18f, bottom = top - 0.1f;
        const FIG_DETAIL rectangle[5] = {{DETAIL_MOVE, left, top},
                                         {DETAIL_DRAW, right, top},
                                         {DETAIL_DRAW, right, bottom},
                                         {DETAIL_DRAW, left, bottom},
                                         {DETAIL_DRAW, left, top}};
        std::copy(rectangle, rectangle + 5, detail_array + detail_count);
        detail_count = static_cast<int16_t>(detail_count + 5);
    }
}

// Pointer moves over the figure window at the menu bar with the left button
// held after a press on the first rectangle's top edge: a drag of it, each
// move in a poll of its own.
void drag_moves(dev::ScriptedHost& script) {
    using dev::Step;
    int16_t x = 0, y = 0;
    c_normalized_to_device(
        1, 0.1, (0.3 - gwindows[1].min_y) / (gwindows[1].max_y - gwindows[1].min_y), &x, &y);
    script.add({Step::move(x, y), Step::idle(2), Step::press(), Step::idle(2)});
    for (int i = 1; i <= 40; ++i)
        script.add({Step::move(static_cast<int16_t>(x + i), static_cast<int16_t>(y + i / 2)),
                    Step::idle(2)});
    script.add({Step::release(), Step::idle(2)});
}

// The median input-to-frame time of drags at the menu bar, each taken back.
double measure_drags(LatencyHost& host) {
    host.clear_samples();
    for (int run = 0; run < 20; ++run) {
        drag_moves(host.script());
        try {
            for (;;) {
                c_menu(main_menu);
                show_status();
            }
        } catch (const dev::ScriptExhausted&) {
        }
        while (undo_step()) {
        }
    }
    std::vector<double> samples = host.samples();
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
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

    std::printf("host: %s\n", desktop ? "desktop (SDL2) present" : "scripted (no display)");
    double single_median = 0;
    for (int together : {1, 4}) {
        host->clear_samples();
        for (int run = 0; run < 30; ++run) {
            menu_parent_window = -2;
            menu_parent_row = -2;
            menu_left_was_down = 0;
            browse(host->script(), together);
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
        const double median = samples[samples.size() / 2];
        if (together == 1) single_median = median;
        std::printf(
            "events %d to a poll: input to presented frame over %zu frames: median %.1f us, "
            "90th percentile %.1f us, median / one-per-poll median %.2f\n",
            together, samples.size(), median, samples[samples.size() * 9 / 10],
            median / single_median);
    }

    begin_editing_session({});  // the menu bar's hook, no recovery file
    fill_figure();
    forget_undo_history();
    redraw_in_last_view();
    const double drag = measure_drags(*host);
    std::printf(
        "drag of a selection in a full figure (%d records): input to presented frame median "
        "%.1f us, drag / menu-bar pointer move (one per poll) median %.2f\n",
        detail_count, drag, drag / single_median);
    return 0;
}
