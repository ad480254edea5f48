#pragma once
// The factory presets in the order the host lists them: the slot number is the
// program number a host sends, so the order is part of the host contract.
// Values are real units in parameter-index order, the same layout as the
// parameter part of the stored state.
//
// Threads (tags: framework/thread_contract.h): [any-thread]; the table is
// built on the first call (the plug-in's construction), which allocates.

#include <array>
#include <span>
#include <string_view>

#include "plugin/param_table.h"

namespace olvenna {

inline constexpr int kFactoryPresetCount = 28;

struct FactoryPreset {
  std::string_view mName;  // shorter than 32 characters
  std::array<double, kParamCount> mValues{};
};

// [any-thread]
std::span<const FactoryPreset> FactoryPresets();
// [any-thread] Throws std::out_of_range outside 0..27.
const FactoryPreset& FactoryPresetAt(int slot);
// [any-thread] Slot of the preset with exactly this name, or -1.
int FindFactoryPreset(std::string_view name);

}  // namespace olvenna
