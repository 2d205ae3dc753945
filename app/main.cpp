// The figures editor on the desktop: the SDL host, the ways out, the editor.
#include "device.h"
#include "editor.h"
#include "sdl_host.h"

int main(int argc, char** argv) {
    dev::install_host(dev::make_sdl_host());
    install_ways_out();
    run_editor(argc, argv);
}
