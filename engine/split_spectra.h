#pragma once
// Spectra in the convolution's split layout: bins in groups of eight, each
// group eight real parts followed by eight imaginary parts (the last group
// padded with zeros). A complex product is then four plain multiply-adds on
// whole registers, with no shuffling, where the interleaved layout needs a
// shuffle per operand; and the convolution's sum over partitions keeps its
// running sums in registers from the first partition to the last.
//
// The spectra are those of real signals of even length N, whose first and
// last bins (0 and N/2) are real: the last one's value is kept in the
// imaginary part of the first, so N/2 bins fill whole groups (a transform of
// 128 points takes 8 groups instead of 9). The products of those two bins
// are real products, which FixPackedFirstBin computes after the complex
// kernel got them wrong.
//
// Consecutive groups of one spectrum lie `groupStride` floats apart: 16 for
// a spectrum on its own; P·16 for P spectra stored group by group (group q
// of every spectrum, then group q + 1 …), the layout of the convolution's
// partitions, so that the groups one call multiplies over all partitions
// are one contiguous stretch of memory. (Spectrum by spectrum, a call of a
// 20 s response read 230 short runs scattered over 15 MB, and waited for
// memory most of its time.)
//
// Every call here is [any-thread] (real-time safe; the tags of
// framework/thread_contract.h). Pointers to groups must be 32-byte aligned; in SplitStore (64-byte aligned) every group is one cache
// line.

#include <cstdint>

#include "engine/aligned_vector.h"
#include "engine/cpu_features.h"

namespace olvenna {

inline constexpr int32_t kSplitGroupBins = 8;
inline constexpr int32_t kSplitGroupFloats = 2 * kSplitGroupBins;

// Storage for split spectra: groups on cache-line boundaries.
using SplitStore = std::vector<float, AlignmentAllocator<float, 64>>;

inline int32_t SplitGroups(int32_t bins) { return (bins + kSplitGroupBins - 1) / kSplitGroupBins; }

// The half + 1 bins of a real transform of 2·half points (interleaved, as
// FFTPlan writes them) → split groups, the padding zeroed.
void ToSplit(const Complex* bins, int32_t half, float* groups, size_t groupStride = kSplitGroupFloats);
// The same, each bin multiplied by `scale`.
void ToSplitScaled(const Complex* bins, int32_t half, float scale, float* groups,
                   size_t groupStride = kSplitGroupFloats);
// Zeroes the groups of one spectrum of `half` bins.
void ClearSplit(int32_t half, float* groups, size_t groupStride);
// Split groups of one spectrum on its own → its half + 1 interleaved bins.
void FromSplit(const float* groups, int32_t half, Complex* bins);

// acc[q] += Σ_t x[t][q] · h[t][q] for the groups q in [first, first + count),
// the terms t = 0 … terms − 1 added in that order. Each x[t] and h[t] points
// at the first group of a split spectrum whose groups lie `termGroupStride`
// floats apart; acc is a spectrum on its own. `path`: see cpu_features.h.
void MultiplyAccumulateSplit(float* acc, const float* const* x, const float* const* h, int32_t terms,
                             size_t termGroupStride, int32_t first, int32_t count, SimdPath path = SimdPath::kAuto);

// The same for a stereo pair on shared response spectra: accL += Σ xL[t]·h[t]
// and accR += Σ xR[t]·h[t], each bit for bit as MultiplyAccumulateSplit
// alone gives it, with every group of h read once for both channels: the
// products of a long response are bound by how fast the second-level cache
// delivers their operands (16 bytes per product alone, 12 together).
void MultiplyAccumulateSplitPair(float* accL, float* accR, const float* const* xL, const float* const* xR,
                                 const float* const* h, int32_t terms, size_t termGroupStride, int32_t first,
                                 int32_t count, SimdPath path = SimdPath::kAuto);

// Redoes the first bin of acc (the real bins 0 and N/2) with real products:
// acc[0] = Σ_t x[t][0]·h[t][0] for each of the two, replacing what the
// complex kernel left there. For the call whose groups include the first.
void FixPackedFirstBin(float* acc, const float* const* x, const float* const* h, int32_t terms);

// The product of two spectra of `half` bins, plus a third if `add` is not
// null, as the half + 1 interleaved bins an inverse transform reads:
// bins[k] = add[k] + x[k] · h[k], the real bins 0 and N/2 by real products.
// x's groups lie `xGroupStride` floats apart (a slot of a convolver's delay
// line), h's and add's 16 (spectra on their own). One pass instead of
// clearing, accumulating into and converting a spectrum.
void MultiplyAddSplitToBins(const float* x, size_t xGroupStride, const float* h, const float* add, int32_t half,
                            Complex* bins);

}  // namespace olvenna
