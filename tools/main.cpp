// olvenna: command line for the reverb's engine and synthesis.

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "tools/commands.h"
#include "tools/output_file.h"

namespace olvenna::cli {

namespace {

struct Command {
  const char* name;
  int (*run)(const Args&);
  const char* usage;
};

const Command kCommands[] = {
    {"convolve", RunConvolve, "convolve IR.wav IN.wav OUT.wav [--block N] [--max-fft-pow K]"},
    {"ir", RunIr,
     "ir [--preset NAME|INDEX] [--set INDEX=VALUE]... [--rate HZ] [--block N] [--stage raw|decayed|generator|final] "
     "[--format wav|f32] --out FILE.wav|FILE.f32|-"},
    {"render", RunRender,
     "render IN.wav OUT.wav [--preset NAME|INDEX] [--set INDEX=VALUE]... [--state FILE] [--block N] "
     "[--tail SECONDS]"},
    {"snapshot", RunSnapshot,
     "snapshot [--preset NAME|INDEX] [--set INDEX=VALUE]... [--state FILE] [--rate HZ] [--hover X,Y] "
     "--out FILE.png"},
    {"state", RunState, "state [--preset NAME|INDEX] [--set INDEX=VALUE]... --out FILE"},
    {"presets", RunPresets, "presets   (lists the factory presets)"},
    {"params", RunParams, "params    (lists the parameters)"},
    {"demo-signals", RunDemoSignals, "demo-signals OUTDIR   (writes demo-dry.wav and demo-ir.wav)"},
};

void PrintUsage(FILE* to) {
  std::fprintf(to, "usage: olvenna COMMAND ...\n");
  for (const Command& c : kCommands) std::fprintf(to, "  olvenna %s\n", c.usage);
}

}  // namespace
}  // namespace olvenna::cli

int main(int argc, char** argv) {
  using namespace olvenna::cli;
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    // When a result goes to our standard output, messages must not mix into it.
    for (int i = 2; i < argc; ++i)
      if (NamesStandardOutput(argv[i])) ReportToStandardError();
    try {
      return c.run(Args(argv + 2, argv + argc));
    } catch (const std::bad_alloc&) {
      return Fail("out of memory");
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
  }
  Fail(std::string("unknown command '") + argv[1] + "'");
  PrintUsage(stderr);
  return 2;
}
