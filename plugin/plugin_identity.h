#pragma once
// Who the plug-in is to a host. The IDs are stored in users' projects: never
// change them.

#include <cstdint>

#include "olvenna_version.h"

namespace olvenna {

inline constexpr const char* kEffectName = "Olvenna";
inline constexpr const char* kManufacturer = "Tarnwick Audio";
inline constexpr const char* kManufacturerUrl = "https://tarnwick.example.org";
inline constexpr const char* kManufacturerEmail = "support@tarnwick.example.org";
// 0xMMMMmmbb: major, minor, bug fix (1.0.0 is 0x00010000).
inline constexpr int kVersion = (kVersionMajor << 16) | (kVersionMinor << 8) | kVersionPatch;
static_assert(kVersionMinor < 256 && kVersionPatch < 256, "minor and bug-fix numbers have 8 bits each");
inline constexpr uint32_t kUniqueId = 0x7A4F6C76;  // "zOlv"
inline constexpr uint32_t kManufacturerId = 0x00005477;

}  // namespace olvenna
