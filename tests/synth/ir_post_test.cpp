#include "synth/ir_post.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace olvenna;

namespace {
AlignedVector<float> Ramp(int n) {
  AlignedVector<float> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = float(i + 1);
  return v;
}
std::vector<float> Plain(const AlignedVector<float>& v) { return {v.begin(), v.end()}; }
}  // namespace

TEST(IrPost, Reverse) {
  struct Case {
    int n;
    float percent;
    std::vector<float> want;
  } cases[] = {
      {5, 0.0f, {1, 2, 3, 4, 5}},
      {5, 50.0f, {3, 2, 1, 2, 3}},   // k = 2
      {5, 100.0f, {5, 4, 3, 2, 1}},  // full reversal
      {5, 30.0f, {2, 1, 2, 3, 4}},   // k = (int)(4·0.3) = 1
      {1, 100.0f, {1}},
  };
  for (const Case& c : cases) {
    auto ir = Ramp(c.n);
    ReverseIr(ir, c.percent);
    EXPECT_EQ(Plain(ir), c.want) << c.percent;
  }
  // Full reversal of a long response is exact.
  auto ir = Ramp(1001);
  ReverseIr(ir, 100.0f);
  for (int i = 0; i < 1001; ++i) ASSERT_EQ(ir[size_t(i)], float(1001 - i));
}

TEST(IrPost, OnsetCut) {
  auto ir = Ramp(10);
  OnsetCutIr(ir, 99.9f, 10);  // floor(9.99) = 9: one sample stays
  EXPECT_EQ(Plain(ir), std::vector<float>{10});
  ir = Ramp(10);
  OnsetCutIr(ir, 0.0f, 10);
  EXPECT_EQ(ir.size(), 10u);
  // The cut counts against the generator's length, not the low-cut tail.
  ir = Ramp(20);
  OnsetCutIr(ir, 50.0f, 10);
  EXPECT_EQ(ir.size(), 15u);
  EXPECT_EQ(ir[0], 6.0f);
}

TEST(IrPost, EnergyNormalisation) {
  AlignedVector<float> low = {0.8f, 0.4f};  // energy 0.8: unchanged
  NormalizeIrEnergy(low);
  EXPECT_EQ(Plain(low), (std::vector<float>{0.8f, 0.4f}));
  AlignedVector<float> high = {2.0f, 0.0f, 0.0f};  // energy 4: divided by 4, not by 2
  NormalizeIrEnergy(high);
  EXPECT_EQ(Plain(high), (std::vector<float>{0.5f, 0.0f, 0.0f}));
}

TEST(IrPost, LowCut) {
  const int rate = 48000;
  // Skipped: no cutoff, no taps, cutoff above half the rate.
  for (auto [hz, taps] : {std::pair{0, 250}, std::pair{1000, 0}, std::pair{24001, 250}}) {
    auto ir = Ramp(100);
    LowCutIr(ir, hz, taps, rate);
    EXPECT_EQ(ir.size(), 100u);
  }
  // 1000 Hz with 250 taps: grows by 249, and a DC signal is removed in the
  // middle while a signal at Nyquist passes.
  AlignedVector<float> dc(2000, 1.0f), nyq(2000);
  for (size_t i = 0; i < nyq.size(); ++i) nyq[i] = (i % 2) ? -1.0f : 1.0f;
  LowCutIr(dc, 1000, 250, rate);
  LowCutIr(nyq, 1000, 250, rate);
  ASSERT_EQ(dc.size(), 2249u);
  EXPECT_LT(std::fabs(dc[1000]), 2e-3f);
  EXPECT_NEAR(std::fabs(nyq[1000]), 1.0f, 2e-3f);
}
