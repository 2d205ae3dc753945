// The figures of a figures file as figtool reads them, through figfile:
// opening the file, one figure by name, every live figure in file order.
// Problems are reported (with the file and offset) and given back as the
// exit status they call for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "change.h"
#include "figfile.h"
#include "figure.h"

namespace figtool {

// Opens the file for reading once no change cut short is left in it; on
// failure reports it and gives status (EXIT_PROBLEMS when another program
// kept the file's change lock for all of the wait, else EXIT_TROUBLE).
figfile::File open_figures_file(const std::string& path, int& status);

// The first live figure of that name, letters A to Z taken without case.
// EXIT_OK, EXIT_PROBLEMS when there is none, EXIT_TROUBLE when the file
// cannot be read that far.
int read_named_figure(FILE* file, const std::string& path, const std::string& name, Figure& out);

// Reports why a search of the chain stopped before its end.
void report_search_stop(const std::string& path, const figfile::Search& stop);

// Enters the change gate of the file, opened for access:
// EXIT_OK inside it, else reported: EXIT_PROBLEMS when another program held
// the file's lock for all of the wait, EXIT_TROUBLE when the file cannot be
// changed.
int enter_change(figfile::Change& change, figfile::Access access = figfile::Access::ReadWrite);

// Every live figure in file order. EXIT_OK, or EXIT_TROUBLE when the chain
// breaks (the figures before the break are in out).
int read_live_figures(FILE* file, const std::string& path, std::vector<Figure>& out);

// Calls visit with each live figure in file order, one Figure reused for all
// (so that a walk over many figures allocates nothing per figure). EXIT_OK,
// or EXIT_TROUBLE when the chain breaks (after the figures before it).
int visit_live_figures(FILE* file, const std::string& path,
                       const std::function<void(const Figure&)>& visit);

// Syncs the stream's data to the disk and closes it; reports failure.
bool close_written(figfile::File file, const std::string& path);

}  // namespace figtool
