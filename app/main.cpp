// The figures editor on the desktop: the SDL host, the ways out, the editor.
#include <cstdio>

#include "device.h"
#include "editor.h"
#include "sdl_host.h"

int main(int argc, char** argv) {
    const int status = command_line_status(argc, argv, stdout, stderr);
    if (status >= 0) return status;
    dev::install_host(dev::make_sdl_host());
    install_ways_out();
    run_editor(argc, argv, default_recovery_folder());
}
