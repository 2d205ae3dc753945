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

}  // namespace

bool c_run_wait_hook(WaitPlace place) {
    if (wait_hook == nullptr) return false;
    dev::Raster& screen = dev::machine().screen;
    const dev::Raster::DrawState drawing = screen.draw_state();
    const PenState pen = pen_state();
    const int16_t colour = current_color;
    const int16_t text_window = current_twindow;
    const bool held = wait_hook(place);
    screen.set_draw_state(drawing);
    set_pen_state(pen);
    current_color = colour;
    current_twindow = text_window;
    return held;
}
