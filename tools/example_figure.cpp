// The example figure in world units of the figure window (x from -0.5 to
// 0.5, y about -0.34 to 0.34), element by element as INSERT stores them.
#include "example_figure.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "editor.h"
#include "host.h"

namespace pictures {

namespace {

constexpr FIG_DETAIL house[] = {
    // ground
    {DETAIL_MOVE, -0.45f, -0.25f},
    {DETAIL_DRAW, 0.45f, -0.25f},
    // walls, a rectangle
    {DETAIL_MOVE, -0.25f, 0.0f},
    {DETAIL_DRAW, 0.05f, 0.0f},
    {DETAIL_DRAW, 0.05f, -0.25f},
    {DETAIL_DRAW, -0.25f, -0.25f},
    {DETAIL_DRAW, -0.25f, 0.0f},
    // roof
    {DETAIL_MOVE, -0.3f, 0.0f},
    {DETAIL_DRAW, -0.1f, 0.16f},
    {DETAIL_DRAW, 0.1f, 0.0f},
    // door
    {DETAIL_MOVE, -0.17f, -0.25f},
    {DETAIL_DRAW, -0.17f, -0.12f},
    {DETAIL_DRAW, -0.1f, -0.12f},
    {DETAIL_DRAW, -0.1f, -0.25f},
    // round window
    {DETAIL_MOVE, -0.02f, -0.08f},
    {DETAIL_CIRCLE, 0.035f, 0.0f},
    // sun
    {DETAIL_MOVE, 0.3f, 0.2f},
    {DETAIL_CIRCLE, 0.05f, 0.0f},
    // hill behind the house, an arc over the upper half
    {DETAIL_MOVE, 0.28f, -0.25f},
    {DETAIL_ARC_CORNER1, 0.1f, -0.1f},
    {DETAIL_ARC_CORNER2, 0.46f, -0.4f},
    {DETAIL_ARC_START, 0.46f, -0.25f},
    {DETAIL_ARC_END, 0.1f, -0.25f},
    // cloud
    {DETAIL_ELLIPSE_CORNER1, -0.45f, 0.24f},
    {DETAIL_ELLIPSE_CORNER2, -0.28f, 0.16f},
    // path to the door
    {DETAIL_MOVE, -0.17f, -0.25f},
    {DETAIL_DRAW, -0.2f, -0.32f},
    {DETAIL_MOVE, -0.1f, -0.25f},
    {DETAIL_DRAW, -0.07f, -0.32f},
    // chimney
    {DETAIL_MOVE, -0.02f, 0.096f},
    {DETAIL_DRAW, -0.02f, 0.13f},
    {DETAIL_DRAW, 0.02f, 0.13f},
    {DETAIL_DRAW, 0.02f, 0.064f},
};

}  // namespace

void show_example_figure() {
    std::filesystem::remove(EXAMPLE_FILE);
    std::array<char, sizeof EXAMPLE_FILE> file{};
    std::memcpy(file.data(), EXAMPLE_FILE, sizeof EXAMPLE_FILE);
    std::array<char, 6> program{"figed"};
    std::array<char*, 3> argv{program.data(), file.data(), nullptr};
    start_editor(2, argv.data());
    if (figures_file == nullptr) throw std::runtime_error("cannot create the figures file");

    std::memcpy(current_figure.name, EXAMPLE_FIGURE, sizeof EXAMPLE_FIGURE);
    for (const FIG_DETAIL& d : house) append_detail(d.type, d.x, d.y);
    save_figure();

    figure_offset = load_figure(EXAMPLE_FIGURE);
    if (figure_offset < 0) throw std::runtime_error("cannot load the stored figure");
    redraw_figure(1.0, current_figure.origin_x, current_figure.origin_y);
    show_status();
    // The menu loop writes the menu bar, then waits for the pointer: the
    // script has no steps, so the wait ends there.
    try {
        c_menu(main_menu);
    } catch (const dev::ScriptExhausted&) {
    }
}

}  // namespace pictures
