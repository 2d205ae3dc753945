#include "picture_cairo.h"

#include <dlfcn.h>

namespace figtool {

namespace {

// The name the dynamic linker knows the library by: found as a library
// linked at build time would be, in the system's library folders.
constexpr const char* CAIRO_LIBRARY = "libcairo.so.2";

template <typename F>
bool find(void* handle, const char* name, F& function, std::string& missing) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (function == nullptr && missing.empty()) missing = name;
    return function != nullptr;
}

}  // namespace

Cairo::~Cairo() {
    if (handle_ != nullptr) dlclose(handle_);
}

bool Cairo::load(std::string& error) {
    if (handle_ != nullptr) return true;
    // Never unloaded: the libraries cairo brings may not expect to be.
    void* handle = dlopen(CAIRO_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = std::string("cannot draw a PNG without cairo: ") + (why ? why : CAIRO_LIBRARY);
        return false;
    }
    CairoCalls& c = calls_;
    std::string missing;
    find(handle, "cairo_image_surface_create", c.image_surface_create, missing);
    find(handle, "cairo_image_surface_get_width", c.image_surface_get_width, missing);
    find(handle, "cairo_image_surface_get_height", c.image_surface_get_height, missing);
    find(handle, "cairo_image_surface_get_stride", c.image_surface_get_stride, missing);
    find(handle, "cairo_image_surface_get_data", c.image_surface_get_data, missing);
    find(handle, "cairo_surface_flush", c.surface_flush, missing);
    find(handle, "cairo_surface_status", c.surface_status, missing);
    find(handle, "cairo_surface_destroy", c.surface_destroy, missing);
    find(handle, "cairo_status_to_string", c.status_to_string, missing);
    find(handle, "cairo_create", c.create, missing);
    find(handle, "cairo_destroy", c.destroy, missing);
    find(handle, "cairo_status", c.status, missing);
    find(handle, "cairo_set_source_rgba", c.set_source_rgba, missing);
    find(handle, "cairo_rectangle", c.rectangle, missing);
    find(handle, "cairo_clip", c.clip, missing);
    find(handle, "cairo_new_sub_path", c.new_sub_path, missing);
    find(handle, "cairo_arc", c.arc, missing);
    find(handle, "cairo_arc_negative", c.arc_negative, missing);
    find(handle, "cairo_move_to", c.move_to, missing);
    find(handle, "cairo_line_to", c.line_to, missing);
    find(handle, "cairo_close_path", c.close_path, missing);
    find(handle, "cairo_fill", c.fill, missing);
    find(handle, "cairo_stroke", c.stroke, missing);
    find(handle, "cairo_set_line_width", c.set_line_width, missing);
    find(handle, "cairo_set_line_cap", c.set_line_cap, missing);
    find(handle, "cairo_set_line_join", c.set_line_join, missing);
    find(handle, "cairo_save", c.save, missing);
    find(handle, "cairo_restore", c.restore, missing);
    find(handle, "cairo_translate", c.translate, missing);
    find(handle, "cairo_scale", c.scale, missing);
    if (!missing.empty()) {
        dlclose(handle);
        calls_ = {};
        error = "cannot draw a PNG: " + std::string(CAIRO_LIBRARY) + " has no " + missing;
        return false;
    }
    handle_ = handle;
    return true;
}

}  // namespace figtool
