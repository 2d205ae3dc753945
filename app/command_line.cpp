// The editor's command line: figed [--help | --version | FILE].
#include <cstdio>
#include <string_view>

#include "editor.h"

namespace {

constexpr char USAGE[] = "usage: figed [--help | --version | FILE]";

constexpr char HELP[] =
    "Usage: figed [FILE]\n"
    "An editor of line figures: lines, rectangles, circles, arcs and ellipses,\n"
    "stored by name in a figures file.\n"
    "\n"
    "FILE is the figures file to open, created when missing; \".fig\" is added\n"
    "to a name without an extension. A name that starts with \"-\" is given as\n"
    "./-name.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

int usage_error(FILE* err, const char* problem, std::string_view argument) {
    std::fprintf(err, "figed: %s '%.*s'; %s\n", problem, static_cast<int>(argument.size()),
                 argument.data(), USAGE);
    return 2;
}

// A name that leaves nothing to name the file: empty, ending in a slash, or
// a folder of its own ("." and "..").
bool names_no_file(std::string_view name) {
    const size_t slash = name.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    return base.empty() || base == "." || base == "..";
}

}  // namespace

int command_line_status(int argc, char** argv, FILE* out, FILE* err) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--help") {
            std::fputs(HELP, out);
            std::fputs("\nKeys:\n", out);
            write_key_help(out);
            return 0;
        }
        if (argument == "--version") {
            std::fprintf(out, "figed %s\n", FIGED_VERSION);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with('-')) return usage_error(err, "unknown option", argument);
        if (names_no_file(argument)) return usage_error(err, "no file name in", argument);
        if (i > 1) return usage_error(err, "only one file name is taken, not also", argument);
    }
    return -1;
}
