/*
 * Turns the texts of --preset and --set into checked values. CLI11 fills the members while it
 * parses the line, so Parse and Resolve are to be called only after that. Parse checks and
 * converts the texts without applying them; Resolve builds a full set of values from the result.
 */
#include "tools/param_options.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "plugin/factory_presets.h"
#include "tools/param_names.h"
#include "tools/parse_number.h"

namespace olvenna::cli {

int ParsePresetName(const std::string& text) {
  long index = 0;
  // Text that reads as a whole number is taken as an index only: '-3' gives -1 and is not looked
  // up as a name.
  if (ParseInt(text, index)) return index >= 0 && index < kFactoryPresetCount ? int(index) : -1;
  return FindFactoryPreset(text);
}

void ParamOptions::AddTo(CLI::App& command) {
  command.add_option("--preset", mPreset, "Factory preset by name or index ('olvenna presets' lists them)")
      ->type_name("NAME|INDEX");
  // One value per --set, so that file names after it stay file names.
  command
      .add_option("--set", mSets,
                  "A parameter's value in the units 'olvenna params' lists, the parameter by its name (any case, or "
                  "the start of one name: --set \"high decay=60\") or its index (--set 9=60); repeatable")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

bool ParamOptions::Parse(int& preset, std::vector<std::pair<int, double>>& sets, std::string& error) const {
  // Both results are reset first, so nothing is left from an earlier call. After a failure, sets
  // may still hold the pairs that came before the bad one.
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
    // Splits at the first '='. An empty value, as in '9=', passes this test and is refused by
    // ParseDouble further down.
    const size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "--set takes NAME=VALUE or INDEX=VALUE, got '" + s + "'";
      return false;
    }
    const std::string key = s.substr(0, eq);
    long number = 0;
    int index = 0;
    if (ParseInt(key, number)) {
      if (number < 0 || number >= kParamCount) {
        error = "parameter index " + key + " does not exist; use 0 to " + std::to_string(kParamCount - 1) +
                " ('olvenna params')";
        return false;
      }
      index = int(number);
    } else if (!FindParam(key, index, error)) {
      return false;
    }
    const ParamSpec& spec = ParamInfo(index);
    const std::string text = s.substr(eq + 1);
    double value = 0;
    if (!ParseDouble(text, value)) {
      error = "'" + text + "' is not a number (parameter " + std::to_string(index) + ", " + spec.mName + ")";
      return false;
    }
    // Both limits are allowed. ParseDouble has already refused nan, which would pass these two
    // comparisons.
    if (value < spec.mMin || value > spec.mMax) {
      char range[96];
      std::snprintf(range, sizeof range, "%g to %g", spec.mMin, spec.mMax);
      error = "value " + text + " is outside the range of parameter " + std::to_string(index) + " (" + spec.mName +
              "): " + range;
      return false;
    }
    sets.emplace_back(index, value);
  }
  return true;
}

bool ParamOptions::Resolve(ParamValues& values, std::string& error) const {
  int preset = -1;
  std::vector<std::pair<int, double>> sets;
  // The caller's values are written only once every option has been checked, so a failure leaves
  // them as they were.
  if (!Parse(preset, sets, error)) return false;
  values = preset >= 0 ? FactoryPresetAt(preset).mValues : DefaultParamValues();
  // Pairs are applied in order, so '9=60' followed by '9=40' leaves 40.
  for (auto [index, value] : sets) values[size_t(index)] = value;
  return true;
}

}  // namespace olvenna::cli
