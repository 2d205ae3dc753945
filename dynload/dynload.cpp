/*
 * Wraps the dynamic linker's calls, passing a failed open's reason back as text.
 */
#include "dynload.h"

#include <dlfcn.h>

namespace dynload {

void* open_library(const char* soname, std::string& error) {
    // RTLD_NOW makes an unresolved function fail here, not at its first call.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : soname;
    }
    return library;
}

void* find_symbol(void* library, const char* name) { return dlsym(library, name); }

}  // namespace dynload
