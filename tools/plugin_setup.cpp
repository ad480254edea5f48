/*
 * Applies a state file, then a preset, then single values to a plug-in, so the later steps have
 * the last word. The option texts are parsed before anything else, and a bad one returns with the
 * plug-in unchanged.
 */
#include "tools/plugin_setup.h"

#include <vector>

#include "tools/audio_file.h"

namespace olvenna::cli {

bool ConfigurePlugin(Olvenna& plug, const std::string& stateFile, const ParamOptions& params, std::string& error) {
  int preset = -1;
  std::vector<std::pair<int, double>> sets;
  if (!params.Parse(preset, sets, error)) return false;
  if (!stateFile.empty()) {
    std::vector<unsigned char> bytes;
    if (!ReadBytes(stateFile, bytes, plug.StateSize(), error)) return false;
    // The exact size is required before the bytes reach the plug-in, so a shorter or longer file
    // restores nothing.
    if (bytes.size() != plug.StateSize()) {
      error = "'" + stateFile + "' is not an Olvenna state: it has " +
              (bytes.size() > plug.StateSize() ? "more than " + std::to_string(plug.StateSize())
                                               : std::to_string(bytes.size())) +
              " bytes, a state has " + std::to_string(plug.StateSize()) + " ('olvenna state' writes one)";
      return false;
    }
    plug.UnserializeState(bytes.data(), bytes.size());
  }
  if (preset >= 0) plug.RestorePreset(preset);
  for (auto [index, value] : sets) plug.SetParameterValue(index, value);
  return true;
}

}  // namespace olvenna::cli
