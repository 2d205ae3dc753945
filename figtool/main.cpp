// figtool, the figures editor's command-line companion.
#include "command_line.h"
#include "standard_output.h"

// Every command's output is checked once it is all written.
int main(int argc, char** argv) {
    figtool::CheckedOutput output;
    return output.close(figtool::run_command_line(argc, argv));
}
