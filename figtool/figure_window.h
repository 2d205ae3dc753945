// The editor itself, started on a scripted host with no display: the place
// and mapping of its figure window, and the figure drawn there by the
// editor's own raster, as its display command draws it.
#pragma once

#include <cstdint>
#include <vector>

#include "figure.h"
#include "frame.h"

namespace figtool {

class EditorScreen {
public:
    // Installs a scripted host and runs the editor's start-up on it.
    EditorScreen();

    // The figure window: its size in pixels and its world extents.
    WindowGeometry geometry() const;

    // The figure window's pixels (0xRRGGBB, row by row) after the editor has
    // redrawn the figure at its scale about its origin. At most MAX_DETAILS
    // elements, all of them of types the editor knows.
    std::vector<uint32_t> display(const FIG_HEADER& header,
                                  const std::vector<FIG_DETAIL>& elements);
};

}  // namespace figtool
