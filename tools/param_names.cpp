/*
 * Resolves a typed parameter name to its index by comparing lower-cased text with the whole
 * parameter table. One pass collects full matches and prefix matches; the full ones decide if
 * there are any, otherwise the prefixes do, and exactly one candidate must remain.
 */
#include "tools/param_names.h"

#include <vector>

#include "plugin/param_table.h"
#include "tools/closest_name.h"

namespace olvenna::cli {
namespace {

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string Listed(const std::vector<int>& indices) {
  std::string list;
  for (int i : indices) {
    if (!list.empty()) list += ", ";
    list += "'" + ParamInfo(i).mName + "' (" + std::to_string(i) + ")";
  }
  return list;
}

}  // namespace

bool FindParam(const std::string& name, int& index, std::string& error) {
  const std::string wanted = Lower(Trim(name));
  std::vector<int> exact, starting;
  std::vector<std::string> names;
  for (int i = 0; i < kParamCount; ++i) {
    const std::string n = Lower(ParamInfo(i).mName);
    names.push_back(ParamInfo(i).mName);
    // An empty name is a prefix of every name, so it is kept out of both lists and ends in the
    // last error below.
    if (wanted.empty()) continue;
    if (n == wanted) exact.push_back(i);
    if (n.compare(0, wanted.size(), wanted) == 0) starting.push_back(i);
  }
  // A full match is also in the prefix list. With the names 'Decay' and 'Decay Low', typing
  // 'decay' would be ambiguous if the lists were not kept apart.
  const std::vector<int>& found = exact.empty() ? starting : exact;
  if (found.size() == 1) {
    index = found[0];
    return true;
  }
  if (exact.size() > 1) {
    std::string list;
    for (int i : exact) list += (list.empty() ? "" : ", ") + std::to_string(i);
    error = "'" + name + "' is the name of parameters " + list + " alike; give the index";
    return false;
  }
  if (found.size() > 1) {
    error = "'" + name + "' could be any of " + Listed(found) + "; give more of the name, or the index";
    return false;
  }
  const std::string hint = ClosestName(Trim(name), names);
  error = "no parameter is named '" + name + "'" + (hint.empty() ? "" : " (did you mean '" + hint + "'?)") +
          "; 'olvenna params' lists them";
  return false;
}

}  // namespace olvenna::cli
