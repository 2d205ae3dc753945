// The figures editor: its host (the desktop window, or the web page in the
// browser build), the ways out, the editor.
#include <cstdio>

#include "device.h"
#include "editor.h"
#include "recovery_folder.h"
#ifdef __EMSCRIPTEN__
#include "web_host.h"
static std::unique_ptr<dev::Host> make_host() { return dev::make_web_host(); }
#else
#include "sdl_host.h"
static std::unique_ptr<dev::Host> make_host() { return dev::make_sdl_host(); }
#endif

int main(int argc, char** argv) {
    const int status = command_line_status(argc, argv, stdout, stderr);
    if (status >= 0) return status;
    dev::install_host(make_host());
    install_ways_out();
    run_editor(argc, argv, default_recovery_folder());
}
