// figtool remove FILE NAME: the figure's record is marked superseded, so its
// space is free for the editor's next figures.
#include <memory>
#include <string>

#include "commands.h"
#include "report.h"
#include "stored_figures.h"

namespace figtool {

namespace {

struct RemoveOptions {
    std::string file, name;
};

// The figure is looked up through the same open file that will be changed, so the offset passed to
// supersede is the one just read there. Each failing step returns its status before the mark is
// made.
int run_remove(const RemoveOptions& o) {
    const std::string path = figures_file_path(o.file);
    figfile::Change change(path);
    if (const int entered = enter_change(change); entered != EXIT_OK) return entered;
    Figure figure;
    const int status = read_named_figure(change.file(), path, o.name, figure);
    if (status != EXIT_OK) return status;
    if (!figfile::supersede(change.file(), path, figure.offset)) {
        report_at(path, figure.offset, "write error");
        return EXIT_TROUBLE;
    }
    // A file that fails to close turns the result into EXIT_TROUBLE, even though the mark was
    // written without an error.
    return close_written(change.take_file(), path) ? EXIT_OK : EXIT_TROUBLE;
}

}  // namespace

void define_remove(CLI::App& command, Action& action) {
    auto o = std::make_shared<RemoveOptions>();
    add_file_operand(command, o->file);
    command.add_option("NAME", o->name, "The figure (letters in any case)")->required();
    command.footer(
        "The first live figure of that name is superseded; figtool compact reclaims "
        "its space.");
    // The lambdas hold o by value, which keeps the options alive after this function returns;
    // action is held by reference.
    command.callback([o, &action] { action = [o] { return run_remove(*o); }; });
}

}  // namespace figtool
