/*
 * Checks the byte layout of doubles and 32-bit integers against fixed tables, then appends a mix
 * of both to one vector and reads them back at odd offsets.
 */
#include "framework/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace olvenna {
namespace {

// Expected bytes are the IEEE-754 / two's-complement encodings written out by
// hand, least significant byte first.
TEST(ByteOrder, DoublesAndInt32AreLittleEndian) {
  // -2.5 is -1.25 × 2^1: the sign and biased exponent 1024 give 0xC00, the fraction 0.25 gives
  // 0x4, hence 0xC0, 0x04 at the end.
  const struct {
    double value;
    std::array<std::uint8_t, 8> bytes;
  } doubles[] = {
      {1.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
      {-2.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0}},
      {120.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5E, 0x40}},
  };
  for (const auto& c : doubles) {
    std::array<std::uint8_t, 8> out{};
    WriteLeDouble(out.data(), c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
    // Reads the table's bytes, not `out`, so matching mistakes in writer and reader cannot cancel
    // out.
    EXPECT_EQ(ReadLeDouble(c.bytes.data()), c.value);
  }
  const struct {
    std::int32_t value;
    std::array<std::uint8_t, 4> bytes;
  } ints[] = {
      {1, {0x01, 0x00, 0x00, 0x00}},
      {-2, {0xFE, 0xFF, 0xFF, 0xFF}},
      {0x12345678, {0x78, 0x56, 0x34, 0x12}},
  };
  for (const auto& c : ints) {
    std::array<std::uint8_t, 4> out{};
    WriteLeInt32(out.data(), c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
    EXPECT_EQ(ReadLeInt32(c.bytes.data()), c.value);
  }
}

TEST(ByteOrder, AppendAndReadAtUnalignedOffsets) {
  std::vector<std::uint8_t> buf{0xAA};  // one byte so that every value is misaligned
  AppendLeDouble(buf, 3.25);
  AppendLeInt32(buf, -7);
  AppendLeDouble(buf, -0.0);
  ASSERT_EQ(buf.size(), 1u + 8 + 4 + 8);
  EXPECT_EQ(buf[0], 0xAA);
  EXPECT_EQ(ReadLeDouble(buf.data() + 1), 3.25);
  EXPECT_EQ(ReadLeInt32(buf.data() + 9), -7);
  // -0.0 == 0.0 holds, so an equality check would miss a lost sign bit.
  EXPECT_TRUE(std::signbit(ReadLeDouble(buf.data() + 13)));
}

}  // namespace
}  // namespace olvenna
