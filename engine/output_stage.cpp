/*
 * Processes stereo blocks in place in four independent stages: one-pole smoothing, mid/side width,
 * gain and dry/wet mix. Each stage keeps the setting its last block ended on; an equal setting
 * takes a constant path, a different one is ramped across the block and then stored. Ramps run
 * over i/n, so the first sample still has the old value and the new one is reached at the start of
 * the next block. Width, gain and mix work on four samples at a time where the buffers allow it
 * and finish in scalar code, while the smoothing stays scalar because each output depends on the
 * one before.
 */
#include "engine/output_stage.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace olvenna {
namespace {

// The vector loops load a whole group of samples before storing any, which
// matches the sample-by-sample result only when no two buffers share memory.
bool Disjoint(const float* a, const float* b, int32_t n) {
  // Compared as integers, because ordering pointers into unrelated arrays is not defined by the
  // language. Adjacent buffers count as disjoint: with n = 4, starts 16 bytes apart pass.
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  const std::uintptr_t bytes = static_cast<std::uintptr_t>(n) * sizeof(float);
  return pa + bytes <= pb || pb + bytes <= pa;
}

// Position i of n within a block as a float ratio i/n; the vector loops keep
// four consecutive ratios, which are exact integers divided the same way.
inline float Ratio(int32_t i, int32_t n) { return static_cast<float>(i) / static_cast<float>(n); }

// Call Next() exactly once per group of four, so that its lanes stay in step with the loop index:
// for n = 8 it returns 0, 0.125, 0.25, 0.375 and then 0.5 to 0.875.
struct RatioLanes {
  __m128 index = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
  __m128 count;
  explicit RatioLanes(int32_t n) : count(_mm_set1_ps(static_cast<float>(n))) {}
  __m128 Next() {
    const __m128 r = _mm_div_ps(index, count);
    index = _mm_add_ps(index, _mm_set1_ps(4.0f));
    return r;
  }
};

// ---- phase offset ----------------------------------------------------------

void PhaseCoefficients(float x, float& left, float& right) {
  // The sign of x picks the channel to smooth and its magnitude sets how strongly; the other
  // channel gets 1, which passes it through. x = 0.5 gives left 1/3 and right 1, x = -0.5 the
  // reverse, and x = 0 leaves both at 1.
  const float a = std::fabs(x);
  const float k = (1.0f - a) / (1.0f + a);
  left = x >= 0.0f ? k : 1.0f;
  right = x >= 0.0f ? 1.0f : k;
}

// Returns the filter memory after the block.
float SmoothConstant(float* x, int32_t n, float coef, float y) {
  // The samples stay as they are, but the memory must still follow the input, or a later smoothed
  // block would start from a stale value. An empty block keeps the old memory.
  if (coef == 1.0f) return n > 0 ? x[n - 1] : y;  // y + 1·(x − y) is x, exactly
  for (int32_t i = 0; i < n; ++i) {
    y = y + coef * (x[i] - y);
    x[i] = y;
  }
  return y;
}

float SmoothRamped(float* x, int32_t n, float from, float to, float y) {
  // Common for one of the two channels: while x changes without changing sign, the unsmoothed side
  // stays at 1.
  if (from == to) return SmoothConstant(x, n, from, y);
  const float delta = to - from;
  for (int32_t i = 0; i < n; ++i) {
    // From 1 to 0.6 over n = 4 the coefficients are 1, 0.9, 0.8 and 0.7; 0.6 itself first applies
    // in the next block.
    const float coef = from + Ratio(i, n) * delta;
    y = y + coef * (x[i] - y);
    x[i] = y;
  }
  return y;
}

// ---- mid/side --------------------------------------------------------------

void MidSideScalar(float* left, float* right, int32_t from, int32_t n, float gm, float gs) {
  for (int32_t i = from; i < n; ++i) {
    // Both sums are taken before either channel is overwritten. With gm = gs = 0.5 they cancel to
    // the original left and right.
    const float mid = left[i] + right[i];
    const float side = right[i] - left[i];
    left[i] = gm * mid - gs * side;
    right[i] = gs * side + gm * mid;
  }
}

// Four samples per channel with the gains vm (mid) and vs (side).
inline void MidSide4(float* left, float* right, __m128 vm, __m128 vs) {
  // Both channels are loaded before the first store, for the same reason as in the scalar loop.
  // Unaligned loads and stores let the caller pass buffers of any float alignment.
  const __m128 l = _mm_loadu_ps(left);
  const __m128 r = _mm_loadu_ps(right);
  const __m128 mid = _mm_mul_ps(vm, _mm_add_ps(l, r));
  const __m128 side = _mm_mul_ps(vs, _mm_sub_ps(r, l));
  _mm_storeu_ps(left, _mm_sub_ps(mid, side));
  _mm_storeu_ps(right, _mm_add_ps(side, mid));
}

void MidSideConstant(float* left, float* right, int32_t n, float gm, float gs) {
  int32_t i = 0;
  if (Disjoint(left, right, n)) {
    const __m128 vm = _mm_set1_ps(gm);
    const __m128 vs = _mm_set1_ps(gs);
    for (; i + 4 <= n; i += 4) {
      MidSide4(left + i, right + i, vm, vs);
    }
  }
  // Takes what the vector loop left: samples 8 and 9 of n = 10, or the whole block when the
  // buffers overlap and i is still 0.
  MidSideScalar(left, right, i, n, gm, gs);
}

void MidSideRampedScalar(float* left, float* right, int32_t from, int32_t n, float gm0, float dgm,
                         float gs0, float dgs) {
  for (int32_t i = from; i < n; ++i) {
    // The ratio uses the position in the whole block, not in the remainder, so the tail continues
    // the ramp where the vector loop stopped.
    const float r = Ratio(i, n);
    MidSideScalar(left + i, right + i, 0, 1, gm0 + r * dgm, gs0 + r * dgs);
  }
}

void MidSideRamped(float* left, float* right, int32_t n, float gm0, float gm1, float gs0, float gs1) {
  const float dgm = gm1 - gm0;
  const float dgs = gs1 - gs0;
  int32_t i = 0;
  if (Disjoint(left, right, n)) {
    RatioLanes ratio(n);
    const __m128 m0 = _mm_set1_ps(gm0), md = _mm_set1_ps(dgm);
    const __m128 s0 = _mm_set1_ps(gs0), sd = _mm_set1_ps(dgs);
    for (; i + 4 <= n; i += 4) {
      const __m128 t = ratio.Next();
      const __m128 vm = _mm_add_ps(m0, _mm_mul_ps(t, md));
      const __m128 vs = _mm_add_ps(s0, _mm_mul_ps(t, sd));
      MidSide4(left + i, right + i, vm, vs);
    }
  }
  MidSideRampedScalar(left, right, i, n, gm0, dgm, gs0, dgs);
}

// ---- gain ------------------------------------------------------------------

void GainConstant(float* left, float* right, int32_t n, float g) {
  int32_t i = 0;
  if (Disjoint(left, right, n)) {
    const __m128 vg = _mm_set1_ps(g);
    for (; i + 4 <= n; i += 4) {
      _mm_storeu_ps(left + i, _mm_mul_ps(_mm_loadu_ps(left + i), vg));
      _mm_storeu_ps(right + i, _mm_mul_ps(_mm_loadu_ps(right + i), vg));
    }
  }
  for (; i < n; ++i) {
    left[i] *= g;
    right[i] *= g;
  }
}

void GainRamped(float* left, float* right, int32_t n, float from, float to) {
  // Each gain is computed from its index instead of by adding step repeatedly, so rounding errors
  // do not build up along the block. The vector loop and the tail use the same formula and meet
  // without a jump.
  const float step = (to - from) / static_cast<float>(n);
  int32_t i = 0;
  if (Disjoint(left, right, n)) {
    const __m128 v0 = _mm_set1_ps(from);
    const __m128 vstep = _mm_set1_ps(step);
    __m128 index = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    const __m128 four = _mm_set1_ps(4.0f);
    for (; i + 4 <= n; i += 4) {
      const __m128 g = _mm_add_ps(v0, _mm_mul_ps(index, vstep));
      _mm_storeu_ps(left + i, _mm_mul_ps(_mm_loadu_ps(left + i), g));
      _mm_storeu_ps(right + i, _mm_mul_ps(_mm_loadu_ps(right + i), g));
      index = _mm_add_ps(index, four);
    }
  }
  for (; i < n; ++i) {
    const float g = from + static_cast<float>(i) * step;
    left[i] *= g;
    right[i] *= g;
  }
}

// ---- mix -------------------------------------------------------------------

bool MixDisjoint(const float* wl, const float* wr, const float* dl, const float* dr, int32_t n) {
  // The dry pair is not compared with each other: both are only read, so one buffer may serve as
  // both dry channels.
  return Disjoint(wl, wr, n) && Disjoint(wl, dl, n) && Disjoint(wl, dr, n) &&
         Disjoint(wr, dl, n) && Disjoint(wr, dr, n);
}

void MixConstant(float* wl, float* wr, const float* dl, const float* dr, int32_t n, float m) {
  int32_t i = 0;
  if (MixDisjoint(wl, wr, dl, dr, n)) {
    const __m128 vm = _mm_set1_ps(m);
    for (; i + 4 <= n; i += 4) {
      const __m128 dryL = _mm_loadu_ps(dl + i);
      const __m128 dryR = _mm_loadu_ps(dr + i);
      const __m128 wetL = _mm_loadu_ps(wl + i);
      const __m128 wetR = _mm_loadu_ps(wr + i);
      // In this form m = 0 returns the dry sample itself, since the difference is multiplied away;
      // wet = 1, dry = 0 and m = 0.25 give 0.25.
      _mm_storeu_ps(wl + i, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(wetL, dryL), vm), dryL));
      _mm_storeu_ps(wr + i, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(wetR, dryR), vm), dryR));
    }
  }
  for (; i < n; ++i) {
    wl[i] = (wl[i] - dl[i]) * m + dl[i];
    wr[i] = (wr[i] - dr[i]) * m + dr[i];
  }
}

// (wet·p + dry·(1 − p))·(1 − r) + (wet·m + dry·(1 − m))·r
inline float MixCrossfaded(float wet, float dry, float p, float q, float m, float k, float r) {
  return (wet * p + dry * q) * (1.0f - r) + (wet * m + dry * k) * r;
}

inline __m128 MixCrossfaded(__m128 wet, __m128 dry, __m128 p, __m128 q, __m128 m, __m128 k, __m128 r) {
  // The complete mixes at the previous and the new setting are formed first and then blended by r.
  const __m128 old = _mm_add_ps(_mm_mul_ps(wet, p), _mm_mul_ps(dry, q));
  const __m128 now = _mm_add_ps(_mm_mul_ps(wet, m), _mm_mul_ps(dry, k));
  return _mm_add_ps(_mm_mul_ps(old, _mm_sub_ps(_mm_set1_ps(1.0f), r)), _mm_mul_ps(now, r));
}

void MixRamped(float* wl, float* wr, const float* dl, const float* dr, int32_t n, float p, float m) {
  // The dry shares are fixed for the block and only the ratio moves. From p = 0.2 to m = 0.6 with
  // n = 4, sample 2 has r = 0.5 and a wet share of 0.1 + 0.3 = 0.4.
  const float q = 1.0f - p;
  const float k = 1.0f - m;
  int32_t i = 0;
  if (MixDisjoint(wl, wr, dl, dr, n)) {
    RatioLanes ratio(n);
    const __m128 vp = _mm_set1_ps(p), vq = _mm_set1_ps(q);
    const __m128 vm = _mm_set1_ps(m), vk = _mm_set1_ps(k);
    for (; i + 4 <= n; i += 4) {
      const __m128 r = ratio.Next();
      const __m128 dryL = _mm_loadu_ps(dl + i);
      const __m128 dryR = _mm_loadu_ps(dr + i);
      const __m128 wetL = _mm_loadu_ps(wl + i);
      const __m128 wetR = _mm_loadu_ps(wr + i);
      _mm_storeu_ps(wl + i, MixCrossfaded(wetL, dryL, vp, vq, vm, vk, r));
      _mm_storeu_ps(wr + i, MixCrossfaded(wetR, dryR, vp, vq, vm, vk, r));
    }
  }
  for (; i < n; ++i) {
    const float r = Ratio(i, n);
    wl[i] = MixCrossfaded(wl[i], dl[i], p, q, m, k, r);
    wr[i] = MixCrossfaded(wr[i], dr[i], p, q, m, k, r);
  }
}

}  // namespace

// Makes x the current setting, so a first block with the same x has no ramp; the filter starts
// from silence.
void PhaseOffsetFilter::Init(float x) {
  mLeftMemory = 0.0f;
  mRightMemory = 0.0f;
  mSetting = x;
  PhaseCoefficients(x, mLeftCoef, mRightCoef);
}

void PhaseOffsetFilter::Process(float* left, float* right, float x, int32_t n) {
  // Exact comparison: even the smallest change of x takes the ramped path. Both paths carry the
  // memories on, which keeps the output continuous from block to block.
  if (x == mSetting) {
    mLeftMemory = SmoothConstant(left, n, mLeftCoef, mLeftMemory);
    mRightMemory = SmoothConstant(right, n, mRightCoef, mRightMemory);
    return;
  }
  float leftCoef = 1.0f;
  float rightCoef = 1.0f;
  PhaseCoefficients(x, leftCoef, rightCoef);
  // The stored coefficients are where the ramps start, so they are replaced only afterwards. When
  // x goes from 0.5 to -0.5, left rises from 1/3 to 1 while right falls from 1 to 1/3 in the same
  // block.
  mLeftMemory = SmoothRamped(left, n, mLeftCoef, leftCoef, mLeftMemory);
  mRightMemory = SmoothRamped(right, n, mRightCoef, rightCoef, mRightMemory);
  mSetting = x;
  mLeftCoef = leftCoef;
  mRightCoef = rightCoef;
}

void MidSideWidth::Init(float w) {
  mWidth = w;
  // The two gains add up to 1. w = 0 gives 0.5 and 0.5, which leaves the signal as it is; w = -1
  // gives 1 and 0, the sum on both channels; w = 1 gives 0 and 1, the difference with opposite
  // signs.
  mMidGain = static_cast<float>((1.0 - static_cast<double>(w)) / 2.0);
  mSideGain = static_cast<float>((1.0 + static_cast<double>(w)) / 2.0);
}

void MidSideWidth::Process(float* left, float* right, float w, int32_t n) {
  if (w == mWidth) {
    MidSideConstant(left, right, n, mMidGain, mSideGain);
    return;
  }
  // Must stay the same formula as in Init, or one width would give different gains depending on
  // how it was reached.
  const float midGain = static_cast<float>((1.0 - static_cast<double>(w)) / 2.0);
  const float sideGain = static_cast<float>((1.0 + static_cast<double>(w)) / 2.0);
  MidSideRamped(left, right, n, mMidGain, midGain, mSideGain, sideGain);
  mWidth = w;
  mMidGain = midGain;
  mSideGain = sideGain;
}

// The caller owns gain and must keep it between blocks, because it is the starting point of the
// next ramp. g is a plain factor, not decibels. An empty block still stores a new g.
void ApplyGainRamp(float& gain, float* left, float* right, float g, int32_t n) {
  if (g == gain) {
    GainConstant(left, right, n, g);
    return;
  }
  GainRamped(left, right, n, gain, g);
  gain = g;
}

// The result replaces the wet buffers and the dry ones are only read. mix is the caller's state,
// like gain above, with 0 for dry and 1 for wet.
void MixDryWet(float& mix, float* wetLeft, float* wetRight, const float* dryLeft,
               const float* dryRight, float m, int32_t n) {
  if (m == mix) {
    MixConstant(wetLeft, wetRight, dryLeft, dryRight, n, m);
    return;
  }
  MixRamped(wetLeft, wetRight, dryLeft, dryRight, n, mix, m);
  mix = m;
}

}  // namespace olvenna
