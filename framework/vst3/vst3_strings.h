#pragma once
// Text between the framework (UTF-8 std::string) and the VST3 interfaces
// (fixed-size UTF-16 arrays and zero-terminated 8-bit arrays). Pure
// functions (tags: framework/thread_contract.h).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pluginterfaces/base/ftypes.h"

namespace olvenna {

// [any-thread] Writes `text` (UTF-8) into `dst` of `capacity` UTF-16 units, zero
// terminated; cut at a character boundary when it does not fit. Invalid
// UTF-8 becomes U+FFFD.
void CopyToUtf16(std::string_view text, Steinberg::char16* dst, std::size_t capacity);

// [any-thread] Writes `text` into `dst` of `capacity` bytes, zero terminated and zero
// padded; cut when it does not fit.
void CopyToChar8(std::string_view text, Steinberg::char8* dst, std::size_t capacity);

// [any-thread, allocates] A zero-terminated UTF-16 string of at most `capacity` units as UTF-8;
// nullopt for a null pointer.
std::optional<std::string> Utf16ToUtf8(const Steinberg::char16* text, std::size_t capacity);

}  // namespace olvenna
