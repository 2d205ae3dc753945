// figtool rename FILE OLD NEW: the figure's name rewritten in its header.
#include <cstring>
#include <memory>
#include <string>

#include "ascii_case.h"
#include "commands.h"
#include "report.h"
#include "stored_figures.h"

namespace figtool {

namespace {

// Renames a figure by writing its header back at the same offset, so the record neither moves nor
// changes size. run_rename checks the new name before it touches the file, then locks, and
// find_both looks for the old and the new name in one walk. A missing old name or a taken new one
// gives EXIT_PROBLEMS; a bad argument or a failed read or write gives EXIT_TROUBLE.
struct RenameOptions {
    std::string file, old_name, new_name;
};

// Offsets of the records, -1 while not found. The header is a full copy, so that the fields other
// than the name go back unchanged.
struct Found {
    int64_t figure = -1, duplicate = -1;
    FIG_HEADER header{};
};

// The first live figure named old, and another live figure named new (both
// without case); EXIT_TROUBLE (reported) when the chain cannot be walked.
int find_both(FILE* file, const std::string& path, const RenameOptions& o, Found& found) {
    figfile::Chain chain(file);
    if (!chain.start()) {
        report(path, "cannot read the file");
        return EXIT_TROUBLE;
    }
    for (;;) {
        const figfile::Chain::Step step = chain.next();
        // The walk ends only here or at damage, even when both names are found: a damaged record
        // further on still stops the rename before anything is written.
        if (step == figfile::Chain::Step::End) return EXIT_OK;
        const FIG_HEADER& h = chain.header();
        if (step != figfile::Chain::Step::Record) {
            report_at(path, chain.offset(), "damaged record (figtool check tells more)");
            return EXIT_TROUBLE;
        }
        // A superseded record does not hold its name, so that name can be given again.
        if (h.deleted != 0) continue;
        const auto named = [&h](const std::string& name) {
            return figfile::same_name(h.name, name.c_str(), figfile::Case::Ignored);
        };
        // The order of the two tests matters when OLD and NEW differ only in case. Renaming box to
        // Box with one live BOX fills figure alone, so the figure is not its own duplicate; a
        // second live BOX falls to the other branch and is refused.
        if (found.figure < 0 && named(o.old_name)) {
            found.figure = chain.offset();
            found.header = h;
        } else if (found.duplicate < 0 && named(o.new_name)) {
            found.duplicate = chain.offset();
        }
    }
}

int run_rename(RenameOptions o) {
    // Names typed in the editor are stored upper-cased (letters a to z); so
    // are the names given here.
    o.new_name = ascii::upper_cased(o.new_name);
    // One byte of the field is kept for the NUL, hence a length equal to FIG_NAME_SIZE is already
    // too long.
    if (o.new_name.empty() || o.new_name.size() >= FIG_NAME_SIZE) {
        report_usage("rename: NEW must have 1 to " + std::to_string(FIG_NAME_SIZE - 1) +
                     " characters");
        return EXIT_TROUBLE;
    }
    if (printable(o.new_name) != o.new_name) {
        report_usage("rename: NEW must not hold control characters");
        return EXIT_TROUBLE;
    }
    const std::string path = figures_file_path(o.file);
    figfile::File file = open_figures_file(path, true);
    if (!file) return EXIT_TROUBLE;
    const figfile::ChangeLock lock(file.get());
    Found found;
    const int status = find_both(file.get(), path, o, found);
    if (status != EXIT_OK) return status;
    // EXIT_OK from find_both says that the walk reached the end, not that it found the name.
    if (found.figure < 0) {
        report(path, "no figure named " + printable(o.old_name));
        return EXIT_PROBLEMS;
    }
    if (found.duplicate >= 0) {
        report_at(path, found.duplicate,
                  "a live figure named " + printable(o.new_name) +
                      " is there already (names match without case)");
        return EXIT_PROBLEMS;
    }
    // The whole field is rewritten: no remains of the old name behind the NUL.
    std::memset(found.header.name, 0, sizeof found.header.name);
    std::memcpy(found.header.name, o.new_name.data(), o.new_name.size());
    if (!figfile::write_header(file.get(), path, found.figure, found.header)) {
        report_at(path, found.figure, "write error");
        return EXIT_TROUBLE;
    }
    return close_written(std::move(file), path) ? EXIT_OK : EXIT_TROUBLE;
}

}  // namespace

void define_rename(CLI::App& command, Action& action) {
    auto o = std::make_shared<RenameOptions>();
    add_file_operand(command, o->file);
    command.add_option("OLD", o->old_name, "The figure (letters in any case)")->required();
    command.add_option("NEW", o->new_name, "Its new name, 1 to 16 characters")->required();
    command.footer(
        "The new name is stored upper-cased, as the editor stores the names typed there. "
        "Refused when another live figure has the new name, letters in any case (the editor's "
        "load would never find the second).");
    command.callback([o, &action] { action = [o] { return run_rename(*o); }; });
}

}  // namespace figtool
