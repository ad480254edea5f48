#pragma once
// Who the plug-in is to a host. The IDs are stored in users' projects: never
// change them.

#include <cstdint>

namespace olvenna {

inline constexpr const char* kEffectName = "Olvenna";
inline constexpr const char* kManufacturer = "Tarnwick Audio";
inline constexpr const char* kManufacturerUrl = "https://tarnwick.example.org";
inline constexpr const char* kManufacturerEmail = "support@tarnwick.example.org";
inline constexpr int kVersion = 0x00010000;  // 1.0.0
inline constexpr uint32_t kUniqueId = 0x7A4F6C76;        // "zOlv"
inline constexpr uint32_t kManufacturerId = 0x00005477;

}  // namespace olvenna
