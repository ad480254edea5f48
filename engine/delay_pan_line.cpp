#include "engine/delay_pan_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/ring_buffer.h"

namespace olvenna {
namespace {

float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

}  // namespace

DelayPanLine::DelayPanLine(int32_t sampleRate, int32_t blockSize, int32_t leftDelayMs, int32_t rightDelayMs,
                           float leftLevelDb, float rightLevelDb)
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
    c.delay = c.pending = delays[ch];
    c.fadeDone = n;
    c.levelDb = levels[ch];
    c.level.Init(DbToGain(levels[ch]), n);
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

void DelayPanLine::Process(int channel, int32_t delayMs, float levelDb, const float* in, float* out, int32_t frames) {
  Channel& c = mChannels[channel];
  RingWrite(c.ring.data(), mRingLength, c.writeIndex, in, frames);
  c.pending = DelaySamples(delayMs);
  if (levelDb != c.levelDb) {
    c.level.Retarget(DbToGain(levelDb));
    c.levelDb = levelDb;
  }
  Read(c, out, frames);
  c.level.Advance(frames);
  c.writeIndex = RingWrap(int64_t{c.writeIndex} + frames, mRingLength);
}

// The frames just written, read back at the channel's delay: steadily, or
// crossfaded at equal power from the old read position (fading with W[k])
// to the new one (rising with W[n − k]) over the crossfade's samples k, a
// new crossfade starting once one has ended and another delay is asked for.
void DelayPanLine::Read(Channel& c, float* out, int32_t frames) {
  const int32_t n = mBlockSize;
  const int32_t length = mRingLength;
  const float* ring = c.ring.data();
  const float* w = mWindow.data();
  const bool ramp = c.level.Remaining(frames) > 0;
  for (int32_t done = 0; done < frames;) {
    if (c.fadeDone >= n && c.pending != c.delay) {
      c.fadeFrom = c.delay;
      c.delay = c.pending;
      c.fadeDone = 0;
    }
    const int64_t at = int64_t{c.writeIndex} + done;
    if (c.fadeDone < n) {
      const int32_t count = std::min(frames - done, n - c.fadeDone);
      const int32_t to = RingWrap(at - c.delay, length);
      const int32_t from = RingWrap(at - c.fadeFrom, length);
      for (int32_t i = 0; i < count; ++i) {
        const int32_t k = c.fadeDone + i;
        const float older = ring[(from + i) % length] * w[k];
        out[done + i] = (ring[(to + i) % length] * w[n - k] + older) * c.level.At(done + i);
      }
      c.fadeDone += count;
      done += count;
      continue;
    }
    const int32_t count = frames - done;
    const float steady = c.level.mTo;
    ForEachRingRun(length, RingWrap(at - c.delay, length), count, [&](int32_t p, int64_t o, int32_t m) {
      float* dst = out + done + o;
      if (ramp) {
        for (int32_t i = 0; i < m; ++i) dst[i] = c.level.At(done + int32_t(o) + i) * ring[p + i];
      } else {
        for (int32_t i = 0; i < m; ++i) dst[i] = steady * ring[p + i];
      }
    });
    done += count;
  }
}

void DelayPanLine::Reset() {
  for (Channel& c : mChannels) {
    std::fill(c.ring.begin(), c.ring.end(), 0.0f);
    c.delay = c.pending;
    c.fadeDone = mBlockSize;
    c.level.Init(c.level.mTo, mBlockSize);
  }
}

}  // namespace olvenna
