// The window title: the editor's name first, then the figure, a mark for
// unsaved changes and the figures file.
#include <cstdio>

#include "editor.h"

void format_window_title(char* out, size_t size, const char* name, const char* file, bool unsaved) {
    if (name[0] == '\0' && file[0] == '\0' && !unsaved) {
        std::snprintf(out, size, "FIGURES EDITOR");
        return;
    }
    std::snprintf(out, size, "FIGURES EDITOR - %s%s%s%s%s", name[0] != '\0' ? name : "untitled",
                  unsaved ? "*" : "", file[0] != '\0' ? " (" : "", file,
                  file[0] != '\0' ? ")" : "");
}
