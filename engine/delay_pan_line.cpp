#include "engine/delay_pan_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/ring_buffer.h"

namespace olvenna {
namespace {

float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

// Reads n samples from `pos` on, each scaled by a level that starts at
// `level` and grows by `step` per sample (step 0: a constant level).
void ReadRamped(const float* ring, int32_t length, int32_t pos, float level, float step, float* out,
                int32_t n) {
  ForEachRingRun(length, pos, n, [&](int32_t p, int64_t o, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      out[o + i] = level * ring[p + i];
      level += step;
    }
  });
}

// Equal-power crossfade from the read position `from` (fading with w[i]) to
// `to` (rising with w[n − i]); the level ramps when step is not zero. The
// fading read goes first into `out`, the rising one is added to it.
void ReadCrossfaded(const float* ring, int32_t length, int32_t to, int32_t from, const float* w,
                    float level, float step, float* out, int32_t n) {
  ForEachRingRun(length, from, n, [&](int32_t p, int64_t o, int32_t count) {
    for (int32_t i = 0; i < count; ++i) out[o + i] = ring[p + i] * w[o + i];
  });
  ForEachRingRun(length, to, n, [&](int32_t p, int64_t o, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      out[o + i] = (ring[p + i] * w[n - (o + i)] + out[o + i]) * level;
      level += step;
    }
  });
}

}  // namespace

DelayPanLine::DelayPanLine(int32_t sampleRate, int32_t blockSize, int32_t leftDelayMs,
                           int32_t rightDelayMs, float leftLevelDb, float rightLevelDb)
    : mSampleRate(sampleRate), mBlockSize(blockSize) {
  const int32_t n = blockSize;
  mMaxDelaySamples = static_cast<int32_t>(std::floor(static_cast<float>(sampleRate) * 1.05f));
  // In float, rate × 1.05 can round below what a 1050 ms delay converts to
  // (44100 Hz: 46304 against 46305). With a ring of exactly n + 46304 that
  // delay would read the block just written instead of the oldest samples,
  // so the ring is sized for the longest delay Process can really produce.
  const int32_t longest = std::max(mMaxDelaySamples, DelaySamples(mMaxDelayMs));
  mRingLength = (2 * n - 1 + longest) / n * n;

  const int32_t delays[2] = {DelaySamples(leftDelayMs), DelaySamples(rightDelayMs)};
  const float levels[2] = {leftLevelDb, rightLevelDb};
  for (int ch = 0; ch < 2; ++ch) {
    Channel& c = mChannels[ch];
    c.ring.assign(static_cast<size_t>(mRingLength), 0.0f);
    c.delay = delays[ch];
    c.levelDb = levels[ch];
    c.writeIndex = 0;
  }

  mWindow.resize(static_cast<size_t>(n) + 1);
  const float step = static_cast<float>(std::numbers::pi / 2.0) / static_cast<float>(n);
  float theta = 0.0f;
  for (int32_t k = 0; k <= n; ++k) {
    mWindow[static_cast<size_t>(k)] = std::cos(theta);
    theta += step;
  }
}

int32_t DelayPanLine::DelaySamples(int32_t delayMs) const {
  // The magnitude in 64 bits, since |INT32_MIN| has no 32-bit value.
  const int64_t ms = std::min<int64_t>(std::llabs(int64_t{delayMs}), mMaxDelayMs);
  const float samples = static_cast<float>(ms * mSampleRate) / 1000.0f;
  return static_cast<int32_t>(std::floor(samples));
}

void DelayPanLine::Process(int channel, int32_t delayMs, float levelDb, const float* in, float* out) {
  Channel& c = mChannels[channel];
  const int32_t n = mBlockSize;
  const int32_t length = mRingLength;
  float* ring = c.ring.data();
  const int32_t w = c.writeIndex;
  RingWrite(ring, length, w, in, n);

  const int32_t newDelay = DelaySamples(delayMs);
  const int32_t oldDelay = c.delay;
  const float newLevel = DbToGain(levelDb);
  const float oldLevel = DbToGain(c.levelDb);
  const bool ramp = levelDb != c.levelDb;
  const float step = (newLevel - oldLevel) / static_cast<float>(n);
  const int32_t start = RingWrap(int64_t{w} - newDelay, length);

  if (newDelay == oldDelay) {
    ReadRamped(ring, length, start, ramp ? oldLevel : newLevel, ramp ? step : 0.0f, out, n);
  } else {
    const int32_t oldStart = RingWrap(int64_t{w} - oldDelay, length);
    ReadCrossfaded(ring, length, start, oldStart, mWindow.data(), ramp ? oldLevel : newLevel, ramp ? step : 0.0f,
                   out, n);
  }

  c.delay = newDelay;
  c.levelDb = levelDb;
  c.writeIndex = RingWrap(w + n, length);
}

void DelayPanLine::Reset() {
  for (Channel& c : mChannels) std::fill(c.ring.begin(), c.ring.end(), 0.0f);
}

}  // namespace olvenna
