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
int RunSnapshot(const Args& args);
int RunState(const Args& args);

// Prints "olvenna: <message>" on stderr and returns the failure exit code.
int Fail(const std::string& message);

// Progress and result lines ("wrote …"): on standard output, unless the
// command's data goes there, then on standard error.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sends Report's lines to standard error from now on.
void ReportToStandardError();

}  // namespace olvenna::cli
