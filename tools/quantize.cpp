#include "tools/quantize.h"

#include <cmath>

namespace olvenna::cli {
namespace {

// xorshift64*: small, fast, and the same sequence on every machine (the
// standard library's distributions are not).
class Uniform {
 public:
  // In [0, 1), 2^-53 apart.
  double Next() {
    mState ^= mState >> 12;
    mState ^= mState << 25;
    mState ^= mState >> 27;
    return double((mState * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53;
  }

 private:
  uint64_t mState = 0x9E3779B97F4A7C15ULL;
};

}  // namespace

long Quantize(const std::vector<float>& in, int bits, std::vector<int32_t>& out) {
  const double scale = std::ldexp(1.0, bits - 1);  // full scale in steps
  const double lo = -scale, hi = scale - 1.0;
  const int shift = 32 - bits;
  const bool dither = bits < 32;
  Uniform u;
  long clipped = 0;
  out.resize(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    double v = double(in[i]) * scale;
    if (dither) v += u.Next() - u.Next();
    v = std::isnan(v) ? 0.0 : std::floor(v + 0.5);
    if (v < lo || v > hi) {
      ++clipped;
      v = v < lo ? lo : hi;
    }
    out[i] = int32_t(uint32_t(int64_t(v)) << shift);
  }
  return clipped;
}

}  // namespace olvenna::cli
