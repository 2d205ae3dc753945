// The editor's command line: figed [--help | --version | FILE].
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "editor.h"

namespace {

// Decides from the arguments alone whether the program answers and ends or goes on to the editor.
// One pass looks for the informational options anywhere, and a second one checks the arguments in
// order and stops at the first bad one.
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
    // For "plans/" the base is empty and for "a/.." it is "..", so both are refused; "house" has
    // no slash and is tested whole.
    const size_t slash = name.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    return base.empty() || base == "." || base == "..";
}

// An answer that did not reach its reader (a full disk, a closed standard
// output) is a failure, told on standard error.
int answered(FILE* out, FILE* err) {
    errno = 0;
    if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(err, "figed: write error: %s\n", std::strerror(error));
    return 2;
}

}  // namespace

int command_line_status(int argc, char** argv, FILE* out, FILE* err) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--help") {
            std::fputs(HELP, out);
            std::fputs("\nKeys:\n", out);
            write_key_help(out);
            return answered(out, err);
        }
        if (argument == "--version") {
            std::fprintf(out, "figed %s\n", FIGED_VERSION);
            return answered(out, err);
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with('-')) return usage_error(err, "unknown option", argument);
    }
    if (argc >= 2 && names_no_file(argv[1])) return usage_error(err, "no file name in", argv[1]);
    // The editor takes the first name; the others are ignored, with a word.
    for (int i = 2; i < argc; ++i)
        std::fprintf(err, "figed: only the first file name is taken; '%s' is ignored\n", argv[i]);
    return -1;
}
