#pragma once
// The text of a VST3 bundle's Contents/Resources/moduleinfo.json, read from
// a loaded module's factory the way a host reads it: hosts that find the
// file list the module's classes (and show their snapshots) without loading
// the module.

#include <string>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"

namespace olvenna {

// A picture of a class's editor in the bundle's Resources/Snapshots.
struct ModuleSnapshot {
  std::string mClassId;  // as ClassIdText writes it
  double mScale = 1.0;   // the content scale it was drawn at
  std::string mPath;     // relative to Resources, e.g. "Snapshots/<CID>_snapshot.png"
};

// [main-thread] A class ID as the bundle conventions write it: its 16 bytes
// in memory order, upper-case hexadecimal.
std::string ClassIdText(const Steinberg::TUID id);

// [main-thread, allocates] The moduleinfo.json of the module `moduleName`
// (its bundle's name without ".vst3") from `factory`: the factory's
// information, every class with the richest information the factory offers
// (Unicode, then the second version, then the first), and for each class
// the snapshots of `snapshots` that carry its ID, smallest scale first. The
// module's version is its first class's.
std::string ModuleInfoJson(Steinberg::IPluginFactory& factory, const std::string& moduleName,
                           std::vector<ModuleSnapshot> snapshots);

}  // namespace olvenna
