#pragma once
// Float samples to the integers of a 16-, 24- or 32-bit file.

#include <cstdint>
#include <vector>

namespace olvenna::cli {

// Scales `in` (full scale ±1) to `bits`-bit integers, placed in the upper
// bits of each int32 as libsndfile's sf_write_int takes them. Reducing to 16
// or 24 bits adds TPDF dither of ±1 step (the difference of two uniform
// values) before rounding, so that the error is noise independent of the
// signal rather than distortion; its generator has a fixed seed, so equal
// input gives equal files. 32 bits are rounded without dither. Samples
// beyond full scale are clipped; returns how many were.
long Quantize(const std::vector<float>& in, int bits, std::vector<int32_t>& out);

}  // namespace olvenna::cli
