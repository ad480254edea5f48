// olvenna: command line for the reverb's engine and synthesis.

#include "tools/command_line.h"

int main(int argc, char** argv) { return olvenna::cli::RunCommandLine(argc, argv); }
