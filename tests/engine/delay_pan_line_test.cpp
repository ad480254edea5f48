#include "engine/delay_pan_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "support/reference.h"

namespace olvenna {
namespace {

constexpr double kPi = std::numbers::pi;

// Settings applied to one channel for one block.
struct BlockSetting {
  int32_t ms;
  float db;
};

// Runs x through one channel block by block; settings[b] drives block b.
std::vector<float> RunChannel(DelayPanLine& line, int channel, const std::vector<float>& x,
                              const std::vector<BlockSetting>& settings) {
  const size_t n = size_t(line.BlockSize());
  std::vector<float> out(x.size());
  for (size_t b = 0; b < settings.size(); ++b) {
    line.Process(channel, settings[b].ms, settings[b].db, x.data() + b * n, out.data() + b * n, int32_t(n));
  }
  return out;
}

// The line as a model in double: the delayed input, its level ramped over a
// block whose level changes, and a cos/sin crossfade over a block whose
// delay changes. `samplesPerMs` converts the (whole) milliseconds here.
std::vector<double> Model(const std::vector<float>& x, size_t n, BlockSetting initial,
                          const std::vector<BlockSetting>& settings, int64_t samplesPerMs) {
  auto at = [&](int64_t t) { return t < 0 ? 0.0 : double(x[size_t(t)]); };
  std::vector<double> out(x.size());
  BlockSetting cur = initial;
  for (size_t b = 0; b < settings.size(); ++b) {
    const int64_t dOld = int64_t(cur.ms) * samplesPerMs;
    const int64_t dNew = int64_t(settings[b].ms) * samplesPerMs;
    const double gOld = std::pow(10.0, cur.db / 20.0);
    const double gNew = std::pow(10.0, settings[b].db / 20.0);
    for (size_t i = 0; i < n; ++i) {
      const int64_t t = int64_t(b * n + i);
      const double level = cur.db == settings[b].db ? gNew : gOld + double(i) / double(n) * (gNew - gOld);
      const double phase = double(i) * kPi / (2.0 * double(n));
      const double v = dOld == dNew ? at(t - dNew) : at(t - dNew) * std::sin(phase) + at(t - dOld) * std::cos(phase);
      out[size_t(t)] = v * level;
    }
    cur = settings[b];
  }
  return out;
}

TEST(DelayPanLine, UnchangedZeroSettingsPassInputExactly) {
  const int32_t n = 64;
  DelayPanLine line(48000, n, 0, 0, 0.0f, 0.0f);
  const std::vector<float> left = test::Noise(10 * n, 1);
  const std::vector<float> right = test::Noise(10 * n, 2);
  std::vector<float> outL(left.size()), outR(right.size());
  for (size_t b = 0; b < 10; ++b) {
    line.ProcessLeft(0, 0.0f, left.data() + b * n, outL.data() + b * n, n);
    line.ProcessRight(0, 0.0f, right.data() + b * n, outR.data() + b * n, n);
  }
  EXPECT_EQ(outL, left);
  EXPECT_EQ(outR, right);
}

TEST(DelayPanLine, WindowFallsFromOneToZeroAtEqualPower) {
  for (int32_t n : {1, 7, 256, 2048}) {
    DelayPanLine line(44100, n, 0, 0, 0.0f, 0.0f);
    const AlignedVector<float>& w = line.Window();
    ASSERT_EQ(w.size(), size_t(n) + 1);
    EXPECT_EQ(w[0], 1.0f);
    // The angle is summed in float, so the last value is zero up to that sum's rounding.
    EXPECT_NEAR(w[size_t(n)], 0.0, 1e-5) << n;
    for (int32_t k = 0; k <= n; ++k) {
      EXPECT_NEAR(w[size_t(k)], std::cos(k * kPi / (2.0 * n)), 1e-5) << n << " " << k;
      const double power = double(w[size_t(k)]) * w[size_t(k)] + double(w[size_t(n - k)]) * w[size_t(n - k)];
      EXPECT_NEAR(power, 1.0, 2e-5) << n << " " << k;
    }
  }
}

// 0 → 100 ms at 48 kHz: one crossfaded block, then exactly 4800 samples back.
TEST(DelayPanLine, DelayChangeCrossfadesThenReadsDelayedInput) {
  const size_t n = 256;
  const size_t before = 24;  // 6144 samples of history, more than the new delay
  const size_t blocks = before + 30;
  DelayPanLine line(48000, int32_t(n), 0, 0, 0.0f, 0.0f);
  const std::vector<float> x = test::Noise(blocks * n, 3);
  std::vector<BlockSetting> settings(blocks, {100, 0.0f});
  std::fill(settings.begin(), settings.begin() + before, BlockSetting{0, 0.0f});
  const std::vector<float> out = RunChannel(line, 0, x, settings);

  for (size_t t = 0; t < before * n; ++t) ASSERT_EQ(out[t], x[t]) << t;
  for (size_t i = 0; i < n; ++i) {
    const size_t t = before * n + i;
    const double fadeOut = std::cos(double(i) * kPi / (2.0 * n));     // W[i]
    const double fadeIn = std::cos(double(n - i) * kPi / (2.0 * n));  // W[n − i]
    EXPECT_NEAR(out[t], x[t - 4800] * fadeIn + x[t] * fadeOut, 1e-5) << i;
  }
  for (size_t t = (before + 1) * n; t < blocks * n; ++t) ASSERT_EQ(out[t], x[t - 4800]) << t;
  EXPECT_EQ(line.Delay(0), 4800);
  EXPECT_EQ(line.Delay(1), 0);
}

// The callback's mapping of "Time Delay", "Stereo Haas" and "Pan" to the two
// channels, with the delay each must produce, in samples, worked out by hand.
TEST(DelayPanLine, ImpulseLandsAtTheDelayOfEachChannel) {
  struct Case {
    int32_t rate, timeMs, haasMs;
    float panDb;
    int32_t leftD, rightD;
    double leftGain, rightGain;
  };
  const double minus6 = std::pow(10.0, -6.0 / 20.0);
  const Case cases[] = {
      {48000, 10, 20, 0.0f, 1440, 480, 1.0, 1.0},      // Haas +20 ms: left only
      {48000, 10, -20, 0.0f, 480, 1440, 1.0, 1.0},     // Haas −20 ms: right only
      {48000, 0, 0, 6.0f, 0, 0, minus6, 1.0},          // pan +6 dB lowers the left
      {48000, 0, 0, -6.0f, 0, 0, 1.0, minus6},         // and −6 dB the right
      {48000, 2000, 0, 0.0f, 50400, 50400, 1.0, 1.0},  // clamped to 1050 ms
      {48000, -100, 0, 0.0f, 4800, 4800, 1.0, 1.0},    // magnitude of a negative delay
      {44100, 7, 3, 0.0f, 441, 308, 1.0, 1.0},         // 308.7 samples round down
      {22050, 1050, 0, 0.0f, 23152, 23152, 1.0, 1.0},  // 23152.5 rounds down
  };
  const int32_t n = 128;
  for (const Case& c : cases) {
    const int32_t leftMs = c.timeMs + std::max(c.haasMs, 0);
    const int32_t rightMs = c.timeMs + std::max(-c.haasMs, 0);
    const float leftDb = std::min(-c.panDb, 0.0f);
    const float rightDb = std::min(c.panDb, 0.0f);
    DelayPanLine line(c.rate, n, leftMs, rightMs, leftDb, rightDb);
    const size_t at = 37;
    const size_t blocks = size_t(std::max(c.leftD, c.rightD)) / n + 3;
    std::vector<float> x(blocks * n, 0.0f);
    x[at] = 1.0f;
    const std::vector<float> outL = RunChannel(line, 0, x, std::vector<BlockSetting>(blocks, {leftMs, leftDb}));
    const std::vector<float> outR = RunChannel(line, 1, x, std::vector<BlockSetting>(blocks, {rightMs, rightDb}));
    for (size_t t = 0; t < x.size(); ++t) {
      const double wantL = t == at + size_t(c.leftD) ? c.leftGain : 0.0;
      const double wantR = t == at + size_t(c.rightD) ? c.rightGain : 0.0;
      ASSERT_NEAR(outL[t], wantL, 1e-6) << c.rate << " " << c.timeMs << " " << c.haasMs << " " << t;
      ASSERT_NEAR(outR[t], wantR, 1e-6) << c.rate << " " << c.timeMs << " " << c.haasMs << " " << t;
    }
  }
}

// Level and delay changes, alone and together, against the model in double.
TEST(DelayPanLine, LevelRampsOverTheBlockOfAChange) {
  const size_t n = 100;
  const std::vector<BlockSetting> settings = {
      {0, 0.0f},    {0, 0.0f},    {0, -6.0f},  {0, -6.0f},  // level only
      {30, -6.0f},  {30, -6.0f},                            // delay only, at −6 dB
      {60, 0.0f},   {60, 0.0f},   {60, 0.0f},               // both at once
      {10, -20.0f}, {10, -20.0f}, {0, -20.0f}, {0, -20.0f}, {0, -20.0f},
  };
  DelayPanLine line(48000, int32_t(n), 0, 0, 0.0f, 0.0f);
  const std::vector<float> x = test::Noise(settings.size() * n, 4);
  const std::vector<float> out = RunChannel(line, 1, x, settings);
  const std::vector<double> want = Model(x, n, {0, 0.0f}, settings, 48);
  for (size_t t = 0; t < x.size(); ++t) ASSERT_NEAR(out[t], want[t], 1e-5) << t;
  // The level after a −6 dB ramp: its last sample is o + (n − 1)·(e − o)/n.
  const double e = std::pow(10.0, -0.3);
  EXPECT_NEAR(out[3 * n - 1], x[3 * n - 1] * (1.0 + (n - 1.0) / n * (e - 1.0)), 1e-6);
  EXPECT_EQ(line.LevelDb(1), -20.0f);
  EXPECT_EQ(line.Delay(1), 0);
}

// In float, rate × 1.05 may round to one sample less than a 1050 ms delay
// converts to; when that bound is a multiple of the block size, a ring sized
// from it alone holds one sample too few for the longest delay.
TEST(DelayPanLine, LongestDelayReadsTheOldestSamplesAtEveryRate) {
  int found = 0;
  for (int32_t rate : {11025, 22050, 24000, 44100, 48000, 88200}) {
    const int32_t bound = int32_t(std::floor(float(rate) * 1.05f));
    const int32_t longest = int32_t(std::floor(float(int64_t(1050) * rate) / 1000.0f));
    if (bound >= longest) continue;
    ++found;
    // The largest power of two (up to 256) dividing the bound: a block size
    // at which a ring of n + bound samples would be one short.
    const int32_t n = std::min(bound & -bound, 256);
    DelayPanLine line(rate, n, 1050, -1050, 0.0f, 0.0f);
    EXPECT_EQ(line.MaxDelaySamples(), bound);
    EXPECT_GE(line.RingLength(), n + longest) << rate;
    EXPECT_EQ(line.RingLength() % n, 0);
    const size_t d = size_t(longest);
    const size_t blocks = d / size_t(n) + 3;
    const std::vector<float> x = test::Noise(blocks * size_t(n), 6);
    const std::vector<float> out = RunChannel(line, 0, x, std::vector<BlockSetting>(blocks, {1050, 0.0f}));
    size_t wrong = 0;
    for (size_t t = 0; t < x.size(); ++t) wrong += out[t] != (t < d ? 0.0f : x[t - d]);
    EXPECT_EQ(wrong, 0u) << rate << " Hz, n = " << n;
  }
  EXPECT_GT(found, 0) << "no rate in the list shows the rounding; widen it";
}

TEST(DelayPanLine, ResetSilencesTheRingsAndKeepsTheSettings) {
  const size_t n = 64;
  DelayPanLine line(48000, int32_t(n), 5, 3, -3.0f, 0.0f);
  const std::vector<float> x = test::Noise(20 * n, 5);
  std::vector<float> out(x.size());
  for (size_t b = 0; b < 20; ++b) {
    line.ProcessLeft(5, -3.0f, x.data() + b * n, out.data() + b * n, int32_t(n));
    line.ProcessRight(3, 0.0f, x.data() + b * n, out.data() + b * n, int32_t(n));
  }
  line.Reset();
  EXPECT_EQ(line.Delay(0), 240);
  EXPECT_EQ(line.Delay(1), 144);
  EXPECT_EQ(line.LevelDb(0), -3.0f);
  std::vector<float> zeros(n, 0.0f);
  std::vector<float> left(n), right(n);
  for (size_t b = 0; b < 6; ++b) {
    line.ProcessLeft(5, -3.0f, zeros.data(), left.data(), int32_t(n));
    line.ProcessRight(3, 0.0f, zeros.data(), right.data(), int32_t(n));
    ASSERT_EQ(left, zeros) << b;
    ASSERT_EQ(right, zeros) << b;
  }
}

// Calls of 1 to 150 frames, settings changed at the start of some: a
// crossfade and a level ramp each take their block (R samples) across the
// calls; a delay asked for during a crossfade follows once it has ended, a
// level asked for during a ramp ramps on from the level reached. The model
// runs sample by sample in double.
TEST(DelayPanLine, ChangesTakeTheirBlockAtAnyFrameCount) {
  const size_t R = 64, length = 6000;
  std::mt19937 rng(9);
  std::vector<size_t> calls;
  for (size_t at = 0; at < length;) {
    const size_t n = std::min<size_t>(std::uniform_int_distribution<size_t>(1, 150)(rng), length - at);
    calls.push_back(n);
    at += n;
  }
  const BlockSetting steps[] = {{10, 0.0f}, {12, -6.0f}, {0, -6.0f}, {30, 0.0f}, {31, -20.0f}, {5, -3.0f}};
  const std::vector<float> x = test::Noise(length, 8);
  DelayPanLine line(48000, int32_t(R), 0, 0, 0.0f, 0.0f);
  std::vector<float> out(length);
  std::vector<BlockSetting> asked(length);
  BlockSetting now{0, 0.0f};
  for (size_t at = 0, c = 0; c < calls.size(); at += calls[c], ++c) {
    if (c % 2 == 1) now = steps[(c / 2) % 6];
    line.Process(0, now.ms, now.db, x.data() + at, out.data() + at, int32_t(calls[c]));
    std::fill_n(asked.begin() + long(at), calls[c], now);
  }
  auto gain = [](float db) { return std::pow(10.0, db / 20.0); };
  auto in = [&](int64_t t) { return t < 0 ? 0.0 : double(x[size_t(t)]); };
  int64_t delay = 0, from = 0;
  size_t fade = R, ramp = R;
  double levelFrom = 1.0, levelTo = 1.0;
  float db = 0.0f;
  for (size_t t = 0; t < length; ++t) {
    const double reached = ramp >= R ? levelTo : levelFrom + double(ramp) / R * (levelTo - levelFrom);
    if (asked[t].db != db) levelFrom = reached, levelTo = gain(asked[t].db), ramp = 0, db = asked[t].db;
    const int64_t want = int64_t(asked[t].ms) * 48;
    if (fade >= R && want != delay) from = delay, delay = want, fade = 0;
    const double level = ramp >= R ? levelTo : levelFrom + double(ramp) / R * (levelTo - levelFrom);
    const double theta = double(fade) * kPi / (2.0 * R);
    const double v = fade >= R ? in(int64_t(t) - delay)
                               : in(int64_t(t) - delay) * std::sin(theta) + in(int64_t(t) - from) * std::cos(theta);
    ASSERT_NEAR(out[t], v * level, 2e-5) << t;
    ++fade, ++ramp;
  }
}

}  // namespace
}  // namespace olvenna
