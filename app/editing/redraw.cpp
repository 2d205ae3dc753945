// Drawing the figure window again: the figure with the snap grid and the
// selection over it, in a new view or in the view of the last redraw.
#include <algorithm>
#include <span>

#include "device.h"
#include "editor.h"
#include "session.h"

namespace {

// A text window's frame reaches the figure window's outermost pixels.
bool frame_meets_edge(const TWINDOW& t, const GWINDOW& g) {
    const bool overlaps =
        std::max(t.frame_left, g.dev_left) <= std::min(t.frame_right, g.dev_right) &&
        std::max(t.frame_top, g.dev_top) <= std::min(t.frame_bottom, g.dev_bottom);
    const bool inside = t.frame_left > g.dev_left && t.frame_right < g.dev_right &&
                        t.frame_top > g.dev_top && t.frame_bottom < g.dev_bottom;
    return overlaps && !inside;
}

// Clearing the figure window clears its outermost pixels too, where its
// border lies and the frames of the menu buttons and the status line meet
// it. They are drawn again, clipped to the figure window, as start-up left
// them, before the figure (whose lines may cross them, as when they were
// drawn first). The device's state (viewport, colour) and the library's
// colour stay as they were, so that the next stroke comes out as before.
void draw_frame_again() {
    dev::Raster& screen = dev::machine().screen;
    const dev::Raster::DrawState state = screen.draw_state();
    const GWINDOW g = gwindows[1];
    screen.set_viewport(g.dev_left, g.dev_top, g.dev_right, g.dev_bottom);
    if (g.border == 1) {
        screen.set_color(g.border_color);
        screen.rectangle(dev::RECT_BORDER, 0, 0, static_cast<int16_t>(g.dev_right - g.dev_left),
                         static_cast<int16_t>(g.dev_bottom - g.dev_top));
    }
    // A frame in the figure window's own coordinates. The title's first:
    // show_title opens the menu buttons after it, over the ends of its frame.
    auto frame = [&g](int16_t w) {
        TWINDOW t = twindows[w];
        if (t.hidden == 1 || !frame_meets_edge(t, g)) return;
        t.frame_left = static_cast<int16_t>(t.frame_left - g.dev_left);
        t.frame_right = static_cast<int16_t>(t.frame_right - g.dev_left);
        t.frame_top = static_cast<int16_t>(t.frame_top - g.dev_top);
        t.frame_bottom = static_cast<int16_t>(t.frame_bottom - g.dev_top);
        c_draw_text_border(t);
    };
    frame(TITLE_WINDOW);
    for (int16_t w = 1; w < NUM_WINDOWS; ++w)
        if (w != TITLE_WINDOW) frame(w);
    screen.set_draw_state(state);
}

// What a redraw leaves on the figure window's outermost pixels: cleared, as
// a redraw in a new view leaves them before show_title opens the menu
// buttons and the status line again (FIGURES display shows the window as
// figtool's pixel export draws it); or the frame drawn again, as a redraw
// after an undo or an edit, which opens no text window, leaves it.
enum class Edges { cleared, drawn_again };

// The figure window alone; the rest of the screen stays as it is. The
// viewport goes back on the figure window first: the error window or a
// picker may have left it on the whole screen.
// The records drawn are the figure's, or a frame's that shows them changed
// (a move while it is dragged); the selection is drawn over the figure's.
void draw_figure_window(std::span<const FIG_DETAIL> records, figwalk::Carried& carried,
                        double scale, double offset_x, double offset_y, Edges edges) {
    c_restore_gstate();
    c_clear_window(1, GRAPHICS);
    if (edges == Edges::drawn_again) draw_frame_again();
    draw_origin_mark(1);
    draw_snap_grid();
    draw_details(records.data(), static_cast<int16_t>(records.size()), offset_x, offset_y, scale,
                 scale, carried);
}

void draw_figure_window(double scale, double offset_x, double offset_y, Edges edges) {
    draw_figure_window({detail_array, static_cast<size_t>(detail_count)}, editing_session.carried,
                       scale, offset_x, offset_y, edges);
    draw_selection();
}

}  // namespace

void redraw_figure(double scale, double offset_x, double offset_y) {
    editing_session.last_view = {scale, offset_x - current_figure.origin_x,
                                 offset_y - current_figure.origin_y};
    c_clear_window(STATUS_WINDOW, TEXT);
    c_write(STATUS_WINDOW, "Redrawing figure.");
    draw_figure_window(scale, offset_x, offset_y, Edges::cleared);
    c_clear_window(STATUS_WINDOW, TEXT);
    show_title();
    show_status();
}

void redraw_in_last_view() {
    draw_figure_window(editing_session.last_view.scale,
                       current_figure.origin_x + editing_session.last_view.dx,
                       current_figure.origin_y + editing_session.last_view.dy, Edges::drawn_again);
}

void draw_frame_in_last_view(std::span<const FIG_DETAIL> records) {
    figwalk::Carried carried = editing_session.carried;  // a frame changes no later drawing
    draw_figure_window(records, carried, editing_session.last_view.scale,
                       current_figure.origin_x + editing_session.last_view.dx,
                       current_figure.origin_y + editing_session.last_view.dy, Edges::drawn_again);
}

void last_figure_view(double* scale, double* dx, double* dy) {
    const LastView& view = editing_session.last_view;
    *scale = view.scale;
    *dx = view.dx;
    *dy = view.dy;
}
