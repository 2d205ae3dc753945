// figed_screenshot OUT.png FOLDER: the editor showing the example figure,
// written as a PNG of its screen; the figures file it stores the figure in
// is left in FOLDER for the export beside the screenshot.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

#include "device.h"
#include "editor.h"
#include "example_figure.h"
#include "png_file.h"
#include "scripted_host.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: figed_screenshot OUT.png FOLDER\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = fs::absolute(argv[1]);
    try {
        fs::create_directories(argv[2]);
        fs::current_path(argv[2]);
        dev::install_host(std::make_unique<dev::ScriptedHost>());
        pictures::show_example_figure();
        close_figures_file();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "figed_screenshot: %s\n", e.what());
        return 1;
    }
    const dev::Raster& screen = dev::machine().screen;
    const pictures::Image image =
        pictures::screen_image(screen, 0, 0, screen.config().width, screen.config().height);
    return pictures::write_png(out.string(), image) ? 0 : 1;
}
