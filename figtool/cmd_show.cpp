// figtool show FILE NAME: one figure's header and records as text.
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "drawing.h"
#include "json.h"
#include "report.h"
#include "stored_figures.h"

namespace figtool {

namespace {

struct ShowOptions {
    std::string file, name;
};

int run_show(const ShowOptions& o) {
    const std::string path = figures_file_path(o.file);
    int opened = EXIT_OK;
    figfile::File file = open_figures_file(path, opened);
    // Without a file, the status to return is the one open_figures_file left in opened.
    if (!file) return opened;
    Figure f;
    const int status = read_named_figure(file.get(), path, o.name, f);
    if (status != EXIT_OK) return status;
    // The name goes through json_escaped, so a control byte in it cannot break the
    // one-item-per-line layout. Slots is the count from the header, while elements is the number
    // of records read into f, so the two can differ.
    std::printf("figure %s\nscale %s\norigin %s %s\noffset %lld\nslots %d\nelements %zu\n",
                json_escaped(f.header.name).c_str(), number_text(f.header.scale).c_str(),
                number_text(f.header.origin_x).c_str(), number_text(f.header.origin_y).c_str(),
                static_cast<long long>(f.offset), f.header.count, f.elements.size());
    // A type that has no name is printed as its number, so each element still gives one line of
    // type, x and y.
    for (const FIG_DETAIL& d : f.elements) {
        const char* name = type_name(d.type);
        if (name != nullptr)
            std::printf("%s", name);
        else
            std::printf("%d", d.type);
        std::printf(" %s %s\n", number_text(d.x).c_str(), number_text(d.y).c_str());
    }
    return EXIT_OK;
}

}  // namespace

void define_show(CLI::App& command, Action& action) {
    auto o = std::make_shared<ShowOptions>();
    add_file_operand(command, o->file);
    command.add_option("NAME", o->name, "The figure (letters in any case)")->required();
    command.footer(
        "Prints the header (figure, scale, origin, offset, slots, elements), then one line per "
        "element in use: its type (move, draw, circle, arc-corner1, arc-corner2, arc-start, "
        "arc-end, ellipse-corner1, ellipse-corner2; empty and none for unused slots; the number "
        "for a type the editor does not know), x and y.");
    // Parsing only stores the action; run_show reads the options when it is run later. The shared
    // pointer keeps the strings that CLI11 fills alive until then.
    command.callback([o, &action] { action = [o] { return run_show(*o); }; });
}

}  // namespace figtool
