// The commands of figtool, one file each. A command's define function adds
// its operands and options to its CLI11 subcommand and, when the command is
// chosen, sets the action that main runs; the action's result is the exit
// status.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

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

}  // namespace figtool
