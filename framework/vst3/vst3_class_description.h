#pragma once
// What a plug-in tells the VST3 module about its one class: who it is, what
// the factory reports, and how to build an instance. Free of VST3 types, so
// the plug-in's glue compiles without the VST3 headers.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "framework/iplug_base.h"
#include "graphics/ieditor.h"

namespace olvenna {

using Vst3ClassId = std::array<std::uint8_t, 16>;

struct Vst3ClassDescription {
  Vst3ClassId mClassId{};
  std::string_view mName;  // class name, shown to the user
  std::string_view mCategory = "Audio Module Class";
  std::string_view mSubCategories = "Fx";
  std::uint32_t mClassFlags = 0;
  std::int32_t mCardinality = 0x7FFFFFFF;  // any number of instances
  std::string_view mClassVendor;           // empty: the factory's vendor applies
  std::string_view mVersion;               // e.g. "1.0.0"
  std::string_view mSdkVersion;
  // The factory's own information.
  std::string_view mVendor;
  std::string_view mUrl;
  std::string_view mEmail;
  std::int32_t mFactoryFlags = 16;  // all strings are Unicode
  // [main-thread, blocks, allocates] Builds one plug-in object; may throw
  // (std::bad_alloc and the like).
  std::unique_ptr<IPlugBase> (*mCreate)() = nullptr;
  // [main-thread, allocates] Builds the editor of a plug-in object made by
  // mCreate, right after it;
  // null (or a null result): the plug-in has no editor of its own.
  std::unique_ptr<IEditor> (*mCreateEditor)(IPlugBase& plug) = nullptr;
};

// [any-thread] A class ID from four 32-bit words, laid out like a Windows GUID so that the
// bytes match what Windows hosts store for the same words: word 1
// little-endian, word 2 as its upper half then its lower half, each
// little-endian, words 3 and 4 big-endian.
constexpr Vst3ClassId Vst3ClassIdFromWords(std::uint32_t w1, std::uint32_t w2, std::uint32_t w3, std::uint32_t w4) {
  auto byte = [](std::uint32_t w, int shift) { return static_cast<std::uint8_t>((w >> shift) & 0xFF); };
  return {byte(w1, 0),  byte(w1, 8),  byte(w1, 16), byte(w1, 24),  //
          byte(w2, 16), byte(w2, 24), byte(w2, 0),  byte(w2, 8),   //
          byte(w3, 24), byte(w3, 16), byte(w3, 8),  byte(w3, 0),   //
          byte(w4, 24), byte(w4, 16), byte(w4, 8),  byte(w4, 0)};
}

// [any-thread] Defined once by the plug-in, in its VST3 glue; the module's
// entry points hand it to the factory.
const Vst3ClassDescription& Vst3PluginClass();

}  // namespace olvenna
