#pragma once
// What the host offers with its feature list: a feature's data by URI, and
// the numbers among its options. Hosts give any subset or none at all
// (lv2apply gives none), so each lookup may find nothing.
//
// Threads (tags: framework/thread_contract.h): [any-thread]; nothing here
// allocates.

#include <optional>

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

namespace olvenna {

class Lv2Features {
 public:
  explicit Lv2Features(const LV2_Feature* const* features) : mFeatures(features) {}

  // The data of the feature with this URI; null when the host gave none
  // (or gave it without data).
  void* Data(const char* uri) const;
  bool Has(const char* uri) const;
  const LV2_URID_Map* Map() const { return static_cast<const LV2_URID_Map*>(Data(LV2_URID__map)); }

  // An option of the instance as a number: atom:Int, atom:Long, atom:Float
  // or atom:Double values; nothing without a map, without options, or when
  // the host set no such option.
  std::optional<double> Number(const char* key) const;

 private:
  const LV2_Feature* const* mFeatures;
};

}  // namespace olvenna
