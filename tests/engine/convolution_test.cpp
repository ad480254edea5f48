#include "engine/convolution.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/alloc_counter.h"
#include "support/convolution_check.h"
#include "support/reference.h"

using namespace olvenna;
using test::ExpectConvolution;

namespace {

using Engine = ConvolutionPartitionedNonuniform<float>;

AlignedVector<float> ToAligned(const std::vector<float>& v) { return AlignedVector<float>(v.begin(), v.end()); }

// The two ways to cut a response: the cheapest plan (what Init chooses) and
// the classic doubling one.
enum class Cut { kCheapest, kDoubling };

std::unique_ptr<Engine> MakeEngine(int32_t B, const AlignedVector<float>& h, int32_t cap, Cut cut) {
  if (cut == Cut::kCheapest) return std::make_unique<Engine>(B, h, cap);
  const int32_t L = int32_t(h.size());
  return std::make_unique<Engine>(ResponseSpectra::Make(h.data(), L, DoublingPlan(B, L, cap)));
}
std::unique_ptr<Engine> Doubling(int32_t B, const AlignedVector<float>& h, int32_t cap) {
  return MakeEngine(B, h, cap, Cut::kDoubling);
}

// Streams `x` through the engine in blocks of B (zero-padded to whole blocks).
std::vector<float> Stream(Engine& e, const std::vector<float>& x) {
  const size_t B = size_t(e.BlockSize());
  std::vector<float> y((x.size() + B - 1) / B * B);
  AlignedVector<float> in(B), out(B);
  for (size_t pos = 0; pos < y.size(); pos += B) {
    for (size_t i = 0; i < B; ++i) in[i] = pos + i < x.size() ? x[pos + i] : 0.0f;
    e.Process(in, out);
    std::copy(out.begin(), out.end(), y.begin() + long(pos));
  }
  return y;
}

int32_t LargestStageBlock(const Engine& e) {
  int32_t g = 0;
  for (int32_t i = 0; i < e.StageCount(); ++i) g = std::max(g, e.Stage(i).blockSize);
  return g;
}

// sqrt(Σh²)·sqrt(largest block's Σx²) for unit-range noise.
double BlockScale(const std::vector<float>& h, const Engine& e) { return test::BlockScale(h, LargestStageBlock(e)); }

struct Case {
  int32_t B, L, cap;
};

}  // namespace

// The output stream is the exact linear convolution, with no delay, for every
// block size, response length and cap, cut either way.
TEST(Convolution, EqualsDirectConvolution) {
  std::vector<Case> cases;
  for (int32_t B : {1, 2, 3, 4, 7, 64, 512})
    for (int32_t L : {1, B, 2 * B, 2 * B + 1, 50, 77, 1000, 96000}) {
      if (L == 96000 && B < 64) continue;
      for (int32_t cap : {-1, 0, 1, 4, 12}) cases.push_back({B, L, cap});
    }
  for (Cut cut : {Cut::kCheapest, Cut::kDoubling})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "B=" << c.B << " L=" << c.L << " cap=" << c.cap << " cut=" << int(cut));
      const auto h = test::Noise(size_t(c.L), uint32_t(c.L * 31 + c.B));
      const auto e = MakeEngine(c.B, ToAligned(h), c.cap, cut);
      // Long enough for the largest stage to finish several of its blocks.
      const size_t len = size_t(c.L) + 4 * size_t(LargestStageBlock(*e)) + 3 * size_t(c.B);
      const auto x = test::Noise(len, uint32_t(c.B * 7 + c.cap + 100));
      const auto y = Stream(*e, x);
      ExpectConvolution(x, h, y, BlockScale(h, *e));
      if (HasFailure()) return;
    }
}

TEST(Convolution, UnitImpulseGivesResponseFromFirstSample) {
  for (Cut cut : {Cut::kCheapest, Cut::kDoubling})
    for (int32_t B : {1, 4, 64})
      for (int32_t cap : {-1, 0, 4}) {
        const auto h = test::Noise(1000, 5);
        const auto e = MakeEngine(B, ToAligned(h), cap, cut);
        std::vector<float> x(1);
        x[0] = 1.0f;
        x.resize(1200, 0.0f);
        const auto y = Stream(*e, x);
        for (size_t n = 0; n < 1000; ++n) ASSERT_NEAR(y[n], h[n], 2e-6f) << "B=" << B << " cap=" << cap << " n=" << n;
        for (size_t n = 1000; n < y.size(); ++n) ASSERT_NEAR(y[n], 0.0f, 2e-6f) << n;
      }
}

namespace {
struct Layout {
  int32_t g, offset, partitions, fft, bins, hostBlocks;
};
void ExpectLayout(const Engine& e, const std::vector<Layout>& want) {
  ASSERT_EQ(e.StageCount(), int32_t(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    const StageLayout s = e.Stage(int32_t(i));
    EXPECT_EQ(s.blockSize, want[i].g) << "stage " << i;
    EXPECT_EQ(s.offset, want[i].offset) << "stage " << i;
    if (want[i].partitions) {
      EXPECT_EQ(s.partitions, want[i].partitions) << "stage " << i;
    }
    if (want[i].fft) {
      EXPECT_EQ(s.fftLength, want[i].fft) << "stage " << i;
    }
    if (want[i].bins) {
      EXPECT_EQ(s.bins, want[i].bins) << "stage " << i;
    }
    if (want[i].hostBlocks) {
      EXPECT_EQ(s.hostBlocksPerBlock, want[i].hostBlocks) << "stage " << i;
    }
  }
}
}  // namespace

// The doubling cut, as the classic layout has it. The rings hold only what
// the stages reach: the input ring the newest block and the history the
// stages read (their delay d, half their position, and the N − g samples
// before a block that its transform takes in), the output ring the block and
// what they add ahead (their offset o, the other half of the position).
TEST(Convolution, StageLayouts) {
  const AlignedVector<float> ir96k(96000, 0.5f);
  {
    const auto e = Doubling(512, ir96k, 4);
    EXPECT_EQ(e->OutputRingLength(), 512 + 8192);
    EXPECT_EQ(e->InputRingLength(), 512 + 8192 + 8192);
    ExpectLayout(*e, {{512, 0, 2, 1024, 513, 1},
                      {512, 512, 2, 1024, 513, 1},
                      {1024, 1024, 2, 2048, 1025, 2},
                      {2048, 2048, 2, 4096, 2049, 4},
                      {4096, 4096, 2, 8192, 4097, 8},
                      {8192, 8192, 10, 16384, 8193, 16}});
    EXPECT_EQ(e->Stage(5).segmentLength, 81920);
  }
  {
    const auto e = Doubling(512, ir96k, 0);
    EXPECT_EQ(e->OutputRingLength(), 512);
    ExpectLayout(*e, {{512, 0, 188, 1024, 513, 1}});
  }
  {
    const auto e = Doubling(4, AlignedVector<float>(50, 1.0f), -1);
    EXPECT_EQ(e->OutputRingLength(), 20);
    EXPECT_EQ(e->InputRingLength(), 36);
    // Transform lengths are the plan's real-time lengths (2B − 1 = 7 becomes 8).
    ExpectLayout(*e, {{4, 0, 2, 8, 5, 1}, {4, 4, 2, 8, 5, 1}, {8, 8, 2, 16, 9, 2}, {16, 16, 2, 32, 17, 4}});
  }
  {
    const auto e = Doubling(2, AlignedVector<float>(77, 1.0f), -1);
    EXPECT_EQ(e->OutputRingLength(), 34);
    ExpectLayout(*e, {{2, 0, 2, 4, 3, 1},
                      {2, 2, 2, 4, 3, 1},
                      {4, 4, 2, 8, 5, 2},
                      {8, 8, 2, 16, 9, 4},
                      {16, 16, 2, 32, 17, 8},
                      {8, 32, 2, 16, 9, 4}});
  }
  for (int32_t L : {1, 100, 128}) {  // L <= 2B: one stage
    const auto e = Doubling(64, AlignedVector<float>(size_t(L), 1.0f), -1);
    EXPECT_EQ(e->OutputRingLength(), 64);
    ExpectLayout(*e, {{64, 0, 2, 128, 65, 1}});
  }
  {
    const auto e = Doubling(1, AlignedVector<float>(40, 1.0f), -1);
    ExpectLayout(*e, {{1, 0, 2, 2, 2, 1},
                      {1, 1, 2, 2, 2, 1},
                      {2, 2, 2, 4, 3, 2},
                      {4, 4, 2, 8, 5, 4},
                      {8, 8, 2, 16, 9, 8},
                      {8, 16, 2, 16, 9, 8}});  // last block halved to fit
  }
}

namespace {
// The stage of the largest block (the capped one, when a cap applies).
StageLayout LargestStage(const Engine& e) {
  StageLayout best = e.Stage(0);
  for (int32_t i = 1; i < e.StageCount(); ++i)
    if (e.Stage(i).blockSize >= best.blockSize) best = e.Stage(i);
  return best;
}
}  // namespace

// In the doubling cut, a cap whose capped stage would need more than
// kDoublingMaxPartitions partitions is doubled until it does not, and no
// further; a cap that needs no more is kept. The 960000-sample case is the
// longest response the plug-in makes (about 20 s at 48 kHz): there cap 0
// alone would need 15000 partitions.
TEST(Convolution, CapRaisedToBoundPartitions) {
  static_assert(kDoublingMaxPartitions == 256, "the table below is worked out for 256");
  struct Row {
    int32_t B, L, cap, g, partitions, stages;
  };
  const std::vector<Row> rows = {
      // B = 64, L = 960000: caps 0 to 5 all land on 4096 (P = 233); from cap
      // 6 on the chosen cap needs at most 233 and is kept.
      {64, 960000, 0, 4096, 233, 8},
      {64, 960000, 1, 4096, 233, 8},
      {64, 960000, 2, 4096, 233, 8},
      {64, 960000, 3, 4096, 233, 8},
      {64, 960000, 4, 4096, 233, 8},
      {64, 960000, 5, 4096, 233, 8},
      {64, 960000, 6, 4096, 233, 8},
      {64, 960000, 7, 8192, 116, 9},
      {64, 960000, 8, 16384, 57, 10},
      {64, 960000, 9, 32768, 28, 11},
      {64, 960000, 10, 65536, 13, 12},
      {64, 960000, 11, 131072, 6, 13},
      {64, 960000, 12, 262144, 2, 14},
      // Exactly at the bound the cap stays; one sample more raises it.
      {64, 256 * 64, 0, 64, 256, 1},
      {64, 256 * 64 + 1, 0, 128, 127, 3},
      // Small blocks: B = 1 and a block that is no power of two.
      {1, 257, 0, 2, 127, 3},
      {1, 100000, 0, 512, 194, 11},
      {3, 96000, 1, 384, 248, 9},
      // The cap is never raised beyond B·2^12, even if the stage then keeps
      // more partitions than the bound.
      {1, 4096 * 400, 0, 4096, 398, 14},
      // No cap: nothing to raise.
      {64, 960000, -1, 262144, 2, 14},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "B=" << r.B << " L=" << r.L << " cap=" << r.cap);
    const PartitionPlan plan = DoublingPlan(r.B, r.L, r.cap);
    PlannedStage big = plan.stages[0];
    for (const PlannedStage& s : plan.stages)
      if (s.blockSize >= big.blockSize) big = s;
    EXPECT_EQ(big.blockSize, r.g);
    EXPECT_EQ(big.partitions, r.partitions);
    EXPECT_EQ(int32_t(plan.stages.size()), r.stages);
    if (r.B == 64 && r.L == 960000) {
      EXPECT_LE(big.partitions, kDoublingMaxPartitions);
    }
  }
}

// Raising the cap changes the cut of the response, not the result: still the
// exact convolution, checked against direct convolution in double.
TEST(Convolution, RaisedCapStaysExact) {
  const std::vector<Case> cases = {{1, 300, 0},  {1, 2000, 2},  {3, 2000, 0},
                                   {4, 5000, 1}, {16, 9000, 0}, {64, 20000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "B=" << c.B << " L=" << c.L << " cap=" << c.cap);
    const auto h = test::Noise(size_t(c.L), uint32_t(c.L * 17 + c.B), 3.0 / c.L);
    const auto e = Doubling(c.B, ToAligned(h), c.cap);
    ASSERT_GT(LargestStage(*e).blockSize, c.B << c.cap) << "the case must raise the cap";
    const size_t len = size_t(c.L) + 4 * size_t(LargestStageBlock(*e)) + 3 * size_t(c.B);
    const auto x = test::Noise(len, uint32_t(c.B * 5 + c.cap + 7));
    const auto y = Stream(*e, x);
    ExpectConvolution(x, h, y, BlockScale(h, *e), y.size());
    if (HasFailure()) return;
  }
}

// After Reset: silence until new input, then exact again, with the stages'
// phases carried on from before the reset.
// Input with silent stretches of every length (the engine skips the work of
// silent blocks) and a stream that falls silent for good (a pair ringing out
// after a swap) give the exact convolution all the same.
TEST(Convolution, SilentStretchesStayExact) {
  for (const Case& c : {Case{1, 300, 4}, Case{16, 5000, 2}, Case{64, 20000, 4}}) {
    SCOPED_TRACE(testing::Message() << "B=" << c.B << " L=" << c.L);
    const auto h = test::Noise(size_t(c.L), uint32_t(c.L + 3));
    Engine e(c.B, ToAligned(h), c.cap);
    const size_t len = size_t(c.L) * 3 + 12 * size_t(LargestStageBlock(e));
    auto x = test::Noise(len, 77);
    // Gaps of 1 sample to several large blocks, then silence from 60 % on.
    size_t pos = 0;
    for (size_t gap = 1; pos + gap < len; gap = gap * 3 + 1) {
      std::fill(x.begin() + long(pos), x.begin() + long(pos + gap), 0.0f);
      pos += 2 * gap + 5;
    }
    std::fill(x.begin() + long(len * 6 / 10), x.end(), 0.0f);
    const auto y = Stream(e, x);
    ExpectConvolution(x, h, y, BlockScale(h, e));
    // Past the response and the largest transform's rounding spill: exact zeros.
    const size_t quiet = len * 6 / 10 + size_t(c.L) + 2 * size_t(LargestStageBlock(e));
    for (size_t n = quiet; n < y.size(); ++n) ASSERT_EQ(y[n], 0.0f) << n;
  }
}

TEST(Convolution, ResetMidStream) {
  for (int32_t cap : {-1, 2}) {
    const int32_t B = 16;
    const auto h = test::Noise(3000, 11);
    Engine e(B, ToAligned(h), cap);
    Stream(e, test::Noise(size_t(B) * 37, 12));  // leaves stages mid-cycle
    e.Reset();
    std::vector<float> x(size_t(B) * 20, 0.0f);
    const auto fresh = test::Noise(6000, 13);
    x.insert(x.end(), fresh.begin(), fresh.end());
    const auto y = Stream(e, x);
    for (size_t n = 0; n < size_t(B) * 20; ++n) ASSERT_EQ(y[n], 0.0f) << n;
    ExpectConvolution(x, h, y, BlockScale(h, e));
  }
}

// Two engines on one set of spectra (a stereo pair) keep a single copy, and
// each convolves its own input exactly, bit for bit as an engine with
// spectra of its own.
TEST(Convolution, PairSharesOneSetOfSpectra) {
  const int32_t B = 64, L = 20000;
  const auto h = test::Noise(size_t(L), 41, 3.0 / L);
  const auto spectra = ResponseSpectra::Make(h.data(), L, CheapestPlan(B, L, 4));
  Engine left(spectra), right(spectra);
  EXPECT_EQ(left.Spectra().get(), right.Spectra().get());
  EXPECT_EQ(spectra.use_count(), 3);
  const auto own = MakeEngine(B, ToAligned(h), 4, Cut::kCheapest);
  const auto xl = test::Noise(size_t(L) + 8 * 4096, 42), xr = test::Noise(xl.size(), 43);
  const auto yl = Stream(left, xl), yr = Stream(right, xr), yo = Stream(*own, xl);
  EXPECT_EQ(yl, yo);
  ExpectConvolution(xl, h, yl, BlockScale(h, left));
  ExpectConvolution(xr, h, yr, BlockScale(h, right));
}

// A pair processed together gives each channel bit for bit what it gets
// processed alone: with both channels sounding (the products read the shared
// spectra once), with one channel silent for stretches (each channel then
// multiplies other partitions) and with engines out of step (processed
// apart).
TEST(Convolution, PairProcessingEqualsEachChannelAlone) {
  for (const Case& c : {Case{64, 20000, 4}, Case{16, 3000, 1}, Case{3, 700, -1}}) {
    SCOPED_TRACE(testing::Message() << "B=" << c.B << " L=" << c.L << " cap=" << c.cap);
    const auto h = test::Noise(size_t(c.L), uint32_t(c.L + 9), 3.0 / c.L);
    const auto spectra = ResponseSpectra::Make(h.data(), c.L, CheapestPlan(c.B, c.L, c.cap));
    Engine pl(spectra), pr(spectra), al(spectra), ar(spectra);
    const size_t B = size_t(c.B), blocks = size_t(3 * c.L) / B + 40;
    auto xl = test::Noise(blocks * B, 50), xr = test::Noise(blocks * B, 51);
    std::fill(xr.begin() + long(blocks * B / 3), xr.begin() + long(blocks * B / 2), 0.0f);  // right falls silent
    std::fill(xl.begin() + long(blocks * B * 3 / 4), xl.end(), 0.0f);                       // then left for good
    AlignedVector<float> yl(B), yr(B), zl(B), zr(B);
    for (size_t b = 0; b < blocks; ++b) {
      Engine::ProcessPair(pl, pr, &xl[b * B], &xr[b * B], yl.data(), yr.data());
      al.Process(&xl[b * B], zl.data());
      ar.Process(&xr[b * B], zr.data());
      ASSERT_TRUE(yl == zl && yr == zr) << "block " << b;
    }
    AlignedVector<float> extra(B);
    pl.Process(xl.data(), extra.data());  // out of step: processed apart from now on
    al.Process(xl.data(), extra.data());
    for (size_t b = 0; b < 20; ++b) {
      Engine::ProcessPair(pl, pr, &xl[b * B], &xr[b * B], yl.data(), yr.data());
      al.Process(&xl[b * B], zl.data());
      ar.Process(&xr[b * B], zr.data());
      ASSERT_TRUE(yl == zl && yr == zr) << "block " << b << " out of step";
    }
  }
}

// Spectra made twice from the same response and blocks are the same; one
// sample or the cut different, they are not.
TEST(Convolution, SpectraOfTheSameResponseAreTheSame) {
  const int32_t L = 5000;
  auto h = ToAligned(test::Noise(size_t(L), 44));
  const auto a = ResponseSpectra::Make(h.data(), L, CheapestPlan(64, L, 4));
  EXPECT_TRUE(a->SameAs(*ResponseSpectra::Make(h.data(), L, CheapestPlan(64, L, 4))));
  EXPECT_FALSE(a->SameAs(*ResponseSpectra::Make(h.data(), L, DoublingPlan(64, L, 4))));
  EXPECT_FALSE(a->SameAs(*ResponseSpectra::Make(h.data(), L, CheapestPlan(32, L, 4))));
  h[4321] += 1e-3f;
  EXPECT_FALSE(a->SameAs(*ResponseSpectra::Make(h.data(), L, CheapestPlan(64, L, 4))));
}

// Partitions where the response is silent cost nothing and change nothing:
// a response with long silent stretches convolves exactly.
TEST(Convolution, SilentPartitionsOfTheResponseStayExact) {
  for (Cut cut : {Cut::kCheapest, Cut::kDoubling}) {
    auto h = test::Noise(30000, 45);
    std::fill(h.begin() + 3000, h.begin() + 25000, 0.0f);
    std::fill(h.begin(), h.begin() + 300, 0.0f);
    const auto e = MakeEngine(32, ToAligned(h), 4, cut);
    const auto x = test::Noise(h.size() + 8 * size_t(LargestStageBlock(*e)), 46);
    ExpectConvolution(x, h, Stream(*e, x), BlockScale(h, *e));
  }
}

TEST(Convolution, ProcessDoesNotAllocate) {
  if (!test::AllocationCountingAvailable()) GTEST_SKIP() << "sanitizer build";
  Engine e(64, ToAligned(test::Noise(20000, 1)), 4);
  AlignedVector<float> in(64, 0.25f), out(64);
  test::AllocationScope scope;
  for (int i = 0; i < 2000; ++i) e.Process(in, out);
  e.Reset();
  for (int i = 0; i < 100; ++i) e.Process(in, out);
  EXPECT_EQ(scope.Count(), 0u);
}

// Block sizes whose transforms would have odd lengths among them (11 → 21,
// 18 → 35, 61 → 121 points): every one must process without the heap.
TEST(Convolution, ProcessDoesNotAllocateForAnyBlockSize) {
  if (!test::AllocationCountingAvailable()) GTEST_SKIP() << "sanitizer build";
  const Case cases[] = {{1, 3000, 4},  {3, 3000, 4},  {11, 5000, 4},   {14, 5000, 2},   {18, 5000, 6},
                        {23, 9000, 4}, {61, 9000, 4}, {100, 20000, 3}, {127, 20000, 4}, {2000, 50000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "B=" << c.B << " L=" << c.L << " cap=" << c.cap);
    Engine e(c.B, ToAligned(test::Noise(size_t(c.L), unsigned(c.B))), c.cap);
    AlignedVector<float> in(size_t(c.B), 0.25f), out(size_t(c.B));
    test::AllocationScope scope;
    for (int i = 0; i < 3 * c.L / c.B + 8; ++i) e.Process(in, out);
    EXPECT_EQ(scope.Count(), 0u);
  }
}

TEST(Convolution, InPlaceProcessing) {
  const auto h = test::Noise(500, 21);
  Engine a(32, ToAligned(h), -1), b(32, ToAligned(h), -1);
  AlignedVector<float> buf(32), out(32);
  const auto x = test::Noise(32 * 50, 22);
  for (size_t pos = 0; pos < x.size(); pos += 32) {
    std::copy(x.begin() + long(pos), x.begin() + long(pos) + 32, buf.begin());
    AlignedVector<float> in = buf;
    a.Process(buf.data(), buf.data());
    b.Process(in, out);
    ASSERT_EQ(std::vector<float>(buf.begin(), buf.end()), std::vector<float>(out.begin(), out.end()));
  }
}
