// olvenna presets / params: the factory presets and the parameter table.

#include <CLI/CLI.hpp>

#include <cstdio>

#include "plugin/factory_presets.h"
#include "plugin/param_table.h"
#include "tools/commands.h"

namespace olvenna::cli {

// Prints the plug-in's built-in tables to standard output, one row per entry. Each command's
// callback counts rows from 0, so the index is the entry's position in its list. Preset names and
// parameter labels are printed with an explicit length, which needs no terminating zero.
Command AddPresets(CLI::App& app) {
  CLI::App* c = app.add_subcommand("presets", "List the factory presets: index and name");
  return {c, [] {
            int i = 0;
            for (const FactoryPreset& p : FactoryPresets())
              std::printf("%2d  %.*s\n", i++, int(p.mName.size()), p.mName.data());
            return 0;
          }};
}

Command AddParams(CLI::App& app) {
  CLI::App* c = app.add_subcommand("params", "List the parameters: index, name, range, default");
  return {c, [] {
            // The header and the rows below use the same column widths, so a change to one needs
            // the same change to the other.
            std::printf("%-5s %-26s %-8s %-8s %-8s %-6s %s\n", "index", "name", "min", "max", "default", "step",
                        "label");
            int i = 0;
            for (const ParamSpec& p : AllParams())
              std::printf("%-5d %-26s %-8g %-8g %-8g %-6g %.*s\n", i++, p.mName.c_str(), p.mMin, p.mMax, p.mDefault,
                          p.mStep, int(p.mLabel.size()), p.mLabel.data());
            return 0;
          }};
}

}  // namespace olvenna::cli
