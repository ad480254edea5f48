/*
 * Evaluates the filter's response on the half circle in double and squares it repeatedly, dropping
 * scaled float copies into the levels' spectra along the way. ComputePowers picks one of two
 * kernels with the same signature; the vector one hands the bins that do not fill a block to the
 * scalar one. Both store a power before squaring past it, so the deepest levels are filled first
 * and level 0 last.
 */
#include "synth/decay_powers.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "engine/cpu_features.h"

namespace olvenna::decay {
namespace {

void PowersScalar(const PowerTargets& to, const HalfCircle& circle, double a, double b, int begin, int end) {
  // Earlier squarings belong to levels that have no entry in power or scale: with log2Length 4 and
  // 2 levels, p = 2 stores level 1 and p = 3 level 0.
  const int firstStored = to.log2Length - to.levels;
  for (int bin = begin; bin < end; ++bin) {
    double c, s;
    circle.At(bin, c, s);
    double re = a + b * c, im = -b * s;
    for (int p = 0; p < to.log2Length; ++p) {
      const int d = to.log2Length - 1 - p;
      // Bin 6 goes to index 3 of level 1, but level 2 skips it, since 6 & 3 is 2.
      if (p >= firstStored && d >= to.firstLevel && (bin & ((1 << d) - 1)) == 0) {
        const double scale = to.scale[d];
        to.power[d][bin >> d] = Complex(static_cast<float>(re * scale), static_cast<float>(im * scale));
      }
      // Held apart because the imaginary part still needs the old re.
      const double r2 = re * re - im * im;
      im = 2.0 * re * im;
      re = r2;
    }
  }
}

// Stores four bins (bin … bin + 3, bin a multiple of 4) where level d wants them.
OLVENNA_TARGET_AVX2_FMA inline void StorePowers4(const PowerTargets& to, int d, int bin, __m256d re, __m256d im) {
  // From level 2 up, only the first of the four bins can lie on the stride.
  if ((bin & ((1 << d) - 1)) != 0) return;
  const __m256d scale = _mm256_set1_pd(to.scale[d]);
  const __m128 fr = _mm256_cvtpd_ps(_mm256_mul_pd(re, scale));
  const __m128 fi = _mm256_cvtpd_ps(_mm256_mul_pd(im, scale));
  float* out = reinterpret_cast<float*>(to.power[d] + (bin >> d));
  const __m128 lo = _mm_unpacklo_ps(fr, fi), hi = _mm_unpackhi_ps(fr, fi);
  if (d == 0) {  // all four bins
    _mm_storeu_ps(out, lo);
    _mm_storeu_ps(out + 4, hi);
  } else if (d == 1) {  // bins 0 and 2
    _mm_storeu_ps(out, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(1, 0, 1, 0)));
  } else {  // bin 0
    // Writes one complex value only; the next index belongs to another block of bins.
    _mm_storel_pi(reinterpret_cast<__m64*>(out), lo);
  }
}

OLVENNA_TARGET_AVX2_FMA inline void Square(__m256d& re, __m256d& im) {
  const __m256d r2 = _mm256_fmsub_pd(re, re, _mm256_mul_pd(im, im));
  im = _mm256_mul_pd(_mm256_add_pd(re, re), im);
  re = r2;
}

OLVENNA_TARGET_AVX2_FMA inline void StartChain(const HalfCircle& circle, double a, double b, int bin, __m256d& re,
                                               __m256d& im) {
  alignas(32) double r[4], i[4];
  for (int l = 0; l < 4; ++l) {
    double c, s;
    circle.At(bin + l, c, s);
    r[l] = a + b * c;
    i[l] = -b * s;
  }
  re = _mm256_load_pd(r);
  im = _mm256_load_pd(i);
}

// Three chains of four bins side by side: a squaring waits for the one
// before, so a single chain would leave the multipliers idle.
OLVENNA_TARGET_AVX2_FMA void PowersAvx2(const PowerTargets& to, const HalfCircle& circle, double a, double b,
                                        int begin, int end) {
  const int firstStored = to.log2Length - to.levels;
  int bin = begin;
  // StorePowers4 needs a multiple of 4.
  for (; bin % 4 != 0 && bin < end; ++bin) PowersScalar(to, circle, a, b, bin, bin + 1);
  for (; bin + 12 <= end; bin += 12) {
    __m256d r0, i0, r1, i1, r2, i2;
    StartChain(circle, a, b, bin, r0, i0);
    StartChain(circle, a, b, bin + 4, r1, i1);
    StartChain(circle, a, b, bin + 8, r2, i2);
    for (int p = 0; p < to.log2Length; ++p) {
      const int d = to.log2Length - 1 - p;
      if (p >= firstStored && d >= to.firstLevel) {
        StorePowers4(to, d, bin, r0, i0);
        StorePowers4(to, d, bin + 4, r1, i1);
        StorePowers4(to, d, bin + 8, r2, i2);
      }
      Square(r0, i0);
      Square(r1, i1);
      Square(r2, i2);
    }
  }
  // For T = 32, 17 bins make one block of 12 and leave 5 here.
  PowersScalar(to, circle, a, b, bin, end);
}

}  // namespace

// Both ends of the octant are stored, as At reads index mEighth itself.
HalfCircle::HalfCircle(int length) : mLength(length), mEighth(std::max(1, length / 8)) {
  mCos.resize(size_t(mEighth) + 1);
  mSin.resize(size_t(mEighth) + 1);
  for (int k = 0; k <= mEighth; ++k) {
    const double angle = 2.0 * std::numbers::pi * k / length;
    mCos[size_t(k)] = std::cos(angle);
    mSin[size_t(k)] = std::sin(angle);
  }
}

void ComputePowers(const PowerTargets& to, const HalfCircle& circle, double a, double b, SimdPath path) {
  const int length = 1 << to.log2Length;
  // The range is the same whichever levels are wanted, so a bin meets the same kernel in every
  // call on one path.
  PickKernel(path, PowersScalar, PowersAvx2)(to, circle, a, b, 0, length / 2 + 1);
}

}  // namespace olvenna::decay
