// olvenna state: writes the state chunk the plug-in stores in a host's
// project for a preset and values.

#include <CLI/CLI.hpp>

#include <memory>

#include "plugin/olvenna.h"
#include "tools/commands.h"
#include "tools/output_file.h"
#include "tools/param_options.h"
#include "tools/plugin_setup.h"

namespace olvenna::cli {
namespace {

struct StateOptions {
  ParamOptions params;
  std::string out;
};

int Run(const StateOptions& o) {
  std::string error;
  Olvenna plug;
  if (!ConfigurePlugin(plug, "", o.params, error)) return Fail(error);
  std::vector<uint8_t> state;
  plug.SerializeState(state);
  if (!WriteBytes(o.out, state.data(), state.size(), error)) return Fail(error);
  Report("wrote %s: %zu bytes\n", o.out.c_str(), state.size());
  return 0;
}

}  // namespace

Command AddState(CLI::App& app) {
  auto o = std::make_shared<StateOptions>();
  CLI::App* c = app.add_subcommand("state", "Write the state a host stores in its projects");
  o->params.AddTo(*c);
  c->add_option("--out", o->out, "Output file; '-' for standard output")->required()->type_name("FILE");
  return {c, [o] { return Run(*o); }};
}

}  // namespace olvenna::cli
