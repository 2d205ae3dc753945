/*
 * Fills a table of cairo function pointers from the shared library at run time, so that the
 * program can start on a machine without cairo and only a PNG needs it. Cairo::load does this once
 * per run and hands each Cairo object a pointer to the one shared table; draw and the pixel code
 * then call cairo through it. load must have returned true before calls() is used.
 */
#include "picture_cairo.h"

#include "dynload.h"

namespace figtool {

namespace {

constexpr const char* CAIRO_LIBRARY = "libcairo.so.2";

// Each symbol's name must match the member beside it: the member's type comes from cairo.h, but
// the compiler cannot check the string. A function added to CairoCalls needs its line here too. A
// failed lookup does not end the list; all share `missing`.
void take_cairo(void* library, CairoCalls& c, std::string& missing) {
    dynload::find(library, "cairo_image_surface_create", c.image_surface_create, missing);
    dynload::find(library, "cairo_image_surface_get_width", c.image_surface_get_width, missing);
    dynload::find(library, "cairo_image_surface_get_height", c.image_surface_get_height, missing);
    dynload::find(library, "cairo_image_surface_get_stride", c.image_surface_get_stride, missing);
    dynload::find(library, "cairo_image_surface_get_data", c.image_surface_get_data, missing);
    dynload::find(library, "cairo_surface_flush", c.surface_flush, missing);
    dynload::find(library, "cairo_surface_status", c.surface_status, missing);
    dynload::find(library, "cairo_surface_destroy", c.surface_destroy, missing);
    dynload::find(library, "cairo_status_to_string", c.status_to_string, missing);
    dynload::find(library, "cairo_create", c.create, missing);
    dynload::find(library, "cairo_destroy", c.destroy, missing);
    dynload::find(library, "cairo_status", c.status, missing);
    dynload::find(library, "cairo_set_source_rgba", c.set_source_rgba, missing);
    dynload::find(library, "cairo_rectangle", c.rectangle, missing);
    dynload::find(library, "cairo_clip", c.clip, missing);
    dynload::find(library, "cairo_new_sub_path", c.new_sub_path, missing);
    dynload::find(library, "cairo_arc", c.arc, missing);
    dynload::find(library, "cairo_arc_negative", c.arc_negative, missing);
    dynload::find(library, "cairo_move_to", c.move_to, missing);
    dynload::find(library, "cairo_line_to", c.line_to, missing);
    dynload::find(library, "cairo_close_path", c.close_path, missing);
    dynload::find(library, "cairo_fill", c.fill, missing);
    dynload::find(library, "cairo_stroke", c.stroke, missing);
    dynload::find(library, "cairo_set_line_width", c.set_line_width, missing);
    dynload::find(library, "cairo_set_line_cap", c.set_line_cap, missing);
    dynload::find(library, "cairo_set_line_join", c.set_line_join, missing);
    dynload::find(library, "cairo_save", c.save, missing);
    dynload::find(library, "cairo_restore", c.restore, missing);
    dynload::find(library, "cairo_translate", c.translate, missing);
    dynload::find(library, "cairo_scale", c.scale, missing);
}

}  // namespace

bool Cairo::load(std::string& error) {
    // A static local is initialised on the first call only, even with several threads, so a
    // failure is kept as well: later calls report the same error without another try.
    static const dynload::Loaded<CairoCalls> loaded = dynload::load<CairoCalls>(
        CAIRO_LIBRARY, "cannot draw a PNG without cairo", "cannot draw a PNG", take_cairo);
    if (!loaded.error.empty()) {
        error = loaded.error;
        return false;
    }
    // Points into the static table, which outlives every Cairo object; after a failure calls_ is
    // left unchanged, null in a new object.
    calls_ = &loaded.calls;
    return true;
}

}  // namespace figtool
