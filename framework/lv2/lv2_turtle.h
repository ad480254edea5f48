#pragma once
// The bundle's Turtle, written from the plug-in object itself (its
// parameters, presets and channel configurations) and the class
// description, at build time: manifest.ttl, the plug-ins' description
// (stem.ttl), their factory presets (presets.ttl) and the UI's description
// (stem_ui.ttl). The ports are those of Lv2PortMap, the one map the running
// plug-in uses too.
//
// Threads (tags: framework/thread_contract.h): [main-thread, allocates].

#include <filesystem>
#include <string>

#include "framework/iplug_base.h"
#include "framework/lv2/lv2_class_description.h"

namespace olvenna {

struct Lv2Turtle {
  std::string mManifest;
  std::string mPlugins;
  std::string mPresets;
  std::string mUi;  // empty when the plug-in has no UI
};

// `plug` is a fresh plug-in object of the description's; recalling each
// preset to read its values leaves it at the last one. Throws
// std::invalid_argument when the ports cannot be described (two symbols
// alike, a variant's channel count the plug-in does not take).
Lv2Turtle MakeLv2Turtle(const Lv2ClassDescription& d, IPlugBase& plug);

// Writes the files into `bundle` (which must exist). Throws
// std::runtime_error when a file cannot be written.
void WriteLv2Turtle(const Lv2ClassDescription& d, const Lv2Turtle& turtle, const std::filesystem::path& bundle);

// A number as a Turtle decimal literal that reads back as the same double
// ("-0.72", "10.0").
std::string TurtleNumber(double value);

}  // namespace olvenna
