// Drawing the figure: its elements through one scale-and-offset transform
// about the figure's origin, and the origin mark.
#include "device.h"
#include "editor.h"
#include "figure_walk.h"

namespace {

using figwalk::Point;

constexpr int16_t BORDER_ONLY = 2;

// Records of types the editor does not know, reported once per drawing:
// a damaged figure of many of them would otherwise ask for a key for each.
class UnknownTypes {
public:
    void note(int16_t type) {
        if (count_ == 0) first_ = type;
        ++count_;
    }
    void report() const {
        if (count_ == 0) return;
        if (count_ == 1)
            c_error_format("Unknown FIG_DETAIL type %d", first_);
        else
            c_error_format("Unknown FIG_DETAIL type %d: %d records of unknown types", first_,
                           count_);
        // The error window leaves the viewport on the whole screen; what is
        // drawn next belongs in the figure window.
        c_restore_gstate();
    }

private:
    int16_t first_ = 0;
    int count_ = 0;
};

// The walk's shapes on the screen: lines through the library's pen, curves
// through the device in window coordinates.
struct ScreenSink {
    UnknownTypes unknown_types;

    void move(Point p) { c_move(p.x, p.y, 0.0); }
    void draw(Point p) { c_draw(p.x, p.y, 0.0); }
    void ellipse(Point c1, Point c2) {
        dev::machine().screen.ellipse(BORDER_ONLY, c1.x, c1.y, c2.x, c2.y);
    }
    bool finished_arcs_only = false;

    void arc(const figwalk::ArcPoints& a, int16_t type) {
        if (finished_arcs_only && type != DETAIL_ARC_END) return;
        using enum figwalk::ArcPoint;
        dev::machine().screen.arc(a[CORNER1].x, a[CORNER1].y, a[CORNER2].x, a[CORNER2].y,
                                  a[START].x, a[START].y, a[END].x, a[END].y);
    }
    void unknown(int, int16_t type) { unknown_types.note(type); }
};

}  // namespace

void draw_details(const FIG_DETAIL* records, int16_t n, double offset_x, double offset_y,
                  double scale_x, double scale_y, figwalk::Carried& carried) {
    const figwalk::Transform t{
        current_figure.origin_x, current_figure.origin_y, offset_x, offset_y, scale_x, scale_y};
    ScreenSink sink;
    figwalk::walk_details(records, n, t, carried, sink);
    sink.unknown_types.report();
}

void draw_element_details(const FIG_DETAIL* records, int16_t n, double offset_x, double offset_y,
                          double scale, figwalk::Carried own) {
    const figwalk::Transform t{
        current_figure.origin_x, current_figure.origin_y, offset_x, offset_y, scale, scale};
    ScreenSink sink;
    sink.finished_arcs_only = true;
    figwalk::walk_details(records, n, t, own, sink);
}

void draw_origin_mark(int16_t colour) {
    dev::Raster& screen = dev::machine().screen;
    const int16_t previous = screen.set_color(colour);
    ScreenSink sink;
    figwalk::walk_origin_mark(current_figure.origin_x, current_figure.origin_y, sink);
    screen.set_color(previous);
}
