#pragma once
// Subcommands of the `olvenna` command line. Each takes the arguments after
// its own name and returns the process exit code.

#include <string>
#include <vector>

namespace olvenna::cli {

using Args = std::vector<std::string>;

int RunConvolve(const Args& args);
int RunDemoSignals(const Args& args);
int RunIr(const Args& args);
int RunPresets(const Args& args);
int RunParams(const Args& args);
int RunRender(const Args& args);
int RunState(const Args& args);

// Prints "olvenna: <message>" on stderr and returns the failure exit code.
int Fail(const std::string& message);

}  // namespace olvenna::cli
