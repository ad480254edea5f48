#pragma once
// What a plug-in tells the LV2 binding about itself: its URIs, the plug-ins
// its bundle offers (one per channel count, all from one binary), who made
// it, and how to build the plug-in object and its editor. Free of LV2
// types, so the plug-in's glue compiles without the LV2 headers.
//
// URIs, all under mBaseUri (which ends in '/'): each variant's plug-in is
// base + variant suffix ("…/stereo"), its presets base + suffix +
// "/preset/" + the preset's name in lower case with dashes, its state key
// the plug-in's URI + "#state"; the one UI is base + "ui".

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/iplug_base.h"
#include "graphics/ieditor.h"

namespace olvenna {

// One plug-in of the bundle: `mChannels` audio inputs and as many outputs.
// The count must be one of the plug-in object's channel configurations.
struct Lv2Variant {
  std::string_view mUriSuffix;  // "stereo"
  std::string_view mName;       // doap:name, shown by hosts
  int mChannels = 2;
};

struct Lv2ClassDescription {
  std::string_view mBaseUri;
  std::span<const Lv2Variant> mVariants;
  // The module's file name inside the bundle, and the stem of the Turtle
  // files beside it (stem.ttl, stem_ui.ttl).
  std::string_view mBinary;
  std::string_view mTurtleStem;
  // The class of lv2:Plugin hosts file it under ("ReverbPlugin").
  std::string_view mPluginClass = "Plugin";
  std::string_view mMaintainer;
  std::string_view mHomepage;
  std::string_view mEmail;
  std::string_view mLicense;  // a URI
  int mMinorVersion = 0;
  int mMicroVersion = 0;
  // [main-thread, allocates] One plug-in object, as the VST3 module builds
  // it; may throw.
  std::unique_ptr<IPlugBase> (*mCreate)() = nullptr;
  // [main-thread, allocates] The editor of `controls` (a plug-in object of
  // mCreate's, owned by the UI) whose response display shows what `sound`
  // computes: the instance the host runs when the host lets the UI reach it,
  // else `controls` itself. Null: no UI.
  std::unique_ptr<IEditor> (*mCreateEditor)(IPlugBase& controls, IPlugBase& sound) = nullptr;
  // [any-thread, allocates] The texts of a parameter that is a menu, entry
  // i standing for the value minimum + i; empty for other parameters.
  std::vector<std::string> (*mMenuEntries)(int paramIndex) = nullptr;
};

// [any-thread] Defined once by the plug-in, in its LV2 glue.
const Lv2ClassDescription& Lv2PluginClass();

}  // namespace olvenna
