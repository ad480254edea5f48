/*
 * Multiplies arrays of complex floats element by element, either in place or added to an
 * accumulator. Each operation has an SSE and an AVX2 kernel, and the public functions at the end
 * let PickKernel choose between them by `path`. Every kernel takes four values per step and leaves
 * the remaining zero to three to a scalar helper, so a count of 10 means two vector steps and two
 * scalar ones. Loads and stores are the unaligned kind.
 */
#include "engine/complex_kernels.h"

#include <immintrin.h>

#include "engine/cpu_features.h"

namespace olvenna {
namespace {

// Both parts are computed before d is written, because each needs the old real and imaginary
// values.
inline void MulScalar(Complex& d, const Complex& s) {
  const float re = d.real() * s.real() - d.imag() * s.imag();
  const float im = d.real() * s.imag() + d.imag() * s.real();
  d = Complex(re, im);
}

inline void MacScalar(Complex& a, const Complex& x, const Complex& h) {
  const float re = a.real() + (x.real() * h.real() - x.imag() * h.imag());
  const float im = a.imag() + (x.real() * h.imag() + x.imag() * h.real());
  a = Complex(re, im);
}

// Four complex values: [r0 i0 r1 i1] [r2 i2 r3 i3] -> re = [r0 r1 r2 r3], im = [i0 i1 i2 i3].
inline void Deinterleave(const Complex* p, __m128& re, __m128& im) {
  const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(p));
  const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(p) + 4);
  // The mask takes elements 0 and 2 of a, then of b, which are the real parts; the next one takes
  // 1 and 3, the imaginary parts.
  re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// Inverse of Deinterleave: the low halves pair up as r0 i0 r1 i1, the high halves as r2 i2 r3 i3.
inline void Interleave(Complex* p, __m128 re, __m128 im) {
  _mm_storeu_ps(reinterpret_cast<float*>(p), _mm_unpacklo_ps(re, im));
  _mm_storeu_ps(reinterpret_cast<float*>(p) + 4, _mm_unpackhi_ps(re, im));
}

OLVENNA_TARGET_AVX2_FMA void MacAvx2(Complex* acc, const Complex* x, const Complex* h, int32_t count) {
  // Interleaved form: acc += x * h with one duplicate/swap per operand, no
  // de-interleaving needed in 256-bit lanes.
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    float* a = reinterpret_cast<float*>(acc + k);
    const __m256 xv = _mm256_loadu_ps(reinterpret_cast<const float*>(x + k));
    const __m256 hv = _mm256_loadu_ps(reinterpret_cast<const float*>(h + k));
    const __m256 hre = _mm256_moveldup_ps(hv);           // hr hr
    const __m256 him = _mm256_movehdup_ps(hv);           // hi hi
    const __m256 xsw = _mm256_permute_ps(xv, 0xB1);      // xi xr
    const __m256 t = _mm256_mul_ps(xsw, him);            // xi*hi, xr*hi
    // fmaddsub subtracts t in the even places and adds it in the odd ones. For x = 1+2i and h =
    // 3+4i, xv·hre is [3, 6] and t is [8, 4], giving [-5, 10], the product -5+10i. The first
    // product is not rounded before t is applied, so the last bits can differ from the SSE
    // kernel's.
    const __m256 prod = _mm256_fmaddsub_ps(xv, hre, t);  // xr*hr - xi*hi, xi*hr + xr*hi
    _mm256_storeu_ps(a, _mm256_add_ps(_mm256_loadu_ps(a), prod));
  }
  for (; k < count; ++k) MacScalar(acc[k], x[k], h[k]);
}

OLVENNA_TARGET_AVX2_FMA void MulAvx2(Complex* dst, const Complex* src, int32_t count) {
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    float* d = reinterpret_cast<float*>(dst + k);
    const __m256 dv = _mm256_loadu_ps(d);
    const __m256 sv = _mm256_loadu_ps(reinterpret_cast<const float*>(src + k));
    const __m256 sre = _mm256_moveldup_ps(sv);
    const __m256 sim = _mm256_movehdup_ps(sv);
    const __m256 dsw = _mm256_permute_ps(dv, 0xB1);
    // The same scheme as MacAvx2 with dst as the first factor; dv was loaded before this store
    // overwrites it.
    _mm256_storeu_ps(d, _mm256_fmaddsub_ps(dv, sre, _mm256_mul_ps(dsw, sim)));
  }
  for (; k < count; ++k) MulScalar(dst[k], src[k]);
}

void MulSse(Complex* dst, const Complex* src, int32_t count) {
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    __m128 dr, di, sr, si;
    Deinterleave(dst + k, dr, di);
    Deinterleave(src + k, sr, si);
    const __m128 re = _mm_sub_ps(_mm_mul_ps(dr, sr), _mm_mul_ps(di, si));
    const __m128 im = _mm_add_ps(_mm_mul_ps(dr, si), _mm_mul_ps(di, sr));
    Interleave(dst + k, re, im);
  }
  for (; k < count; ++k) MulScalar(dst[k], src[k]);
}

void MacSse(Complex* acc, const Complex* x, const Complex* h, int32_t count) {
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    __m128 ar, ai, xr, xi, hr, hi;
    Deinterleave(acc + k, ar, ai);
    Deinterleave(x + k, xr, xi);
    Deinterleave(h + k, hr, hi);
    ar = _mm_add_ps(ar, _mm_sub_ps(_mm_mul_ps(xr, hr), _mm_mul_ps(xi, hi)));
    ai = _mm_add_ps(ai, _mm_add_ps(_mm_mul_ps(xr, hi), _mm_mul_ps(xi, hr)));
    Interleave(acc + k, ar, ai);
  }
  for (; k < count; ++k) MacScalar(acc[k], x[k], h[k]);
}

}  // namespace

// src may be dst itself, which squares the values, since every step reads both operands before it
// stores. The two kernels need identical signatures to be interchangeable here.
void MultiplySpectra(Complex* dst, const Complex* src, int32_t count, SimdPath path) {
  PickKernel(path, MulSse, MulAvx2)(dst, src, count);
}

void MultiplyAccumulateSpectra(Complex* acc, const Complex* x, const Complex* h, int32_t count, SimdPath path) {
  PickKernel(path, MacSse, MacAvx2)(acc, x, h, count);
}

}  // namespace olvenna
