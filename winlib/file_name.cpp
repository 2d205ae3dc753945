// File name composition: a default extension for a name without one, and
// the base name with a second extension for a companion file.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "winlib.h"

namespace {

constexpr size_t BASE_LIMIT = 79;  // the base is held in 80 characters

// A point followed at once by a backslash belongs to a directory part
// (.\PLAN, ..\PLAN); only the last point is looked at. A slash, the
// separator of this system's paths, ends the search: a point before the
// last slash is in a directory's name (./plan, ../plan, figs.d/plan).
bool has_extension(std::string_view name, size_t dot) {
    if (dot == std::string_view::npos) return false;
    const size_t slash = name.rfind('/');
    if (slash != std::string_view::npos && slash > dot) return false;
    return dot + 1 == name.size() || name[dot + 1] != '\\';
}

// Copies as much of text as fits, NUL included; nothing when size is 0.
void copy_cut(std::string_view text, char* out, size_t size) {
    if (size == 0) return;
    const size_t n = std::min(text.size(), size - 1);
    std::memmove(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

// Both results are composed before either is written, so out (or alt_out)
// may be name itself.
void c_make_file_name(const char* name, const char* ext, const char* alt_ext, char* out,
                      char* alt_out, size_t out_size, size_t alt_size) {
    const std::string_view whole(name);
    const size_t dot = whole.rfind('.');
    const bool extended = has_extension(whole, dot);
    const std::string_view base =
        whole.substr(0, std::min(extended ? dot : whole.size(), BASE_LIMIT));

    const std::string full = extended ? std::string(whole) : std::string(whole) + ext;
    const std::string alternative = std::string(base) + alt_ext;
    copy_cut(full, out, out_size);
    copy_cut(alternative, alt_out, alt_size);
}
