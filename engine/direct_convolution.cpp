#include "engine/direct_convolution.h"

#include <immintrin.h>

#include "engine/cpu_features.h"

namespace olvenna {
namespace {

OLVENNA_TARGET_AVX2_FMA inline float HorizontalSum(__m256 s) {
  __m128 q = _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
  q = _mm_add_ps(q, _mm_movehl_ps(q, q));
  q = _mm_add_ss(q, _mm_shuffle_ps(q, q, 1));
  return _mm_cvtss_f32(q);
}

// A single output: the taps in registers of eight, four running sums so
// that the additions do not wait for each other.
OLVENNA_TARGET_AVX2_FMA float DotAvx2(const float* a, const float* b, int32_t n) {
  __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
  int32_t j = 0;
  for (; j + 32 <= n; j += 32) {
    s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + j), _mm256_loadu_ps(b + j), s0);
    s1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + j + 8), _mm256_loadu_ps(b + j + 8), s1);
    s2 = _mm256_fmadd_ps(_mm256_loadu_ps(a + j + 16), _mm256_loadu_ps(b + j + 16), s2);
    s3 = _mm256_fmadd_ps(_mm256_loadu_ps(a + j + 24), _mm256_loadu_ps(b + j + 24), s3);
  }
  for (; j + 8 <= n; j += 8) s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + j), _mm256_loadu_ps(b + j), s0);
  float sum = HorizontalSum(_mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3)));
  for (; j < n; ++j) sum += a[j] * b[j];
  return sum;
}

template <bool kMasked>
OLVENNA_TARGET_AVX2_FMA inline __m256 Load8(const float* p, __m256i mask) {
  if constexpr (kMasked) return _mm256_maskload_ps(p, mask);
  return _mm256_loadu_ps(p);
}

// Eight outputs from x, four taps at a time in four running sums; with
// kMasked only the first `lanes` outputs are read and written (masked loads
// and stores touch nothing beyond them).
template <bool kMasked>
OLVENNA_TARGET_AVX2_FMA void EightOutputs(const float* r, int32_t taps, const float* x, float* y, int32_t lanes) {
  const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(lanes), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
  int32_t j = 0;
  for (; j + 4 <= taps; j += 4) {
    a0 = _mm256_fmadd_ps(_mm256_broadcast_ss(r + j), Load8<kMasked>(x + j, mask), a0);
    a1 = _mm256_fmadd_ps(_mm256_broadcast_ss(r + j + 1), Load8<kMasked>(x + j + 1, mask), a1);
    a2 = _mm256_fmadd_ps(_mm256_broadcast_ss(r + j + 2), Load8<kMasked>(x + j + 2, mask), a2);
    a3 = _mm256_fmadd_ps(_mm256_broadcast_ss(r + j + 3), Load8<kMasked>(x + j + 3, mask), a3);
  }
  for (; j < taps; ++j) a0 = _mm256_fmadd_ps(_mm256_broadcast_ss(r + j), Load8<kMasked>(x + j, mask), a0);
  const __m256 sum = _mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3));
  if constexpr (kMasked)
    _mm256_maskstore_ps(y, mask, sum);
  else
    _mm256_storeu_ps(y, sum);
}

// 8·kVectors outputs from x, each tap broadcast once for all of them; two
// running sums per vector (two taps at a time), enough to keep both
// multiply-add units busy.
template <int kVectors>
OLVENNA_TARGET_AVX2_FMA inline void WideOutputs(const float* r, int32_t taps, const float* x, float* y) {
  __m256 a[kVectors], b[kVectors];
  for (int v = 0; v < kVectors; ++v) a[v] = b[v] = _mm256_setzero_ps();
  int32_t j = 0;
  for (; j + 2 <= taps; j += 2) {
    const __m256 h = _mm256_broadcast_ss(r + j);
    const __m256 g = _mm256_broadcast_ss(r + j + 1);
    // Unrolled, the sums stay in registers (without: 0.059 ns per tap and
    // output against 0.025, 128 taps).
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) {
      a[v] = _mm256_fmadd_ps(h, _mm256_loadu_ps(x + j + 8 * v), a[v]);
      b[v] = _mm256_fmadd_ps(g, _mm256_loadu_ps(x + j + 1 + 8 * v), b[v]);
    }
  }
  if (j < taps) {
    const __m256 h = _mm256_broadcast_ss(r + j);
    for (int v = 0; v < kVectors; ++v) a[v] = _mm256_fmadd_ps(h, _mm256_loadu_ps(x + j + 8 * v), a[v]);
  }
  for (int v = 0; v < kVectors; ++v) _mm256_storeu_ps(y + 8 * v, _mm256_add_ps(a[v], b[v]));
}

// Thirty-two outputs at a time, then sixteen, then eight with four taps at
// a time; of the last one to seven, three and more as eight with their lanes
// masked, one or two alone. Measured on the development machine, per tap
// and output, 128 taps: 0.027 ns (32 at a time), 0.045 ns (8; with one
// running sum, as before, the sums waited for each other: 0.12 ns), 0.12 ns
// (single outputs; a masked eight costs as much as eight).
OLVENNA_TARGET_AVX2_FMA void ConvolveDirectAvx2(const float* r, int32_t taps, const float* x, float* y,
                                                int32_t count) {
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) WideOutputs<4>(r, taps, x + i, y + i);
  if (i + 16 <= count) {
    WideOutputs<2>(r, taps, x + i, y + i);
    i += 16;
  }
  if (i + 8 <= count) {
    EightOutputs<false>(r, taps, x + i, y + i, 8);
    i += 8;
  }
  // One or two outputs alone are cheaper than eight with lanes masked.
  if (count - i > 2)
    EightOutputs<true>(r, taps, x + i, y + i, count - i);
  else
    for (; i < count; ++i) y[i] = DotAvx2(r, x + i, taps);
}

float DotSse(const float* a, const float* b, int32_t n) {
  __m128 s = _mm_setzero_ps();
  int32_t j = 0;
  for (; j + 4 <= n; j += 4) s = _mm_add_ps(s, _mm_mul_ps(_mm_loadu_ps(a + j), _mm_loadu_ps(b + j)));
  s = _mm_add_ps(s, _mm_movehl_ps(s, s));
  s = _mm_add_ss(s, _mm_shuffle_ps(s, s, 1));
  float sum = _mm_cvtss_f32(s);
  for (; j < n; ++j) sum += a[j] * b[j];
  return sum;
}

void ConvolveDirectSse(const float* r, int32_t taps, const float* x, float* y, int32_t count) {
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    const float* p = x + i;
    for (int32_t j = 0; j < taps; ++j) {
      const __m128 h = _mm_set1_ps(r[j]);
      a0 = _mm_add_ps(a0, _mm_mul_ps(h, _mm_loadu_ps(p + j)));
      a1 = _mm_add_ps(a1, _mm_mul_ps(h, _mm_loadu_ps(p + j + 4)));
      a2 = _mm_add_ps(a2, _mm_mul_ps(h, _mm_loadu_ps(p + j + 8)));
      a3 = _mm_add_ps(a3, _mm_mul_ps(h, _mm_loadu_ps(p + j + 12)));
    }
    _mm_storeu_ps(y + i, a0);
    _mm_storeu_ps(y + i + 4, a1);
    _mm_storeu_ps(y + i + 8, a2);
    _mm_storeu_ps(y + i + 12, a3);
  }
  for (; i < count; ++i) y[i] = DotSse(r, x + i, taps);
}

}  // namespace

void ConvolveDirect(const float* reversed, int32_t taps, const float* window, float* out, int32_t count,
                    SimdPath path) {
  PickKernel(path, &ConvolveDirectSse, &ConvolveDirectAvx2)(reversed, taps, window, out, count);
}

}  // namespace olvenna
