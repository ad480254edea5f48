#include "engine/input_guard.h"

#include <immintrin.h>

#include <bit>
#include <cmath>
#include <limits>

namespace olvenna {
namespace {

// The rule for one sample, and for the vectors' tail.
template <typename T>
inline float GuardOne(T x, int64_t i, InputGuardCount& count) {
  const T bound = T(kInputBound);
  const T magnitude = std::fabs(x);
  if (magnitude <= bound) return float(x);  // false for NaN
  if (count.first < 0) count.first = i;
  if (!(magnitude <= std::numeric_limits<T>::max())) {
    ++count.nonFinite;
    return 0.0f;
  }
  ++count.limited;
  return float(x < 0 ? -bound : bound);
}

// Counts the lanes set in the two masks (bit k: lane k) of the samples at
// `i`.
inline void Tally(int nonFinite, int limited, int64_t i, InputGuardCount& count) {
  if ((nonFinite | limited) == 0) return;
  if (count.first < 0) count.first = i + std::countr_zero(unsigned(nonFinite | limited));
  count.nonFinite += std::popcount(unsigned(nonFinite));
  count.limited += std::popcount(unsigned(limited));
}

}  // namespace

InputGuardCount GuardInput(const float* in, float* out, int64_t count) {
  InputGuardCount result;
  const __m128 signMask = _mm_set1_ps(-0.0f);
  const __m128 bound = _mm_set1_ps(kInputBound), lowest = _mm_set1_ps(-kInputBound);
  const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 x = _mm_loadu_ps(in + i);
    const __m128 magnitude = _mm_andnot_ps(signMask, x);
    // Not (|x| <= FLT_MAX): NaN and ±inf. Greater than the bound: the huge
    // finite ones and ±inf.
    const __m128 nonFinite = _mm_cmpnle_ps(magnitude, largest);
    const __m128 beyond = _mm_cmpgt_ps(magnitude, bound);
    // max(NaN, lowest) is `lowest`; the non-finite lanes are zeroed after.
    const __m128 limited = _mm_min_ps(_mm_max_ps(x, lowest), bound);
    _mm_storeu_ps(out + i, _mm_andnot_ps(nonFinite, limited));
    const int nf = _mm_movemask_ps(nonFinite);
    Tally(nf, _mm_movemask_ps(beyond) & ~nf, i, result);
  }
  for (; i < count; ++i) out[i] = GuardOne(in[i], i, result);
  return result;
}

InputGuardCount GuardInput(const double* in, float* out, int64_t count) {
  InputGuardCount result;
  const __m128d signMask = _mm_set1_pd(-0.0);
  const __m128d bound = _mm_set1_pd(double(kInputBound)), lowest = _mm_set1_pd(-double(kInputBound));
  const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128d x[2] = {_mm_loadu_pd(in + i), _mm_loadu_pd(in + i + 2)};
    // Not (|x| <= bound): NaN, ±inf and the huge finite ones. Four good
    // samples take the bare conversion. The audio callback converts every
    // call's input here: the full rule on every sample took 0.65 ns a
    // sample (1.1-1.7 % of the callback at block 64), this takes 0.23, less
    // than the compiler's scalar conversion (0.28; make bench, one thread).
    const __m128d magnitude[2] = {_mm_andnot_pd(signMask, x[0]), _mm_andnot_pd(signMask, x[1])};
    const __m128d beyond[2] = {_mm_cmpnle_pd(magnitude[0], bound), _mm_cmpnle_pd(magnitude[1], bound)};
    if (_mm_movemask_pd(_mm_or_pd(beyond[0], beyond[1])) == 0) {
      _mm_storeu_ps(out + i, _mm_movelh_ps(_mm_cvtpd_ps(x[0]), _mm_cvtpd_ps(x[1])));
      continue;
    }
    int nf = 0, big = 0;
    __m128 halves[2];
    for (int h = 0; h < 2; ++h) {
      const __m128d nonFinite = _mm_cmpnle_pd(magnitude[h], largest);
      const __m128d limited = _mm_andnot_pd(nonFinite, _mm_min_pd(_mm_max_pd(x[h], lowest), bound));
      halves[h] = _mm_cvtpd_ps(limited);
      nf |= _mm_movemask_pd(nonFinite) << (2 * h);
      big |= _mm_movemask_pd(beyond[h]) << (2 * h);
    }
    _mm_storeu_ps(out + i, _mm_movelh_ps(halves[0], halves[1]));
    Tally(nf, big & ~nf, i, result);
  }
  for (; i < count; ++i) out[i] = GuardOne(in[i], i, result);
  return result;
}

}  // namespace olvenna
