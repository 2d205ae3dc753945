// The application's turn while the library waits for the pointer: the menu
// bar's wait and a picker's wait for the press that begins a pick call the
// hook at every poll, so keys and changes are seen as they come. The hook
// runs between two polls of the host, which already sleep on its event
// queue: an idle editor spends no more time for it.
//
// The hook may draw and show messages; the wait then goes on as if it had
// not: the device's drawing state, the library's colour, the pen and the
// current text window are taken before the hook and put back after it.
#include <array>

#include "device.h"
#include "winlib.h"

WaitHook wait_hook = nullptr;
PickSnap pick_snap = nullptr;
PickPreview pick_preview{nullptr, nullptr};

namespace {

struct PenState {
    double x, y, z;
    std::array<std::array<int16_t, 2>, NUM_WINDOWS> last;  // each window's device point
};

PenState pen_state() {
    PenState p{pen_x, pen_y, pen_z, {}};
    for (int i = 0; i < NUM_WINDOWS; ++i) p.last[i] = {gwindows[i].last_x, gwindows[i].last_y};
    return p;
}

void set_pen_state(const PenState& p) {
    pen_x = p.x;
    pen_y = p.y;
    pen_z = p.z;
    for (int i = 0; i < NUM_WINDOWS; ++i) {
        gwindows[i].last_x = p.last[i][0];
        gwindows[i].last_y = p.last[i][1];
    }
}

// The state the application's code may change, taken while the object
// lives and put back when it goes.
class KeptState {
public:
    KeptState()
        : drawing_(dev::machine().screen.draw_state()),
          pen_(pen_state()),
          colour_(current_color),
          text_window_(current_twindow) {}
    ~KeptState() {
        dev::machine().screen.set_draw_state(drawing_);
        set_pen_state(pen_);
        current_color = colour_;
        current_twindow = text_window_;
    }
    KeptState(const KeptState&) = delete;
    KeptState& operator=(const KeptState&) = delete;

private:
    dev::Raster::DrawState drawing_;
    PenState pen_;
    int16_t colour_;
    int16_t text_window_;
};

}  // namespace

bool c_run_wait_hook(WaitPlace place) {
    if (wait_hook == nullptr) return false;
    const KeptState kept;
    return wait_hook(place);
}

void c_show_pick_preview(PickStage stage, int16_t press_x, int16_t press_y, int16_t x, int16_t y) {
    if (pick_preview.show == nullptr) return;
    const KeptState kept;
    pick_preview.show(stage, press_x, press_y, x, y);
}

void c_hide_pick_preview() {
    if (pick_preview.hide == nullptr) return;
    const KeptState kept;
    pick_preview.hide();
}
