/*
 * Starts the editor on a scripted host and lets the editor's own drawing code turn a figure into
 * pixels. An EditorScreen must be constructed before geometry or display is called, since both
 * read the editor's global window table. The figure being drawn is global too, so each display
 * call replaces the one before.
 */
#include "figure_window.h"

#include <algorithm>
#include <array>
#include <memory>

#include "device.h"
#include "editor.h"
#include "scripted_host.h"

namespace figtool {

EditorScreen::EditorScreen() {
    dev::install_host(std::make_unique<dev::ScriptedHost>());
    reset_editor_state_for_start();
    std::array<char, 8> program{"figtool"};
    std::array<char*, 2> argv{program.data(), nullptr};
    start_editor(1, argv.data());
}

WindowGeometry EditorScreen::geometry() const {
    const GWINDOW& w = gwindows[1];
    // Both edges belong to the window: edges 10 and 109 make 100 pixels.
    return {w.dev_right - w.dev_left + 1,
            w.dev_bottom - w.dev_top + 1,
            w.min_x,
            w.max_x,
            w.min_y,
            w.max_y};
}

std::vector<uint32_t> EditorScreen::display(const FIG_HEADER& header,
                                            const std::vector<FIG_DETAIL>& elements) {
    current_figure = header;
    // All slots are emptied first, so a shorter figure keeps no elements of the previous one.
    for (FIG_DETAIL& d : detail_array) d = {DETAIL_EMPTY, 0.0f, 0.0f};
    const size_t n = std::min<size_t>(elements.size(), MAX_DETAILS);
    std::copy_n(elements.begin(), n, detail_array);
    detail_count = static_cast<int16_t>(n);
    // Each figure is drawn as by a freshly started editor.
    reset_drawing_state();
    redraw_figure(header.scale, 0.0, 0.0);

    const GWINDOW& w = gwindows[1];
    const dev::Raster& screen = dev::machine().screen;
    std::vector<uint32_t> rgb;
    rgb.reserve(static_cast<size_t>(w.dev_right - w.dev_left + 1) *
                static_cast<size_t>(w.dev_bottom - w.dev_top + 1));
    for (int y = w.dev_top; y <= w.dev_bottom; ++y)
        for (int x = w.dev_left; x <= w.dev_right; ++x)
            rgb.push_back(
                dev::palette_rgb(screen.config().mode, static_cast<uint8_t>(screen.pixel(x, y))));
    return rgb;
}

}  // namespace figtool
