#include "tools/param_options.h"

#include "plugin/factory_presets.h"
#include "tools/arg_parse.h"

namespace olvenna::cli {

int ParsePresetName(const std::string& text) {
  long index = 0;
  if (ParseInt(text, index)) return index >= 0 && index < kFactoryPresetCount ? int(index) : -1;
  return FindFactoryPreset(text);
}

bool ParamOptions::Take(const std::vector<std::string>& args, size_t& i, bool& taken, std::string& error) {
  taken = false;
  const std::string& a = args[i];
  if (a != "--preset" && a != "--set") return true;
  taken = true;
  if (i + 1 >= args.size()) {
    error = a + " needs a value";
    return false;
  }
  (a == "--preset" ? mPreset : mSets.emplace_back()) = args[++i];
  return true;
}

bool ParamOptions::Parse(int& preset, std::vector<std::pair<int, double>>& sets, std::string& error) const {
  preset = -1;
  sets.clear();
  if (!mPreset.empty()) {
    preset = ParsePresetName(mPreset);
    if (preset < 0) {
      error = "unknown preset '" + mPreset + "'; 'olvenna presets' lists them";
      return false;
    }
  }
  for (const std::string& s : mSets) {
    const size_t eq = s.find('=');
    long index = 0;
    double value = 0;
    if (eq == std::string::npos || !ParseInt(s.substr(0, eq), index)) {
      error = "--set takes INDEX=VALUE, got '" + s + "'";
      return false;
    }
    if (index < 0 || index >= kParamCount) {
      error = "parameter index " + std::to_string(index) + " does not exist; use 0 to 45 ('olvenna params')";
      return false;
    }
    const ParamSpec& spec = ParamInfo(int(index));
    const std::string text = s.substr(eq + 1);
    if (!ParseDouble(text, value)) {
      error = "'" + text + "' is not a number (parameter " + std::to_string(index) + ", " + spec.mName + ")";
      return false;
    }
    if (value < spec.mMin || value > spec.mMax) {
      char range[96];
      std::snprintf(range, sizeof range, "%g to %g", spec.mMin, spec.mMax);
      error = "value " + text + " is outside the range of parameter " + std::to_string(index) + " (" + spec.mName +
              "): " + range;
      return false;
    }
    sets.emplace_back(int(index), value);
  }
  return true;
}

bool ParamOptions::Resolve(ParamValues& values, std::string& error) const {
  int preset = -1;
  std::vector<std::pair<int, double>> sets;
  if (!Parse(preset, sets, error)) return false;
  values = preset >= 0 ? FactoryPresetAt(preset).mValues : DefaultParamValues();
  for (auto [index, value] : sets) values[size_t(index)] = value;
  return true;
}

}  // namespace olvenna::cli
