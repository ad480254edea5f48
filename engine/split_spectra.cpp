/*
 * Converts half-spectra between interleaved complex bins and a split layout of eight reals
 * followed by eight imaginaries per group, and multiplies spectra in that layout. Input and
 * response spectra are converted first, their products are summed over a list of terms for a range
 * of groups, and the sums are turned back into bins. Bins 0 and N/2 share the first lane of group
 * 0, so the general complex product is wrong there and needs a separate correction before the sums
 * are converted back. Accumulators are contiguous groups, while the terms may be strided. No state
 * is kept between calls.
 */
#include "engine/split_spectra.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "engine/cpu_features.h"

namespace olvenna {

namespace {

// One group from eight packed bins: [r0 i0 r1 i1] … → [r0 … r7] [i0 … i7].
inline void SplitGroup(const Complex* b, __m128 scale, float* g) {
  // Relies on a Complex being two adjacent floats, real part first. The bins may lie at any
  // address, but g must be 16-byte aligned for the stores below.
  const float* f = reinterpret_cast<const float*>(b);
  const __m128 a0 = _mm_loadu_ps(f), a1 = _mm_loadu_ps(f + 4), a2 = _mm_loadu_ps(f + 8), a3 = _mm_loadu_ps(f + 12);
  // The even lanes of two vectors are the reals of four bins, and the odd lanes, taken further
  // down, are their imaginaries.
  _mm_store_ps(g, _mm_mul_ps(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0)), scale));
  _mm_store_ps(g + 4, _mm_mul_ps(_mm_shuffle_ps(a2, a3, _MM_SHUFFLE(2, 0, 2, 0)), scale));
  _mm_store_ps(g + 8, _mm_mul_ps(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1)), scale));
  _mm_store_ps(g + 12, _mm_mul_ps(_mm_shuffle_ps(a2, a3, _MM_SHUFFLE(3, 1, 3, 1)), scale));
}

// Here half is N/2, so bins holds half + 1 values. The stride counts floats from one group to the
// next: with three partitions interleaved it is 48, and group 2 of a partition starts 96 floats
// after its group 0.
void ToSplitImpl(const Complex* bins, int32_t half, float scale, float* groups, size_t stride) {
  const __m128 s = _mm_set1_ps(scale);
  const int32_t full = half / kSplitGroupBins;
  for (int32_t q = 0; q < full; ++q) SplitGroup(bins + size_t(q) * kSplitGroupBins, s, groups + size_t(q) * stride);
  const int32_t rest = half - full * kSplitGroupBins;
  if (rest > 0) {
    // A short last group is padded with zeros, so that nothing past the input is read and the
    // spare lanes add nothing to later products. With half = 12, group 1 takes bins 8 to 11 and
    // four zeros; bin 12 is left to the packed slot.
    Complex last[kSplitGroupBins] = {};
    std::copy(bins + size_t(full) * kSplitGroupBins, bins + half, last);
    SplitGroup(last, s, groups + size_t(full) * stride);
  }
  // Bins 0 and N/2 are real: the second goes where the first has no value.
  groups[kSplitGroupBins] = bins[half].real() * scale;
}

// One group at a time, its four running sums in registers across every term.
void MacSplitSse(float* acc, const float* const* x, const float* const* h, int32_t terms, size_t termGroupStride,
                 int32_t first, int32_t count) {
  // Groups are independent of each other, so a caller may cover a spectrum in several calls with
  // adjoining ranges. The sums start from what acc holds: it must be cleared before the first
  // term, and zero terms leave it unchanged.
  for (int32_t q = first; q < first + count; ++q) {
    float* a = acc + size_t(q) * kSplitGroupFloats;
    // The accumulator and the terms advance differently: at q = 2 and a term stride of 48, a is 32
    // floats in while the terms are read 96 floats in.
    const size_t at = size_t(q) * termGroupStride;
    __m128 r0 = _mm_load_ps(a), r1 = _mm_load_ps(a + 4);
    __m128 i0 = _mm_load_ps(a + 8), i1 = _mm_load_ps(a + 12);
    for (int32_t t = 0; t < terms; ++t) {
      const float* xp = x[t] + at;
      const float* hp = h[t] + at;
      const __m128 xr0 = _mm_load_ps(xp), xr1 = _mm_load_ps(xp + 4);
      const __m128 xi0 = _mm_load_ps(xp + 8), xi1 = _mm_load_ps(xp + 12);
      const __m128 hr0 = _mm_load_ps(hp), hr1 = _mm_load_ps(hp + 4);
      const __m128 hi0 = _mm_load_ps(hp + 8), hi1 = _mm_load_ps(hp + 12);
      // Real part xr·hr − xi·hi, imaginary part xr·hi + xi·hr: x = 1 + 2i and h = 3 + 4i add −5
      // and 10.
      r0 = _mm_sub_ps(_mm_add_ps(r0, _mm_mul_ps(xr0, hr0)), _mm_mul_ps(xi0, hi0));
      r1 = _mm_sub_ps(_mm_add_ps(r1, _mm_mul_ps(xr1, hr1)), _mm_mul_ps(xi1, hi1));
      i0 = _mm_add_ps(_mm_add_ps(i0, _mm_mul_ps(xr0, hi0)), _mm_mul_ps(xi0, hr0));
      i1 = _mm_add_ps(_mm_add_ps(i1, _mm_mul_ps(xr1, hi1)), _mm_mul_ps(xi1, hr1));
    }
    _mm_store_ps(a, r0), _mm_store_ps(a + 4, r1);
    _mm_store_ps(a + 8, i0), _mm_store_ps(a + 12, i1);
  }
}

// The pair on the 4-wide path: each channel as it runs alone.
void MacSplitPairSse(float* accL, float* accR, const float* const* xL, const float* const* xR, const float* const* h,
                     int32_t terms, size_t stride, int32_t first, int32_t count) {
  MacSplitSse(accL, xL, h, terms, stride, first, count);
  MacSplitSse(accR, xR, h, terms, stride, first, count);
}

// Four groups at a time, their eight running sums in registers across every
// term; then single groups.
OLVENNA_TARGET_AVX2_FMA void MacSplitAvx2(float* acc, const float* const* x, const float* const* h, int32_t terms,
                                          size_t stride, int32_t first, int32_t count) {
  // The loads are aligned 32-byte ones, so acc, each term and the stride must keep every group on
  // such a boundary. Fused multiply-adds round once where the 4-wide path rounds twice, so the two
  // paths can differ in the last bits.
  int32_t q = first;
  const int32_t end = first + count;
  for (; q + 4 <= end; q += 4) {
    float* a = acc + size_t(q) * kSplitGroupFloats;
    const size_t at = size_t(q) * stride;
    __m256 r0 = _mm256_load_ps(a), i0 = _mm256_load_ps(a + 8);
    __m256 r1 = _mm256_load_ps(a + 16), i1 = _mm256_load_ps(a + 24);
    __m256 r2 = _mm256_load_ps(a + 32), i2 = _mm256_load_ps(a + 40);
    __m256 r3 = _mm256_load_ps(a + 48), i3 = _mm256_load_ps(a + 56);
    for (int32_t t = 0; t < terms; ++t) {
      const float* xp = x[t] + at;
      const float* hp = h[t] + at;
// Uses xp and hp from the enclosing loop. OFF is the distance in floats from group q of the term,
// so multiples of stride reach the groups after it, whereas the accumulator's groups are always 16
// floats apart.
#define OLVENNA_MAC_GROUP(R, I, OFF)                          \
  {                                                           \
    const __m256 xr = _mm256_load_ps(xp + (OFF));             \
    const __m256 xi = _mm256_load_ps(xp + (OFF) + 8);         \
    const __m256 hr = _mm256_load_ps(hp + (OFF));             \
    const __m256 hi = _mm256_load_ps(hp + (OFF) + 8);         \
    R = _mm256_fnmadd_ps(xi, hi, _mm256_fmadd_ps(xr, hr, R)); \
    I = _mm256_fmadd_ps(xi, hr, _mm256_fmadd_ps(xr, hi, I));  \
  }
      OLVENNA_MAC_GROUP(r0, i0, 0)
      OLVENNA_MAC_GROUP(r1, i1, stride)
      OLVENNA_MAC_GROUP(r2, i2, 2 * stride)
      OLVENNA_MAC_GROUP(r3, i3, 3 * stride)
    }
    _mm256_store_ps(a, r0), _mm256_store_ps(a + 8, i0);
    _mm256_store_ps(a + 16, r1), _mm256_store_ps(a + 24, i1);
    _mm256_store_ps(a + 32, r2), _mm256_store_ps(a + 40, i2);
    _mm256_store_ps(a + 48, r3), _mm256_store_ps(a + 56, i3);
  }
  // Takes the groups that do not fill a block of four, with the same operations in the same order,
  // so a group's result does not depend on how the range was cut. For first = 3 and count = 6,
  // groups 3 to 6 go together, then 7 and 8 singly.
  for (; q < end; ++q) {
    float* a = acc + size_t(q) * kSplitGroupFloats;
    const size_t at = size_t(q) * stride;
    __m256 r0 = _mm256_load_ps(a), i0 = _mm256_load_ps(a + 8);
    for (int32_t t = 0; t < terms; ++t) {
      const float* xp = x[t] + at;
      const float* hp = h[t] + at;
      OLVENNA_MAC_GROUP(r0, i0, 0)
    }
#undef OLVENNA_MAC_GROUP
    _mm256_store_ps(a, r0), _mm256_store_ps(a + 8, i0);
  }
}


// Two groups of both channels at a time: eight running sums, the channels'
// operations in the order of the single-channel path.
OLVENNA_TARGET_AVX2_FMA void MacSplitPairAvx2(float* accL, float* accR, const float* const* xL,
                                              const float* const* xR, const float* const* h, int32_t terms,
                                              size_t stride, int32_t first, int32_t count) {
  int32_t q = first;
  const int32_t end = first + count;
// The response group is loaded once and serves both channels. Two groups of two channels need
// eight sums plus six loaded values, which fits the sixteen vector registers; four groups would
// need sixteen for the sums alone.
#define OLVENNA_MAC_PAIR(RL, IL, RR, IR, OFF)                   \
  {                                                             \
    const __m256 hr = _mm256_load_ps(hp + (OFF));               \
    const __m256 hi = _mm256_load_ps(hp + (OFF) + 8);           \
    const __m256 lr = _mm256_load_ps(lp + (OFF));               \
    const __m256 li = _mm256_load_ps(lp + (OFF) + 8);           \
    RL = _mm256_fnmadd_ps(li, hi, _mm256_fmadd_ps(lr, hr, RL)); \
    IL = _mm256_fmadd_ps(li, hr, _mm256_fmadd_ps(lr, hi, IL));  \
    const __m256 rr = _mm256_load_ps(rp + (OFF));               \
    const __m256 ri = _mm256_load_ps(rp + (OFF) + 8);           \
    RR = _mm256_fnmadd_ps(ri, hi, _mm256_fmadd_ps(rr, hr, RR)); \
    IR = _mm256_fmadd_ps(ri, hr, _mm256_fmadd_ps(rr, hi, IR));  \
  }
  for (; q + 2 <= end; q += 2) {
    const size_t at = size_t(q) * stride;
    float* al = accL + size_t(q) * kSplitGroupFloats;
    float* ar = accR + size_t(q) * kSplitGroupFloats;
    __m256 rl0 = _mm256_load_ps(al), il0 = _mm256_load_ps(al + 8);
    __m256 rl1 = _mm256_load_ps(al + 16), il1 = _mm256_load_ps(al + 24);
    __m256 rr0 = _mm256_load_ps(ar), ir0 = _mm256_load_ps(ar + 8);
    __m256 rr1 = _mm256_load_ps(ar + 16), ir1 = _mm256_load_ps(ar + 24);
    for (int32_t t = 0; t < terms; ++t) {
      const float* hp = h[t] + at;
      const float* lp = xL[t] + at;
      const float* rp = xR[t] + at;
      OLVENNA_MAC_PAIR(rl0, il0, rr0, ir0, 0)
      OLVENNA_MAC_PAIR(rl1, il1, rr1, ir1, stride)
    }
    _mm256_store_ps(al, rl0), _mm256_store_ps(al + 8, il0);
    _mm256_store_ps(al + 16, rl1), _mm256_store_ps(al + 24, il1);
    _mm256_store_ps(ar, rr0), _mm256_store_ps(ar + 8, ir0);
    _mm256_store_ps(ar + 16, rr1), _mm256_store_ps(ar + 24, ir1);
  }
  // Runs at most once, for the last group of an odd count.
  for (; q < end; ++q) {
    const size_t at = size_t(q) * stride;
    float* al = accL + size_t(q) * kSplitGroupFloats;
    float* ar = accR + size_t(q) * kSplitGroupFloats;
    __m256 rl0 = _mm256_load_ps(al), il0 = _mm256_load_ps(al + 8);
    __m256 rr0 = _mm256_load_ps(ar), ir0 = _mm256_load_ps(ar + 8);
    for (int32_t t = 0; t < terms; ++t) {
      const float* hp = h[t] + at;
      const float* lp = xL[t] + at;
      const float* rp = xR[t] + at;
      OLVENNA_MAC_PAIR(rl0, il0, rr0, ir0, 0)
    }
    _mm256_store_ps(al, rl0), _mm256_store_ps(al + 8, il0);
    _mm256_store_ps(ar, rr0), _mm256_store_ps(ar + 8, ir0);
  }
#undef OLVENNA_MAC_PAIR
}

}  // namespace

// Multiplying by exactly 1 changes no bit.
void ToSplit(const Complex* bins, int32_t count, float* groups, size_t groupStride) {
  // The count is N/2, not the number of bins: bins[count] is read as well.
  ToSplitImpl(bins, count, 1.0f, groups, groupStride);
}

// The factor reaches the packed N/2 value too. Since a product is linear in each operand, scaling
// one spectrum by 1/N scales every product made with it, and the inverse transform needs no pass
// of its own for that.
void ToSplitScaled(const Complex* bins, int32_t count, float scale, float* groups, size_t groupStride) {
  ToSplitImpl(bins, count, scale, groups, groupStride);
}

void ClearSplit(int32_t half, float* groups, size_t groupStride) {
  // Clears group by group because, with a stride above 16 floats, the groups of other spectra lie
  // in between and must survive.
  for (int32_t q = 0; q < SplitGroups(half); ++q)
    std::memset(groups + size_t(q) * groupStride, 0, sizeof(float) * kSplitGroupFloats);
}

// Reads contiguous groups only, and writes half + 1 bins.
void FromSplit(const float* groups, int32_t half, Complex* bins) {
  const int32_t full = half / kSplitGroupBins;
  for (int32_t q = 0; q < full; ++q) {
    const float* g = groups + size_t(q) * kSplitGroupFloats;
    float* f = reinterpret_cast<float*>(bins + size_t(q) * kSplitGroupBins);
    const __m128 r0 = _mm_load_ps(g), r1 = _mm_load_ps(g + 4), i0 = _mm_load_ps(g + 8), i1 = _mm_load_ps(g + 12);
    _mm_storeu_ps(f, _mm_unpacklo_ps(r0, i0));
    _mm_storeu_ps(f + 4, _mm_unpackhi_ps(r0, i0));
    _mm_storeu_ps(f + 8, _mm_unpacklo_ps(r1, i1));
    _mm_storeu_ps(f + 12, _mm_unpackhi_ps(r1, i1));
  }
  // The bins of a partial last group are copied singly, so the padding lanes never reach bins.
  // With half = 12, bin 10 comes from lane 2 of group 1.
  for (int32_t k = full * kSplitGroupBins; k < half; ++k) {
    const float* g = groups + size_t(full) * kSplitGroupFloats;
    const int32_t i = k % kSplitGroupBins;
    bins[k] = Complex(g[i], g[kSplitGroupBins + i]);
  }
  // The loops above have put the N/2 value into the imaginary part of bin 0. Both real bins are
  // therefore written last, from the packed slots.
  bins[half] = Complex(groups[kSplitGroupBins], 0.0f);
  bins[0] = Complex(groups[0], 0.0f);
}

// Computes x·h, plus add when it is not null, straight into interleaved bins. Only x may be
// strided; h and add must be contiguous groups.
void MultiplyAddSplitToBins(const float* x, size_t xGroupStride, const float* h, const float* add, int32_t half,
                            Complex* bins) {
  const int32_t groups = SplitGroups(half);
  for (int32_t q = 0; q < groups; ++q) {
    const float* xp = x + size_t(q) * xGroupStride;
    const float* hp = h + size_t(q) * kSplitGroupFloats;
    const float* ap = add ? add + size_t(q) * kSplitGroupFloats : nullptr;
    float out[2 * kSplitGroupBins];
    for (int o = 0; o < kSplitGroupBins; o += 4) {
      const __m128 xr = _mm_load_ps(xp + o), xi = _mm_load_ps(xp + kSplitGroupBins + o);
      const __m128 hr = _mm_load_ps(hp + o), hi = _mm_load_ps(hp + kSplitGroupBins + o);
      __m128 re = _mm_sub_ps(_mm_mul_ps(xr, hr), _mm_mul_ps(xi, hi));
      __m128 im = _mm_add_ps(_mm_mul_ps(xr, hi), _mm_mul_ps(xi, hr));
      if (ap) {
        re = _mm_add_ps(re, _mm_load_ps(ap + o));
        im = _mm_add_ps(im, _mm_load_ps(ap + kSplitGroupBins + o));
      }
      _mm_storeu_ps(out + 2 * o, _mm_unpacklo_ps(re, im));
      _mm_storeu_ps(out + 2 * o + 4, _mm_unpackhi_ps(re, im));
    }
    const int32_t first = q * kSplitGroupBins;
    // Goes through a local buffer so that a partial last group writes only its real bins: with
    // half = 12, the second group copies four of its eight.
    std::memcpy(bins + first, out, sizeof(Complex) * size_t(std::min(kSplitGroupBins, half - first)));
  }
  // Overwrites what the complex product left in bin 0. The packed slots of add are taken as they
  // stand, so they must already hold true sums for bins 0 and N/2.
  const float dc = x[0] * h[0], nyquist = x[kSplitGroupBins] * h[kSplitGroupBins];
  bins[half] = Complex(add ? add[kSplitGroupBins] + nyquist : nyquist, 0.0f);
  bins[0] = Complex(add ? add[0] + dc : dc, 0.0f);
}

void MultiplyAccumulateSplitPair(float* accL, float* accR, const float* const* xL, const float* const* xR,
                                 const float* const* h, int32_t terms, size_t termGroupStride, int32_t first,
                                 int32_t count, SimdPath path) {
  PickKernel(path, MacSplitPairSse, MacSplitPairAvx2)(accL, accR, xL, xR, h, terms, termGroupStride, first, count);
}

// Call it once group 0 has been accumulated. The kernels treat the packed lane as one complex
// number: x holding 2 and 3 with h holding 5 and 7 gives −11 and 29 instead of 10 and 21. The two
// slots are replaced, not added to, so the list must contain every term that belongs in acc,
// including those accumulated by earlier calls.
void FixPackedFirstBin(float* acc, const float* const* x, const float* const* h, int32_t terms) {
  float dc = 0.0f, nyquist = 0.0f;
  for (int32_t t = 0; t < terms; ++t) {
    dc += x[t][0] * h[t][0];
    nyquist += x[t][kSplitGroupBins] * h[t][kSplitGroupBins];
  }
  acc[0] = dc;
  acc[kSplitGroupBins] = nyquist;
}

void MultiplyAccumulateSplit(float* acc, const float* const* x, const float* const* h, int32_t terms,
                             size_t termGroupStride, int32_t first, int32_t count, SimdPath path) {
  PickKernel(path, MacSplitSse, MacSplitAvx2)(acc, x, h, terms, termGroupStride, first, count);
}

}  // namespace olvenna
