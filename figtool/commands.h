// The commands of figtool, one file each. A command's define function adds
// its operands and options to its CLI11 subcommand and, when the command is
// chosen, sets the action that main runs; the action's result is the exit
// status.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace figtool {

using Action = std::function<int()>;
using Define = void (*)(CLI::App& command, Action& action);

void define_list(CLI::App& command, Action& action);
void define_show(CLI::App& command, Action& action);
void define_export(CLI::App& command, Action& action);
void define_check(CLI::App& command, Action& action);
void define_compact(CLI::App& command, Action& action);
void define_remove(CLI::App& command, Action& action);
void define_rename(CLI::App& command, Action& action);

// The FILE operand every command takes.
void add_file_operand(CLI::App& command, std::string& file);

// The figures file a FILE operand names, as the editor finds it: ".fig"
// added to a name without an extension, then each part of the path looked
// up with the letters' case ignored where no entry has it exactly. A name
// without an extension that finds nothing so, but exists as a file of its
// own, is that file. When nothing is found, the path tried (for the error
// that opening it gives). Throws Stopped (reported) when several entries
// match a part without case and none is the name as typed or upper-cased.
std::string figures_file_path(const std::string& given);

// A command that has reported why it cannot go on ends with this status.
struct Stopped {
    int status;
};

}  // namespace figtool
