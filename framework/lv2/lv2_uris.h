#pragma once
// The URIs of a bundle's plug-ins, presets, state and UI, made from the
// class description (lv2_class_description.h says how), and the port
// symbols made from parameter names. Pure functions (tags:
// framework/thread_contract.h): [any-thread, allocates].

#include <string>
#include <string_view>

#include "framework/lv2/lv2_class_description.h"

namespace olvenna {

std::string Lv2PluginUri(const Lv2ClassDescription& d, const Lv2Variant& v);
std::string Lv2UiUri(const Lv2ClassDescription& d);
std::string Lv2StateKeyUri(const Lv2ClassDescription& d, const Lv2Variant& v);
std::string Lv2PresetUri(const Lv2ClassDescription& d, const Lv2Variant& v, std::string_view presetName);
// The variant whose plug-in URI this is; null for any other.
const Lv2Variant* FindLv2Variant(const Lv2ClassDescription& d, std::string_view pluginUri);

// A name as an LV2 symbol: lower case letters and digits, every run of
// other characters one '_', none at either end; '_' first when the name
// starts with a digit ("Refl. 0" → "refl_0", "Low Cut Freq." →
// "low_cut_freq").
std::string Lv2Symbol(std::string_view name);
// A name as a URI path segment: the same with '-' ("Hall-large" →
// "hall-large").
std::string Lv2Slug(std::string_view name);

}  // namespace olvenna
