#pragma once
// Subcommands of the `olvenna` command line. Each Add* function declares its
// subcommand on the program's parser (name, help, options bound to settings
// of its own) and returns it with the function that runs it once the line
// is parsed, which returns the process exit code.

#include <functional>
#include <string>

namespace CLI {
class App;
}

namespace olvenna::cli {

struct Command {
  CLI::App* app;
  std::function<int()> run;
};

Command AddRender(CLI::App& app);
Command AddIr(CLI::App& app);
Command AddState(CLI::App& app);
Command AddSnapshot(CLI::App& app);
Command AddConvolve(CLI::App& app);
Command AddPresets(CLI::App& app);
Command AddParams(CLI::App& app);
Command AddDemoSignals(CLI::App& app);

// Prints "olvenna: <message>" on stderr and returns the failure exit code.
int Fail(const std::string& message);
// Prints "olvenna: warning: <message>" on stderr; the command goes on.
void Warn(const std::string& message);

// Progress and result lines ("wrote …"): on standard output, unless the
// command's data goes there, then on standard error.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sends Report's lines to standard error from now on.
void ReportToStandardError();

}  // namespace olvenna::cli
