// Drawing the figure window again: the figure with the snap grid and the
// selection over it, in a new view or in the view of the last redraw.
#include <span>

#include "editor.h"
#include "session.h"

namespace {

// The figure window alone; the rest of the screen stays as it is. The
// viewport goes back on the figure window first: the error window or a
// picker may have left it on the whole screen.
// The records drawn are the figure's, or a frame's that shows them changed
// (a move while it is dragged); the selection is drawn over the figure's.
void draw_figure_window(std::span<const FIG_DETAIL> records, figwalk::Carried& carried,
                        double scale, double offset_x, double offset_y) {
    c_restore_gstate();
    c_clear_window(1, GRAPHICS);
    draw_origin_mark(1);
    draw_snap_grid();
    draw_details(records.data(), static_cast<int16_t>(records.size()), offset_x, offset_y, scale,
                 scale, carried);
}

void draw_figure_window(double scale, double offset_x, double offset_y) {
    draw_figure_window({detail_array, static_cast<size_t>(detail_count)}, editing_session.carried,
                       scale, offset_x, offset_y);
    draw_selection();
}

}  // namespace

void redraw_figure(double scale, double offset_x, double offset_y) {
    editing_session.last_view = {scale, offset_x - current_figure.origin_x,
                                 offset_y - current_figure.origin_y};
    c_clear_window(STATUS_WINDOW, TEXT);
    c_write(STATUS_WINDOW, "Redrawing figure.");
    draw_figure_window(scale, offset_x, offset_y);
    c_clear_window(STATUS_WINDOW, TEXT);
    show_title();
    show_status();
}

void redraw_in_last_view() {
    draw_figure_window(editing_session.last_view.scale,
                       current_figure.origin_x + editing_session.last_view.dx,
                       current_figure.origin_y + editing_session.last_view.dy);
}

void draw_frame_in_last_view(std::span<const FIG_DETAIL> records) {
    figwalk::Carried carried = editing_session.carried;  // a frame changes no later drawing
    draw_figure_window(records, carried, editing_session.last_view.scale,
                       current_figure.origin_x + editing_session.last_view.dx,
                       current_figure.origin_y + editing_session.last_view.dy);
}

void last_figure_view(double* scale, double* dx, double* dy) {
    const LastView& view = editing_session.last_view;
    *scale = view.scale;
    *dx = view.dx;
    *dy = view.dy;
}
