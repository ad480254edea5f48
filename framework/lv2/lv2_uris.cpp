/*
 * Builds URIs by appending to the base URI, and reduces names to symbols and slugs through one
 * shared routine. Saved sessions refer to these strings, so changing a rule here cuts them off.
 */
#include "framework/lv2/lv2_uris.h"

#include <cctype>

namespace olvenna {

namespace {

// The joiner waits until another kept character arrives, so "Low Cut Freq." gets none at its end.
// The 0x80 test drops letters that a locale might add.
std::string Squeeze(std::string_view name, char joiner) {
  std::string out;
  bool pending = false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) && u < 0x80) {
      if (pending && !out.empty()) out += joiner;
      pending = false;
      out += char(std::tolower(u));
    } else {
      pending = true;
    }
  }
  return out;
}

}  // namespace

std::string Lv2PluginUri(const Lv2ClassDescription& d, const Lv2Variant& v) {
  return std::string(d.mBaseUri) + std::string(v.mUriSuffix);
}

std::string Lv2UiUri(const Lv2ClassDescription& d) { return std::string(d.mBaseUri) + "ui"; }

std::string Lv2StateKeyUri(const Lv2ClassDescription& d, const Lv2Variant& v) {
  return Lv2PluginUri(d, v) + "#state";
}

std::string Lv2PresetUri(const Lv2ClassDescription& d, const Lv2Variant& v, std::string_view presetName) {
  return Lv2PluginUri(d, v) + "/preset/" + Lv2Slug(presetName);
}

const Lv2Variant* FindLv2Variant(const Lv2ClassDescription& d, std::string_view pluginUri) {
  for (const Lv2Variant& v : d.mVariants)
    if (Lv2PluginUri(d, v) == pluginUri) return &v;
  return nullptr;
}

std::string Lv2Symbol(std::string_view name) {
  std::string s = Squeeze(name, '_');
  // LV2 symbols may not start with a digit.
  if (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front()))) s.insert(s.begin(), '_');
  return s;
}

std::string Lv2Slug(std::string_view name) { return Squeeze(name, '-'); }

}  // namespace olvenna
