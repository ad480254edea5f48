#pragma once
// The --preset NAME|INDEX and --set NAME=VALUE|INDEX=VALUE options shared by
// the commands that take parameters. Values start at the defaults; the
// preset is applied first, then every --set in order, whatever the order on
// the line. A preset given more than once must be the same preset.

#include <string>
#include <vector>

#include "plugin/ir_inputs.h"

namespace CLI {
class App;
}

namespace olvenna::cli {

class ParamOptions {
 public:
  // Declares --preset and --set on `command`.
  void AddTo(CLI::App& command);
  // The resulting values; false with `error` set if a preset or value is bad.
  bool Resolve(ParamValues& values, std::string& error) const;
  // The checked pieces: the preset (−1 for none) and the (index, value) pairs.
  bool Parse(int& preset, std::vector<std::pair<int, double>>& sets, std::string& error) const;

 private:
  std::vector<std::string> mPresets, mSets;
};

}  // namespace olvenna::cli
