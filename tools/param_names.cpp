/*
 * Turns the text typed for a parameter or a preset into its index, or into an error sentence that
 * helps to correct it. Both lookups list the names in table order, so a position in the list is
 * the index returned, and FitNames compares them ignoring case and outer blanks. A single fit
 * succeeds; otherwise `index` stays untouched and the same Fit shapes the error.
 */
#include "tools/param_names.h"

#include <vector>

#include "plugin/factory_presets.h"
#include "plugin/param_table.h"
#include "tools/closest_name.h"
#include "tools/parse_number.h"

namespace olvenna::cli {
namespace {

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  // For blank text `first` is npos, and substr would throw.
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// What `wanted` stands for among `names`: the names equal to it ignoring
// case, or else (when `exact` is none) the names it starts.
struct Fit {
  std::vector<int> exact, starting;
  // A full name beats longer ones it begins: if 'Time' and 'Time Delay' both exist, "time" finds
  // just 'Time'.
  const std::vector<int>& Found() const { return exact.empty() ? starting : exact; }
};

Fit FitNames(const std::string& wanted, const std::vector<std::string>& names) {
  Fit fit;
  const std::string w = Lower(Trim(wanted));
  // An empty string starts every name, so blank text must stop here with no fit.
  if (w.empty()) return fit;
  for (int i = 0; i < int(names.size()); ++i) {
    const std::string n = Lower(names[size_t(i)]);
    if (n == w) fit.exact.push_back(i);
    // Exact matches land here too, so `starting` is empty only when nothing fits.
    if (n.compare(0, w.size(), w) == 0) fit.starting.push_back(i);
  }
  return fit;
}

// "'Time Delay' (0), 'Time Stretch' (1)"
std::string Listed(const std::vector<int>& indices, const std::vector<std::string>& names) {
  std::string list;
  for (int i : indices) list += (list.empty() ? "'" : ", '") + names[size_t(i)] + "' (" + std::to_string(i) + ")";
  return list;
}

std::vector<std::string> ParamNames() {
  std::vector<std::string> names;
  for (const ParamSpec& p : AllParams()) names.push_back(p.mName);
  return names;
}

std::vector<std::string> PresetNames() {
  std::vector<std::string> names;
  for (const FactoryPreset& p : FactoryPresets()) names.emplace_back(p.mName);
  return names;
}

}  // namespace

bool FindParam(const std::string& name, int& index, std::string& error) {
  const std::vector<std::string> names = ParamNames();
  const Fit fit = FitNames(name, names);
  if (fit.Found().size() == 1) {
    index = fit.Found()[0];
    return true;
  }
  // Tested before `starting`, which also holds these names: typing more letters cannot tell them
  // apart.
  if (fit.exact.size() > 1) {
    std::string list;
    for (int i : fit.exact) list += (list.empty() ? "" : ", ") + std::to_string(i);
    error = "'" + name + "' is the name of parameters " + list + " alike; give the index";
  } else if (!fit.starting.empty()) {
    error = "'" + name + "' could be any of " + Listed(fit.starting, names) + "; give more of the name, or the index";
  } else {
    error = "no parameter is named '" + name + "'" + DidYouMean(ClosestNames(Trim(name), names)) +
            "; 'olvenna params' lists them";
  }
  return false;
}

bool FindPreset(const std::string& text, int& index, std::string& error) {
  long number = 0;
  // Numbers come first: one out of range is an error and is not tried as a name.
  if (ParseInt(text, number)) {
    // Checked while still a long, since the cast to int could turn a huge number into a valid
    // index.
    if (number >= 0 && number < kFactoryPresetCount) {
      index = int(number);
      return true;
    }
    error = "preset index " + text + " does not exist; use 0 to " + std::to_string(kFactoryPresetCount - 1) +
            " ('olvenna presets' lists them)";
    return false;
  }
  if (Trim(text).empty()) {
    error = "--preset needs a preset's name or index; 'olvenna presets' lists them";
    return false;
  }
  const std::vector<std::string> names = PresetNames();
  const Fit fit = FitNames(text, names);
  if (fit.Found().size() == 1) {
    index = fit.Found()[0];
    return true;
  }
  if (!fit.starting.empty())
    error = "'" + text + "' could be any of the presets " + Listed(fit.starting, names) +
            "; give more of the name, or the index";
  else
    error = "no preset is named '" + text + "'" + DidYouMean(ClosestNames(Trim(text), names)) +
            "; 'olvenna presets' lists them";
  return false;
}

}  // namespace olvenna::cli
