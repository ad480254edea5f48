#include "engine/convolution_zero_latency.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "support/alloc_counter.h"
#include "support/convolution_check.h"
#include "support/reference.h"

using namespace olvenna;

namespace {

using Conv = ConvolutionZeroLatency<float>;
using Layout = ZeroLatencyResponse::Layout;

// How a host cuts the stream into calls: the frame count of call i.
using Calls = std::function<int32_t(size_t call)>;

Calls Fixed(int32_t n) {
  return [n](size_t) { return n; };
}
Calls Random(int32_t most, uint32_t seed) {
  auto rng = std::make_shared<std::mt19937>(seed);
  return [rng, most](size_t) { return std::uniform_int_distribution<int32_t>(1, most)(*rng); };
}
// Whole blocks, runs of them long enough for the near engine to be passed
// over, broken by a block split in two (an automation point) or by a few
// single frames: the near engine is rebuilt again and again.
Calls Splits(int32_t block) {
  return [block](size_t call) {
    const size_t i = call % 19;
    if (i == 7) return int32_t(block / 3 + 1);
    if (i == 8) return int32_t(block - block / 3 - 1);
    if (i >= 14 && i < 17) return int32_t(1);
    if (i == 17) return int32_t(block - 3);
    return block;
  };
}

// Streams x through the convolver in calls cut by `calls` (the last one
// shortened to fit).
std::vector<float> Stream(Conv& c, const std::vector<float>& x, const Calls& calls) {
  std::vector<float> y(x.size());
  for (size_t pos = 0, call = 0; pos < x.size(); ++call) {
    const size_t n = std::min<size_t>(size_t(calls(call)), x.size() - pos);
    c.Process(x.data() + pos, y.data() + pos, int32_t(n));
    pos += n;
  }
  return y;
}

int32_t LargestBlock(const ZeroLatencyResponse& r) {
  int32_t g = r.Cut().headLength;
  for (const auto& s : {r.Near(), r.Tail()})
    if (s)
      for (const PlannedStage& p : s->Plan().stages) g = std::max(g, p.blockSize);
  return g;
}

// Against direct convolution, the FFT blocks' rounding bounded by the
// largest block of any part of the layout.
void ExpectConvolution(const std::vector<float>& x, const std::vector<float>& h, const std::vector<float>& y,
                       const ZeroLatencyResponse& r) {
  test::ExpectConvolution(x, h, y, test::BlockScale(h, LargestBlock(r)));
}

struct Case {
  int32_t hostBlock, length;
  const char* calls;  // "fixed N", "random", "splits", "single"
  int32_t fixed = 0;
};

Calls MakeCalls(const Case& c, const Layout& cut) {
  const std::string kind = c.calls;
  if (kind == "fixed") return Fixed(c.fixed);
  if (kind == "random") return Random(c.hostBlock, uint32_t(c.length));
  if (kind == "splits") return Splits(cut.tailBlock);
  return Fixed(1);
}

}  // namespace

// Output sample n holds the response to every input up to and including n,
// whatever the calls: fixed sizes from one frame to more than the largest
// block, sizes that vary from call to call, whole blocks broken by splits;
// for hosts of small, odd and large blocks, and responses shorter than a
// block. Checked against direct convolution in double.
TEST(ConvolutionZeroLatency, EqualsDirectConvolutionForAnyCalls) {
  const std::vector<Case> cases = {
      {1, 3000, "single"},       {64, 5000, "fixed", 64}, {64, 5000, "random"},         {64, 5000, "fixed", 37},
      {200, 9000, "fixed", 200}, {200, 9000, "random"},   {512, 20000, "fixed", 512},   {512, 20000, "random"},
      {512, 20000, "splits"},    {512, 20000, "single"},  {512, 20000, "fixed", 1024},  {512, 20000, "fixed", 700},
      {1000, 30000, "splits"},   {1000, 30000, "random"}, {4096, 50000, "fixed", 4096}, {4096, 50000, "random"},
      {4096, 50000, "splits"},   {512, 300, "splits"},    {512, 300, "random"},         {512, 100, "random"},
      {512, 1, "fixed", 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "host block " << c.hostBlock << ", L " << c.length << ", calls " << c.calls
                                    << " " << c.fixed);
    const auto h = test::Noise(size_t(c.length), uint32_t(c.length * 3 + c.hostBlock), 3.0 / c.length);
    const auto r = ZeroLatencyResponse::Make(h.data(), c.length, c.hostBlock, 4);
    Conv conv(r);
    const size_t len = size_t(c.length) + 4 * size_t(LargestBlock(*r)) + 3 * size_t(r->Cut().tailBlock);
    const auto x = test::Noise(len, uint32_t(c.hostBlock + 11));
    ExpectConvolution(x, h, Stream(conv, x, MakeCalls(c, r->Cut())), *r);
    if (HasFailure()) return;
  }
}

// Every way of cutting the first block: all direct, direct and the block
// head, direct, near engine and block head, and those without the block
// head; each under calls that take and miss the block head.
TEST(ConvolutionZeroLatency, EveryLayoutIsExact) {
  const std::vector<Layout> layouts = {{256, 256, false}, {256, 256, true}, {256, 32, false},
                                       {256, 32, true},   {384, 100, true}, {64, 16, true}};
  for (const Layout& cut : layouts)
    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE(testing::Message() << "T " << cut.tailBlock << " D " << cut.headLength << " block head "
                                      << cut.blockHead << " calls " << kind);
      const auto h = test::Noise(7000, 17, 3.0 / 7000);
      const auto r = ZeroLatencyResponse::Make(h.data(), 7000, cut.tailBlock, 2, {}, &cut);
      Conv conv(r);
      const auto x = test::Noise(7000 + 4 * size_t(LargestBlock(*r)) + 3000, 18);
      const Calls calls = kind == 0 ? Fixed(cut.tailBlock) : kind == 1 ? Splits(cut.tailBlock) : Random(300, 5);
      ExpectConvolution(x, h, Stream(conv, x, calls), *r);
      if (HasFailure()) return;
    }
}

// A unit impulse gives the response itself from the first output sample on,
// and exact silence once it has rung out.
TEST(ConvolutionZeroLatency, ImpulseGivesTheResponseFromTheFirstSample) {
  for (int32_t host : {1, 64, 512, 4096})
    for (bool split : {false, true}) {
      SCOPED_TRACE(testing::Message() << "host block " << host << (split ? " split" : " whole"));
      const auto h = test::Noise(9000, 23, 3.0 / 9000);
      Conv conv(ZeroLatencyResponse::Make(h.data(), 9000, host, 4));
      std::vector<float> x(size_t(9000 + conv.RingOutLength() + 3 * 4096), 0.0f);
      x[0] = 1.0f;
      const int32_t T = conv.Response()->Cut().tailBlock;
      const auto y = Stream(conv, x, split ? Splits(T) : Fixed(T));
      for (size_t n = 0; n < h.size(); ++n) ASSERT_NEAR(y[n], h[n], 2e-6f) << n;
      for (size_t n = size_t(conv.RingOutLength()); n < y.size(); ++n) ASSERT_EQ(y[n], 0.0f) << n;
    }
}

// A pair gives each channel bit for bit what it gets alone: in step, with
// one channel silent for a stretch, and once out of step.
TEST(ConvolutionZeroLatency, PairEqualsEachChannelAlone) {
  for (int32_t host : {64, 512}) {
    SCOPED_TRACE(host);
    const auto h = test::Noise(20000, 31, 3.0 / 20000);
    const auto r = ZeroLatencyResponse::Make(h.data(), 20000, host, 4);
    Conv pl(r), pr(r), al(r), ar(r);
    const size_t len = 80000;
    auto xl = test::Noise(len, 32), xr = test::Noise(len, 33);
    std::fill(xr.begin() + long(len / 3), xr.begin() + long(len / 2), 0.0f);
    std::vector<float> yl(len), yr(len), zl(len), zr(len);
    const Calls calls = Splits(r->Cut().tailBlock);
    for (size_t pos = 0, call = 0; pos < len; ++call) {
      const int32_t n = int32_t(std::min<size_t>(size_t(calls(call)), len - pos));
      Conv::ProcessPair(pl, pr, &xl[pos], &xr[pos], &yl[pos], &yr[pos], n);
      al.Process(&xl[pos], &zl[pos], n);
      ar.Process(&xr[pos], &zr[pos], n);
      pos += size_t(n);
      if (call == 300) {  // out of step from here on
        float extra = 0.5f, ignored;
        pl.Process(&extra, &ignored, 1);
        al.Process(&extra, &ignored, 1);
      }
    }
    EXPECT_TRUE(yl == zl);
    EXPECT_TRUE(yr == zr);
  }
}

// In place (out = in), as the plug-in calls it, the same as apart.
TEST(ConvolutionZeroLatency, InPlaceProcessing) {
  const auto h = test::Noise(6000, 41);
  const auto r = ZeroLatencyResponse::Make(h.data(), 6000, 512, 4);
  Conv a(r), b(r);
  const auto x = test::Noise(40000, 42);
  std::vector<float> inPlace = x;
  const auto apart = Stream(b, x, Splits(512));
  const Calls calls = Splits(512);
  for (size_t pos = 0, call = 0; pos < x.size(); ++call) {
    const int32_t n = int32_t(std::min<size_t>(size_t(calls(call)), x.size() - pos));
    a.Process(&inPlace[pos], &inPlace[pos], n);
    pos += size_t(n);
  }
  EXPECT_TRUE(inPlace == apart);
}

// After Reset: silence until new input, then exact again.
TEST(ConvolutionZeroLatency, ResetMidStream) {
  const auto h = test::Noise(5000, 51);
  Conv c(ZeroLatencyResponse::Make(h.data(), 5000, 512, 4));
  Stream(c, test::Noise(3333, 52), Random(512, 3));
  c.Reset();
  std::vector<float> x(1000, 0.0f);
  const auto fresh = test::Noise(12000, 53);
  x.insert(x.end(), fresh.begin(), fresh.end());
  const auto y = Stream(c, x, Splits(512));
  for (size_t n = 0; n < 1000; ++n) ASSERT_EQ(y[n], 0.0f) << n;
  ExpectConvolution(x, h, y, *c.Response());
}

TEST(ConvolutionZeroLatency, ProcessDoesNotAllocate) {
  if (!test::AllocationCountingAvailable()) GTEST_SKIP() << "sanitizer build";
  for (int32_t host : {1, 64, 512, 4096}) {
    const auto h = test::Noise(30000, 61);
    const auto r = ZeroLatencyResponse::Make(h.data(), 30000, host, 4);
    Conv l(r), rr(r);
    const auto x = test::Noise(8192, 62);
    std::vector<float> y(8192);
    const Calls calls = Random(2 * r->Cut().tailBlock, 7);
    test::AllocationScope scope;
    for (size_t call = 0; call < 3000; ++call) {
      const int32_t n = calls(call) % 8192;
      Conv::ProcessPair(l, rr, x.data(), x.data(), y.data(), y.data(), n);
      l.Process(x.data(), y.data(), 1);  // out of step
    }
    l.Reset();
    for (size_t call = 0; call < 100; ++call) l.Process(x.data(), y.data(), calls(call) % 8192);
    EXPECT_EQ(scope.Count(), 0u) << host;
  }
}
