// figtool's whole run for a command line: the exit status.
#pragma once

namespace figtool {

int run_command_line(int argc, char** argv);

}  // namespace figtool
