/*
 * Runs the decay over a short block without transforms. The scalar routine makes one pass at a
 * time; the two vector kernels fuse eight passes into a sweep, using taps that MakeFusedTaps must
 * first derive from the same a and b. Each routine copies the input to the output, zeroes the rest
 * and works there in place, so correctness hangs on the order of reads and writes.
 */
#include "synth/decay_direct.h"

#include <immintrin.h>

#include <algorithm>

namespace olvenna::decay {
namespace {

// The pass procedure as defined.
void DirectPassesScalar(const float* u, int m, int end, float a, float b, float* w) {
  if (u != w) std::copy(u, u + m, w);  // in place: the input is there already
  std::fill(w + m, w + end, 0.0f);
  for (int i = 0; i < m; ++i) {
    // Descending, so every w[j - 1] read is still the value before this pass.
    for (int j = std::min(i + m, end - 1); j > i; --j) w[j] = a * w[j] + b * w[j - 1];
    // Comes last because the loop above still needed the old w[i] for w[i + 1]; later passes start
    // higher, so this value is final.
    w[i] = a * w[i];
  }
}

void DirectPassesSse(const float* u, int m, int end, const FusedTaps& taps, float* w) {
  if (u != w) std::copy(u, u + m, w);  // in place: the input is there already
  std::fill(w + m, w + end, 0.0f);
  __m128 h[kFusedPasses + 1];
  for (int t = 0; t <= kFusedPasses; ++t) h[t] = _mm_set1_ps(taps.bulk[t]);
  for (int i = 0; i < m; i += kFusedPasses) {
    const int top = std::min(i + m + kFusedPasses, end);
    // With i, m and end multiples of 8, the chunks tile the span without remainder: m = 128, end =
    // 256, i = 0 gives indices 8 to 135, 32 chunks.
    for (int j = top - 4; j >= i + kFusedPasses; j -= 4) {
      __m128 acc = _mm_mul_ps(h[0], _mm_loadu_ps(w + j));
      for (int t = 1; t <= kFusedPasses; ++t) acc = _mm_add_ps(acc, _mm_mul_ps(h[t], _mm_loadu_ps(w + j - t)));
      _mm_storeu_ps(w + j, acc);
    }
    // Only now may w[i] to w[i + 7] change, as the lowest chunk above read down to w[i]. Both
    // halves are summed before either is stored, since they share these inputs.
    __m128 lo = _mm_mul_ps(_mm_loadu_ps(taps.frozen[0]), _mm_set1_ps(w[i]));
    __m128 hi = _mm_mul_ps(_mm_loadu_ps(taps.frozen[0] + 4), _mm_set1_ps(w[i]));
    for (int c = 1; c < kFusedPasses; ++c) {
      const __m128 v = _mm_set1_ps(w[i + c]);
      lo = _mm_add_ps(lo, _mm_mul_ps(_mm_loadu_ps(taps.frozen[c]), v));
      hi = _mm_add_ps(hi, _mm_mul_ps(_mm_loadu_ps(taps.frozen[c] + 4), v));
    }
    _mm_storeu_ps(w + i, lo);
    _mm_storeu_ps(w + i + 4, hi);
  }
}

OLVENNA_TARGET_AVX2_FMA void DirectPassesAvx2(const float* u, int m, int end, const FusedTaps& taps, float* w) {
  if (u != w) std::copy(u, u + m, w);  // in place: the input is there already
  std::fill(w + m, w + end, 0.0f);
  __m256 h[kFusedPasses + 1];
  for (int t = 0; t <= kFusedPasses; ++t) h[t] = _mm256_set1_ps(taps.bulk[t]);
  __m256 frozen[kFusedPasses];
  for (int c = 0; c < kFusedPasses; ++c) frozen[c] = _mm256_loadu_ps(taps.frozen[c]);
  for (int i = 0; i < m; i += kFusedPasses) {
    const int top = std::min(i + m + kFusedPasses, end);
    for (int j = top - 8; j >= i + kFusedPasses; j -= 8) {
      // Three partial sums: the chain of nine dependent multiply-adds would
      // otherwise set the pace.
      __m256 s0 = _mm256_mul_ps(h[0], _mm256_loadu_ps(w + j));
      __m256 s1 = _mm256_mul_ps(h[1], _mm256_loadu_ps(w + j - 1));
      __m256 s2 = _mm256_mul_ps(h[2], _mm256_loadu_ps(w + j - 2));
      s0 = _mm256_fmadd_ps(h[3], _mm256_loadu_ps(w + j - 3), s0);
      s1 = _mm256_fmadd_ps(h[4], _mm256_loadu_ps(w + j - 4), s1);
      s2 = _mm256_fmadd_ps(h[5], _mm256_loadu_ps(w + j - 5), s2);
      s0 = _mm256_fmadd_ps(h[6], _mm256_loadu_ps(w + j - 6), s0);
      s1 = _mm256_fmadd_ps(h[7], _mm256_loadu_ps(w + j - 7), s1);
      s2 = _mm256_fmadd_ps(h[8], _mm256_loadu_ps(w + j - 8), s2);
      // Stored only after all nine loads, which overlap these eight floats.
      _mm256_storeu_ps(w + j, _mm256_add_ps(_mm256_add_ps(s0, s1), s2));
    }
    __m256 acc = _mm256_mul_ps(frozen[0], _mm256_broadcast_ss(w + i));
    for (int c = 1; c < kFusedPasses; ++c) acc = _mm256_fmadd_ps(frozen[c], _mm256_broadcast_ss(w + i + c), acc);
    _mm256_storeu_ps(w + i, acc);
  }
}

}  // namespace

FusedTaps MakeFusedTaps(float a, float b) {
  FusedTaps taps{};
  double h[kFusedPasses + 1][kFusedPasses + 1] = {};  // h_q, in double
  h[0][0] = 1.0;
  for (int q = 1; q <= kFusedPasses; ++q)
    for (int t = 0; t <= q; ++t)
      h[q][t] = (t < q ? double(a) * h[q - 1][t] : 0.0) + (t > 0 ? double(b) * h[q - 1][t - 1] : 0.0);
  for (int t = 0; t <= kFusedPasses; ++t) taps.bulk[t] = static_cast<float>(h[kFusedPasses][t]);
  // Column j holds what input i + j adds to the eight frozen samples. For q = 1, pass i leaves
  // a·v[i + 1] + b·v[i] and pass i + 1 scales that by a: ab in column 0, a² in column 1.
  for (int j = 0; j < kFusedPasses; ++j)
    for (int q = j; q < kFusedPasses; ++q) taps.frozen[j][q] = static_cast<float>(double(a) * h[q][q - j]);
  return taps;
}

void DirectPasses(const float* u, int m, int end, float a, float b, const FusedTaps& taps, SimdPath path, float* w) {
  // A sweep always reads and writes eight samples from i on, which would overrun a shorter block.
  if (m < kFusedPasses)
    DirectPassesScalar(u, m, end, a, b, w);
  else
    PickKernel(path, DirectPassesSse, DirectPassesAvx2)(u, m, end, taps, w);
}

}  // namespace olvenna::decay
