// Shared libraries loaded on first use rather than at start: a command maps
// only the libraries its work needs (cairo for drawn pixels, libpng for a
// PNG, zlib for a PDF or a PNG), so that the others start with fewer.
#pragma once

#include <string>

namespace dynload {

// Opens the library by the name the dynamic linker knows it by, found as a
// library linked at build time would be. It is never unloaded: the
// libraries it brings may not expect to be. nullptr, with error set to the
// loader's reason, when it cannot be opened.
void* open_library(const char* soname, std::string& error);

// The address of the function called name, or nullptr.
void* find_symbol(void* library, const char* name);

// Takes the function called name into function, typed by the library's own
// declaration; the first name not found is kept in missing.
template <typename F>
void find(void* library, const char* name, F& function, std::string& missing) {
    function = reinterpret_cast<F>(find_symbol(library, name));
    if (function == nullptr && missing.empty()) missing = name;
}

// A library's calls once it is loaded, or why they cannot be had.
template <typename Calls>
struct Loaded {
    Calls calls{};
    std::string error;  // empty once loaded
};

// Opens the library and takes its calls with take(library, calls, missing).
// The error names what cannot be done: "<without>: <the loader's reason>"
// when the library cannot be opened, "<incomplete>: <soname> has no
// <function>" when a function is missing.
template <typename Calls, typename Take>
Loaded<Calls> load(const char* soname, const char* without, const char* incomplete, Take take) {
    Loaded<Calls> loaded;
    std::string why;
    void* library = open_library(soname, why);
    if (library == nullptr) {
        loaded.error = std::string(without) + ": " + why;
        return loaded;
    }
    std::string missing;
    take(library, loaded.calls, missing);
    if (!missing.empty()) {
        loaded.calls = {};
        loaded.error = std::string(incomplete) + ": " + soname + " has no " + missing;
    }
    return loaded;
}

}  // namespace dynload
