// figtool, the figures editor's command-line companion.
#include "command_line.h"

int main(int argc, char** argv) { return figtool::run_command_line(argc, argv); }
