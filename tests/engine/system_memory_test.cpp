#include "engine/system_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/aligned_vector.h"

using namespace olvenna;

namespace {

struct Block {
  unsigned char* at;
  std::size_t bytes;
  unsigned char mark;
};

bool Holds(const Block& b) {
  return std::all_of(b.at, b.at + b.bytes, [&](unsigned char v) { return v == b.mark; });
}

}  // namespace

// Freed blocks may be kept and their pages moved into later blocks, whole
// or in parts, one block's pages from several freed ones: every block is
// aligned, writable to its last byte, and shares no byte with another live
// block (each keeps the mark written into it while the others are written).
TEST(SystemMemory, BlocksFromFreedPagesAreWholeAndApart) {
  const std::size_t mb = std::size_t(1) << 20;
  const std::vector<std::vector<std::size_t>> rounds = {
      {mb, mb + 100, kPageBlockMinBytes},  // freed blocks of several sizes
      {2 * mb + 4096},                     // one block from several of them
      {2 * mb + 4096, mb},                 // again, from a block of moved pages
      {kPageBlockMinBytes + 1, 3 * mb},    // part of one, then more than is kept
      {20 * mb, 5 * mb}};                  // more than all that is kept
  unsigned char mark = 1;
  for (size_t r = 0; r < rounds.size(); ++r) {
    std::vector<Block> blocks;
    for (std::size_t bytes : rounds[r]) {
      blocks.push_back({static_cast<unsigned char*>(AllocatePages(bytes)), bytes, mark++});
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back().at) % 64, 0u);
    }
    for (const Block& b : blocks) std::memset(b.at, b.mark, b.bytes);
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_TRUE(Holds(blocks[i])) << "round " << r << " block " << i;
    for (const Block& b : blocks) FreePages(b.at, b.bytes);
  }
  ReleaseKeptPages();
}

// The vectors built on these blocks start from their elements' values,
// whatever an earlier block left in the pages.
TEST(SystemMemory, VectorsOnReusedPagesStartFromTheirValues) {
  const size_t n = (size_t(3) << 20) / sizeof(float);
  { AlignedVector<float> dirty(n, 7.0f); }
  AlignedVector<float> zeros(n);
  EXPECT_TRUE(std::all_of(zeros.begin(), zeros.end(), [](float v) { return v == 0.0f; }));
  ReleaseKeptPages();
}
