/*
 * Searches the host's null-terminated feature array by URI text, and reads numeric options through
 * the host's URID map. Number gets both the map and the options from Data, so it finds nothing if
 * either is missing.
 */
#include "framework/lv2/lv2_features.h"

#include <cstdint>
#include <cstring>

#include <lv2/atom/atom.h>

namespace olvenna {

void* Lv2Features::Data(const char* uri) const {
  if (!mFeatures) return nullptr;
  for (const LV2_Feature* const* f = mFeatures; *f; ++f)
    if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
  return nullptr;
}

// Also true for a feature listed with null data, which Data cannot tell from an absent one.
bool Lv2Features::Has(const char* uri) const {
  if (!mFeatures) return false;
  for (const LV2_Feature* const* f = mFeatures; *f; ++f)
    if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0) return true;
  return false;
}

std::optional<double> Lv2Features::Number(const char* key) const {
  const LV2_URID_Map* map = Map();
  const auto* options = static_cast<const LV2_Options_Option*>(Data(LV2_OPTIONS__options));
  if (!map || !map->map || !options) return std::nullopt;
  const LV2_URID wanted = map->map(map->handle, key);
  const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
  const LV2_URID atomLong = map->map(map->handle, LV2_ATOM__Long);
  const LV2_URID atomFloat = map->map(map->handle, LV2_ATOM__Float);
  const LV2_URID atomDouble = map->map(map->handle, LV2_ATOM__Double);
  // A zero key together with a null value ends the array.
  for (const LV2_Options_Option* o = options; o->key != 0 || o->value; ++o) {
    // Options set for another context, such as a port, are passed over even when the key matches.
    if (o->key != wanted || o->context != LV2_OPTIONS_INSTANCE || !o->value) continue;
    // Copied out: the host's value need not be aligned.
    if (o->type == atomInt && o->size == sizeof(std::int32_t)) {
      std::int32_t v;
      std::memcpy(&v, o->value, sizeof v);
      return double(v);
    }
    if (o->type == atomLong && o->size == sizeof(std::int64_t)) {
      std::int64_t v;
      std::memcpy(&v, o->value, sizeof v);
      return double(v);
    }
    if (o->type == atomFloat && o->size == sizeof(float)) {
      float v;
      std::memcpy(&v, o->value, sizeof v);
      return double(v);
    }
    if (o->type == atomDouble && o->size == sizeof(double)) {
      double v;
      std::memcpy(&v, o->value, sizeof v);
      return v;
    }
  }
  // A matching key whose type or size fits none of the four cases ends here too, unless a later
  // entry fits.
  return std::nullopt;
}

}  // namespace olvenna
