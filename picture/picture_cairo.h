// cairo, loaded on the first picture that needs its pixels: the program
// maps it only for PNG, so that text commands and the text pictures start
// with the few libraries they use. Typed by cairo's own declarations.
#pragma once

#include <cairo.h>

#include <string>

namespace figtool {

// The cairo functions the pictures call.
struct CairoCalls {
    decltype(&::cairo_image_surface_create) image_surface_create;
    decltype(&::cairo_image_surface_get_width) image_surface_get_width;
    decltype(&::cairo_image_surface_get_height) image_surface_get_height;
    decltype(&::cairo_image_surface_get_stride) image_surface_get_stride;
    decltype(&::cairo_image_surface_get_data) image_surface_get_data;
    decltype(&::cairo_surface_flush) surface_flush;
    decltype(&::cairo_surface_status) surface_status;
    decltype(&::cairo_surface_destroy) surface_destroy;
    decltype(&::cairo_status_to_string) status_to_string;
    decltype(&::cairo_create) create;
    decltype(&::cairo_destroy) destroy;
    decltype(&::cairo_status) status;
    decltype(&::cairo_set_source_rgba) set_source_rgba;
    decltype(&::cairo_rectangle) rectangle;
    decltype(&::cairo_clip) clip;
    decltype(&::cairo_new_sub_path) new_sub_path;
    decltype(&::cairo_arc) arc;
    decltype(&::cairo_arc_negative) arc_negative;
    decltype(&::cairo_move_to) move_to;
    decltype(&::cairo_line_to) line_to;
    decltype(&::cairo_close_path) close_path;
    decltype(&::cairo_fill) fill;
    decltype(&::cairo_stroke) stroke;
    decltype(&::cairo_set_line_width) set_line_width;
    decltype(&::cairo_set_line_cap) set_line_cap;
    decltype(&::cairo_set_line_join) set_line_join;
    decltype(&::cairo_save) save;
    decltype(&::cairo_restore) restore;
    decltype(&::cairo_translate) translate;
    decltype(&::cairo_scale) scale;
};

// The library, loaded by the first picture that asks for it; it stays
// mapped for the rest of the run (a second load costs nothing).
class Cairo {
public:
    // false, with error set, when the library or one of its functions
    // cannot be found.
    bool load(std::string& error);
    // Once loaded.
    const CairoCalls& calls() const { return *calls_; }

private:
    const CairoCalls* calls_ = nullptr;
};

}  // namespace figtool
