#pragma once
// The factory presets in the order the host lists them: the slot number is the
// program number a host sends, so the order is part of the host contract.
// Values are real units in parameter-index order, the same layout as the
// parameter part of the stored state.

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

std::span<const FactoryPreset> FactoryPresets();
const FactoryPreset& FactoryPresetAt(int slot);  // throws std::out_of_range outside 0..27
// Slot of the preset with exactly this name, or -1.
int FindFactoryPreset(std::string_view name);

}  // namespace olvenna
