/*
 * Applies a smoothing filter, a mid/side width, a gain and a dry/wet mix to stereo blocks in
 * place. Each step hands its new setting to a LinearRamp, runs the samples still on the ramp one
 * at a time, advances the ramp by the whole block and gives the remainder to a loop with a fixed
 * coefficient. Those fixed loops work four samples at a time with SSE, except the filter's, where
 * each output needs the one before. Ramps and filter memories carry over between calls, so Init
 * precedes the first Process and blocks must arrive in stream order.
 */
#include "engine/output_stage.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace olvenna {
namespace {

// The vector loops load a whole group of samples before storing any, which
// matches the sample-by-sample result only when no two buffers share memory.
bool Disjoint(const float* a, const float* b, int32_t n) {
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  const std::uintptr_t bytes = static_cast<std::uintptr_t>(n) * sizeof(float);
  // Buffers that merely touch count as disjoint: with n = 4, byte ranges 0-16 and 16-32 pass.
  return pa + bytes <= pb || pb + bytes <= pa;
}

// ---- phase offset ----------------------------------------------------------

void PhaseCoefficients(float x, float& left, float& right) {
  const float a = std::fabs(x);
  // Only one channel is smoothed; the other gets 1 and passes through. x = 0.5 gives k = 0.5 / 1.5
  // = 1/3 on the left, x = -0.5 the same on the right, and x = 0 leaves both at 1.
  const float k = (1.0f - a) / (1.0f + a);
  left = x >= 0.0f ? k : 1.0f;
  right = x >= 0.0f ? 1.0f : k;
}

// Returns the filter memory after the samples.
float SmoothConstant(float* x, int32_t n, float coef, float y) {
  if (coef == 1.0f) return n > 0 ? x[n - 1] : y;  // y + 1·(x − y) is x, exactly
  for (int32_t i = 0; i < n; ++i) {
    y = y + coef * (x[i] - y);
    x[i] = y;
  }
  return y;
}

// The ramp's samples of this call, then the rest at its target.
float Smooth(float* x, int32_t n, LinearRamp& coef, float y) {
  const int32_t ramped = coef.Remaining(n);
  for (int32_t i = 0; i < ramped; ++i) {
    y = y + coef.At(i) * (x[i] - y);
    x[i] = y;
  }
  // Advance comes after the loop because At(i) counts from the ramp's position at the start of the
  // call.
  coef.Advance(n);
  return SmoothConstant(x + ramped, n - ramped, coef.mTo, y);
}

// ---- mid/side --------------------------------------------------------------

inline void MidSide1(float& left, float& right, float gm, float gs) {
  // Both sums are taken before either channel is overwritten. With the gains MidSideWidth sets,
  // the result is left - w·right and right - w·left: w = 0 changes nothing, w = -1 puts the sum in
  // both channels.
  const float mid = left + right;
  const float side = right - left;
  left = gm * mid - gs * side;
  right = gs * side + gm * mid;
}

void MidSideConstant(float* left, float* right, int32_t n, float gm, float gs) {
  int32_t i = 0;
  if (Disjoint(left, right, n)) {
    const __m128 vm = _mm_set1_ps(gm);
    const __m128 vs = _mm_set1_ps(gs);
    for (; i + 4 <= n; i += 4) {
      // Unaligned loads, since the caller passes left + ramped, which can start at any sample.
      const __m128 l = _mm_loadu_ps(left + i);
      const __m128 r = _mm_loadu_ps(right + i);
      const __m128 mid = _mm_mul_ps(vm, _mm_add_ps(l, r));
      const __m128 side = _mm_mul_ps(vs, _mm_sub_ps(r, l));
      _mm_storeu_ps(left + i, _mm_sub_ps(mid, side));
      _mm_storeu_ps(right + i, _mm_add_ps(side, mid));
    }
  }
  // Takes the last n mod 4 samples, or the whole run when the buffers overlap and i is still 0.
  for (; i < n; ++i) MidSide1(left[i], right[i], gm, gs);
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

// ---- mix -------------------------------------------------------------------

bool MixDisjoint(const float* wl, const float* wr, const float* dl, const float* dr, int32_t n) {
  // The dry pair is not compared with itself: both are only read, so they may be one buffer.
  return Disjoint(wl, wr, n) && Disjoint(wl, dl, n) && Disjoint(wl, dr, n) && Disjoint(wr, dl, n) &&
         Disjoint(wr, dr, n);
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
      _mm_storeu_ps(wl + i, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(wetL, dryL), vm), dryL));
      _mm_storeu_ps(wr + i, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(wetR, dryR), vm), dryR));
    }
  }
  for (; i < n; ++i) {
    // m = 0 gives dry and m = 1 wet; wet 1, dry 0.2 and m = 0.25 give 0.8 · 0.25 + 0.2 = 0.4.
    wl[i] = (wl[i] - dl[i]) * m + dl[i];
    wr[i] = (wr[i] - dr[i]) * m + dr[i];
  }
}

}  // namespace

void LinearRamp::Init(float value, int32_t length) {
  mFrom = mTo = value;
  mLength = std::max(length, 1);
  // Marks the ramp as finished, so the first block starts at the value itself without a glide.
  mDone = mLength;
}

void LinearRamp::Retarget(float target) {
  // Callers retarget on every block; without this test an unchanged target would restart the ramp
  // each time.
  if (target == mTo) return;
  // Read before mTo and mDone change, so a ramp interrupted midway continues from the value it had
  // reached, without a jump, over the full length again.
  mFrom = At(0);
  mTo = target;
  mDone = 0;
}

void PhaseOffsetFilter::Init(float x, int32_t rampLength) {
  mLeftMemory = 0.0f;
  mRightMemory = 0.0f;
  mSetting = x;
  float left = 1.0f, right = 1.0f;
  PhaseCoefficients(x, left, right);
  mLeftCoef.Init(left, rampLength);
  mRightCoef.Init(right, rampLength);
}

void PhaseOffsetFilter::Process(float* left, float* right, float x, int32_t n) {
  // Spares the coefficient computation while x stays the same. When x changes sign, both channels
  // ramp: 0.5 to -0.5 takes the left from 1/3 to 1 and the right from 1 to 1/3.
  if (x != mSetting) {
    float l = 1.0f, r = 1.0f;
    PhaseCoefficients(x, l, r);
    mLeftCoef.Retarget(l);
    mRightCoef.Retarget(r);
    mSetting = x;
  }
  mLeftMemory = Smooth(left, n, mLeftCoef, mLeftMemory);
  mRightMemory = Smooth(right, n, mRightCoef, mRightMemory);
}

void MidSideWidth::Init(float w, int32_t rampLength) {
  mWidth = w;
  mMidGain.Init(static_cast<float>((1.0 - static_cast<double>(w)) / 2.0), rampLength);
  mSideGain.Init(static_cast<float>((1.0 + static_cast<double>(w)) / 2.0), rampLength);
}

void MidSideWidth::Process(float* left, float* right, float w, int32_t n) {
  if (w != mWidth) {
    // Same formulas as in Init, w = 0.5 giving 0.25 and 0.75; they must stay identical in both
    // places.
    mMidGain.Retarget(static_cast<float>((1.0 - static_cast<double>(w)) / 2.0));
    mSideGain.Retarget(static_cast<float>((1.0 + static_cast<double>(w)) / 2.0));
    mWidth = w;
  }
  // The larger count covers both gains: a tiny change of w may round to the same float in one of
  // them, whose ramp then never starts.
  const int32_t ramped = std::max(mMidGain.Remaining(n), mSideGain.Remaining(n));
  for (int32_t i = 0; i < ramped; ++i) MidSide1(left[i], right[i], mMidGain.At(i), mSideGain.At(i));
  mMidGain.Advance(n);
  mSideGain.Advance(n);
  MidSideConstant(left + ramped, right + ramped, n - ramped, mMidGain.mTo, mSideGain.mTo);
}

void ApplyGainRamp(LinearRamp& gain, float* left, float* right, float g, int32_t n) {
  gain.Retarget(g);
  const int32_t ramped = gain.Remaining(n);
  for (int32_t i = 0; i < ramped; ++i) {
    const float v = gain.At(i);
    left[i] *= v;
    right[i] *= v;
  }
  gain.Advance(n);
  GainConstant(left + ramped, right + ramped, n - ramped, gain.mTo);
}

void MixDryWet(LinearRamp& mix, float* wetLeft, float* wetRight, const float* dryLeft, const float* dryRight, float m,
               int32_t n) {
  mix.Retarget(m);
  const int32_t ramped = mix.Remaining(n);
  for (int32_t i = 0; i < ramped; ++i) {
    const float v = mix.At(i);
    wetLeft[i] = (wetLeft[i] - dryLeft[i]) * v + dryLeft[i];
    wetRight[i] = (wetRight[i] - dryRight[i]) * v + dryRight[i];
  }
  mix.Advance(n);
  MixConstant(wetLeft + ramped, wetRight + ramped, dryLeft + ramped, dryRight + ramped, n - ramped, mix.mTo);
}

}  // namespace olvenna
