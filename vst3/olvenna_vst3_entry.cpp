// Who the plug-in is to a VST3 host: the class the module's factory offers,
// and how to build one.

#include <memory>

#include "editor/olvenna_plug_editor.h"
#include "framework/vst3/vst3_class_description.h"
#include "plugin/olvenna.h"
#include "plugin/plugin_identity.h"

namespace olvenna {
namespace {

// Hosts store this ID in their projects: never change it.
constexpr Vst3ClassId kOlvennaClassId = Vst3ClassIdFromWords(0xF2AEE70D, 0x00DE4F4E, kManufacturerId, kUniqueId);

std::unique_ptr<IPlugBase> CreateOlvenna() { return std::make_unique<Olvenna>(); }

}  // namespace

const Vst3ClassDescription& Vst3PluginClass() {
  static const Vst3ClassDescription description{
      .mClassId = kOlvennaClassId,
      .mName = kEffectName,
      .mCategory = "Audio Module Class",
      .mSubCategories = "Fx|Reverb",  // hosts' browsers file it with the reverbs
      .mClassFlags = 2,               // simple I/O mode supported
      .mCardinality = 0x7FFFFFFF,
      .mClassVendor = "",
      .mVersion = kVersionString,
      .mSdkVersion = "VST 3.6.6",
      .mVendor = kManufacturer,
      .mUrl = kManufacturerUrl,
      .mEmail = kManufacturerEmail,
      .mFactoryFlags = 16,  // Unicode strings
      .mCreate = &CreateOlvenna,
      .mCreateEditor = &CreateOlvennaEditor,
  };
  return description;
}

}  // namespace olvenna
