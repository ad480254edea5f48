#pragma once
// The `olvenna` command line as a whole: parses the arguments (CLI11), runs
// the command they name and returns the process exit code — 0 on success
// and for --help and --version, 1 when a command fails, 2 for a line that
// does not parse.

namespace olvenna::cli {

int RunCommandLine(int argc, const char* const* argv);

}  // namespace olvenna::cli
