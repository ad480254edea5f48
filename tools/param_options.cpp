/*
 * Turns the raw --preset and --set strings into checked parameter values. AddTo binds the two
 * string lists to the command, so Parse and Resolve have something to read only once CLI11 has
 * parsed the line into the same object. Parse does the checking and stops at the first bad entry;
 * Resolve lays its pairs over the preset's or the default values.
 */
#include "tools/param_options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>

#include "plugin/factory_presets.h"
#include "tools/param_names.h"
#include "tools/parse_number.h"

namespace olvenna::cli {

namespace {

// A value `spec` can take: within its range, and a whole number for an
// integer or a switch (the plug-in would truncate 7.9 to 7).
bool CheckValue(int index, const ParamSpec& spec, const std::string& text, double value, std::string& error) {
  char range[96];
  std::snprintf(range, sizeof range, "%g to %g", spec.mMin, spec.mMax);
  if (spec.mKind != ParamKind::kDouble) {
    // Both ends are included; 7 equals its own floor and passes, 7.9 has floor 7 and is refused.
    if (value >= spec.mMin && value <= spec.mMax && value == std::floor(value)) return true;
    char step[32];
    std::snprintf(step, sizeof step, "%g", spec.mStep);
    error = "parameter " + std::to_string(index) + " (" + spec.mName + ") takes a whole number from " + range +
            " in steps of " + step + (spec.mKind == ParamKind::kBool ? " (0 off, 1 on)" : "") + ", got '" + text +
            "'";
    return false;
  }
  if (value >= spec.mMin && value <= spec.mMax) return true;
  error = "value " + text + " is outside the range of parameter " + std::to_string(index) + " (" + spec.mName +
          "): " + range;
  return false;
}

}  // namespace

// CLI11 keeps references to mPresets and mSets, so this object must stay in place until the
// command line has been parsed.
void ParamOptions::AddTo(CLI::App& command) {
  command
      .add_option("--preset", mPresets,
                  "Factory preset by its name (any case, or the start of one name) or its index ('olvenna presets' "
                  "lists them)")
      ->type_name("NAME|INDEX")
      ->expected(1)  // no "..." in the help: it is not a list
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // One value per --set, so that file names after it stay file names.
  command
      .add_option("--set", mSets,
                  "A parameter's value in the units 'olvenna params' lists, the parameter by its name (any case, or "
                  "the start of one name: --set \"high decay=60\") or its index (--set 9=60); repeatable")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// On failure `preset` and `sets` may hold the entries read before the bad one, so use them only
// after true.
bool ParamOptions::Parse(int& preset, std::vector<std::pair<int, double>>& sets, std::string& error) const {
  preset = -1;
  sets.clear();
  for (const std::string& p : mPresets) {
    int index = -1;
    if (!FindPreset(p, index, error)) return false;
    // Compares indices, not text, so a name and its index may stand together. Earlier entries all
    // gave the same preset, so mPresets[0] can speak for them in the message.
    if (preset >= 0 && index != preset) {
      error = "--preset is given twice, as '" + mPresets[0] + "' and '" + p + "'; give one preset";
      return false;
    }
    preset = index;
  }
  for (const std::string& s : mSets) {
    // Splits at the first '=': "9=60" gives key "9" and text "60". An empty value passes here and
    // is refused by ParseDouble.
    const size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "--set takes NAME=VALUE or INDEX=VALUE, got '" + s + "'";
      return false;
    }
    const std::string key = s.substr(0, eq);
    long number = 0;
    int index = 0;
    // A key that is wholly a number is taken as an index, so "-1" gets the range error and is not
    // looked up as a name.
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
    if (!CheckValue(index, spec, text, value, error)) return false;
    // Repeated parameters are kept in order; in Resolve "9=60" then "9=40" leaves 40.
    sets.emplace_back(index, value);
  }
  return true;
}

bool ParamOptions::Resolve(ParamValues& values, std::string& error) const {
  int preset = -1;
  std::vector<std::pair<int, double>> sets;
  // Parsing into locals first leaves `values` untouched on failure.
  if (!Parse(preset, sets, error)) return false;
  values = preset >= 0 ? FactoryPresetAt(preset).mValues : DefaultParamValues();
  for (auto [index, value] : sets) values[size_t(index)] = value;
  return true;
}

}  // namespace olvenna::cli
