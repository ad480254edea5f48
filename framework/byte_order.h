#pragma once
// Little-endian encoding of the values in stored state and preset chunks. The
// stored bytes must be the same on every machine a project travels to, so the
// host's byte order is never written as it stands.
//
// Threads (tags: framework/thread_contract.h): every function is
// [any-thread]; the Append* ones allocate.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace olvenna {

namespace byte_order_detail {

template <typename U>
constexpr U ReverseBytes(U x) {
  U out = 0;
  for (std::size_t i = 0; i < sizeof(U); ++i) {
    out = static_cast<U>((out << 8) | (x & 0xFF));
    x = static_cast<U>(x >> 8);
  }
  return out;
}

template <typename U>
constexpr U ToLittle(U x) {
  if constexpr (std::endian::native == std::endian::little) {
    return x;
  } else {
    return ReverseBytes(x);
  }
}

}  // namespace byte_order_detail

// [any-thread] dst must have room for 8 bytes; no alignment needed.
inline void WriteLeDouble(std::uint8_t* dst, double value) {
  const auto bits = byte_order_detail::ToLittle(std::bit_cast<std::uint64_t>(value));
  std::memcpy(dst, &bits, sizeof bits);
}

// [any-thread]
inline double ReadLeDouble(const std::uint8_t* src) {
  std::uint64_t bits;
  std::memcpy(&bits, src, sizeof bits);
  return std::bit_cast<double>(byte_order_detail::ToLittle(bits));
}

// [any-thread] dst must have room for 4 bytes.
inline void WriteLeInt32(std::uint8_t* dst, std::int32_t value) {
  const auto bits = byte_order_detail::ToLittle(static_cast<std::uint32_t>(value));
  std::memcpy(dst, &bits, sizeof bits);
}

// [any-thread]
inline std::int32_t ReadLeInt32(const std::uint8_t* src) {
  std::uint32_t bits;
  std::memcpy(&bits, src, sizeof bits);
  return static_cast<std::int32_t>(byte_order_detail::ToLittle(bits));
}

// [any-thread, allocates]
inline void AppendLeDouble(std::vector<std::uint8_t>& out, double value) {
  const std::size_t at = out.size();
  out.resize(at + 8);
  WriteLeDouble(out.data() + at, value);
}

// [any-thread, allocates]
inline void AppendLeInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  WriteLeInt32(out.data() + at, value);
}

}  // namespace olvenna
