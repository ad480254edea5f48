// Who the plug-in is to an LV2 host: the plug-ins of the bundle, their URIs
// and how to build one. The one file where the reverb and the LV2 format
// meet, as olvenna_vst3_entry.cpp is for VST3.

#include <memory>
#include <string>

#include "editor/olvenna_plug_editor.h"
#include "framework/lv2/lv2_class_description.h"
#include "plugin/olvenna.h"
#include "plugin/param_table.h"
#include "plugin/plugin_identity.h"

namespace olvenna {
namespace {

// Hosts store these URIs in their projects and presets: never change them.
const std::string& BaseUri() {
  static const std::string uri = std::string(kManufacturerUrl) + "/lv2/olvenna/";
  return uri;
}

// Stereo to stereo, and mono to mono as the VST3 module's 1-1 layout.
constexpr Lv2Variant kVariants[] = {
    {.mUriSuffix = "stereo", .mName = "Olvenna", .mChannels = 2},
    {.mUriSuffix = "mono", .mName = "Olvenna Mono", .mChannels = 1},
};

std::unique_ptr<IPlugBase> CreateOlvenna() { return std::make_unique<Olvenna>(); }

}  // namespace

const Lv2ClassDescription& Lv2PluginClass() {
  static const std::string homepage = std::string(kManufacturerUrl) + "/";
  static const Lv2ClassDescription description{
      .mBaseUri = BaseUri(),
      .mVariants = kVariants,
      .mBinary = "Olvenna.so",
      .mTurtleStem = "olvenna",
      .mPluginClass = "ReverbPlugin",
      .mMaintainer = kManufacturer,
      .mHomepage = homepage,
      .mEmail = kManufacturerEmail,
      .mLicense = "https://spdx.org/licenses/GPL-3.0-or-later",
      .mMinorVersion = kVersionMinor,
      .mMicroVersion = kVersionPatch,
      .mCreate = &CreateOlvenna,
      .mCreateEditor = [](IPlugBase& controls, IPlugBase& sound) { return CreateOlvennaEditor(controls, sound); },
      .mMenuEntries = &ParamMenuEntries,
  };
  return description;
}

}  // namespace olvenna
