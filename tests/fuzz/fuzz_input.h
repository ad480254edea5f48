#pragma once
// Reads a fuzz input as a stream of small decisions. Past the end every
// read yields zero, so any byte string is a complete input.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace olvenna::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}

  bool Empty() const { return mPos >= mSize; }
  std::size_t Remaining() const { return mPos < mSize ? mSize - mPos : 0; }

  std::uint8_t U8() { return mPos < mSize ? mData[mPos++] : 0; }
  std::uint16_t U16() { return std::uint16_t(U8() | (U8() << 8)); }
  std::uint32_t U32() { return std::uint32_t(U16()) | (std::uint32_t(U16()) << 16); }
  std::uint64_t U64() { return std::uint64_t(U32()) | (std::uint64_t(U32()) << 32); }
  std::int32_t I32() { return std::bit_cast<std::int32_t>(U32()); }
  // Any double, NaNs, infinities and denormals included.
  double RawDouble() { return std::bit_cast<double>(U64()); }
  bool Bit() { return (U8() & 1) != 0; }

  // An element of a table, chosen by one byte.
  template <typename T, std::size_t N>
  T Pick(const T (&table)[N]) {
    return table[U8() % N];
  }

  // The rest of the input.
  std::span<const std::uint8_t> Rest() {
    const std::span<const std::uint8_t> rest(mData + mPos, Remaining());
    mPos = mSize;
    return rest;
  }
  // Up to n bytes.
  std::span<const std::uint8_t> Take(std::size_t n) {
    if (n > Remaining()) n = Remaining();
    const std::span<const std::uint8_t> bytes(mData + mPos, n);
    mPos += n;
    return bytes;
  }

 private:
  const std::uint8_t* mData;
  std::size_t mSize;
  std::size_t mPos = 0;
};

}  // namespace olvenna::fuzz
