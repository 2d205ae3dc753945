// The editor's figure window drawn without the editor: the window's place,
// mapping and colours on the editor's screen, and its pixels for a figure
// as the editor's display command shows it, drawn by the device's raster
// through the editor's own walk over the records.
#pragma once

#include <cstdint>
#include <vector>

#include "frame.h"
#include "records.h"

namespace figtool {

struct FigureWindow {
    int16_t mode = 0x12;  // the screen's video mode
    // Device pixels, corners inclusive.
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    // World extents of the window and of the device's window coordinates.
    double min_x = 0.0, max_x = 0.0, min_y = 0.0, max_y = 0.0;
    int16_t fill_colour = 0, line_colour = 7, mark_colour = 1;
    // Runs of pixels of the text windows' frames that lie on the window's
    // edge rows; the redraw repaints them after the figure.
    struct Run {
        int16_t y = 0, x1 = 0, x2 = 0;
        uint8_t colour = 0;
    };
    std::vector<Run> covered;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    WindowGeometry geometry() const { return {width(), height(), min_x, max_x, min_y, max_y}; }
};

// Graphics window 1 of the editor on its 640 x 480 screen: between the menu
// row and the status line, x from -0.5 to 0.5 and square world units, with
// the frames of the menu buttons, the title and the status line over its
// first and last rows.
FigureWindow editor_figure_window();

// The window's palette indices, row by row, after the editor would have
// redrawn the figure at its scale about its origin, as a freshly started
// editor: the cleared window, the origin mark, then the elements (of types
// the editor knows; others are skipped).
std::vector<uint8_t> figure_window_pixels(const FigureWindow& window, const FIG_HEADER& header,
                                          const std::vector<FIG_DETAIL>& elements);

}  // namespace figtool
