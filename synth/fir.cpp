#include "synth/fir.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>

#include "engine/fft_plan.h"
#include "engine/complex_kernels.h"

namespace olvenna {
namespace {

// out[i + k] += a[i]·b[k], one row of a at a time, four b taps per step.
void ConvolveDirect(const AlignedVector<float>& a, const AlignedVector<float>& b, AlignedVector<float>& out) {
  const size_t la = a.size();
  const size_t lb = b.size();
  out.assign(la + lb - 1, 0.0f);
  const float* bp = b.data();
  for (size_t i = 0; i < la; ++i) {
    const float ai = a[i];
    float* o = out.data() + i;
    size_t k = 0;
    for (; k + 4 <= lb; k += 4) {
      o[k] += bp[k] * ai;
      o[k + 1] += bp[k + 1] * ai;
      o[k + 2] += bp[k + 2] * ai;
      o[k + 3] += bp[k + 3] * ai;
    }
    for (; k < lb; ++k) o[k] += bp[k] * ai;
  }
}

// Forward transform of v zero-padded to the plan's length, into spec.
void ForwardPadded(FFTPlan& plan, const AlignedVector<float>& v, Spectrum& spec) {
  float* time = plan.TimeBuffer();
  std::copy(v.begin(), v.end(), time);
  std::fill(time + v.size(), time + plan.Length(), 0.0f);
  plan.Forward();
  std::copy(plan.FreqBuffer(), plan.FreqBuffer() + plan.Bins(), spec.begin());
}

// A smooth length at least lc holds the whole linear convolution, so the
// circular product does not wrap.
void ConvolveFft(const AlignedVector<float>& a, const AlignedVector<float>& b, AlignedVector<float>& out) {
  const int lc = static_cast<int>(a.size() + b.size() - 1);
  out.resize(static_cast<size_t>(lc));
  FFTPlan plan;
  plan.Init(FFTPlan::FastLength(lc));
  const int bins = plan.Bins();
  Spectrum specB(static_cast<size_t>(bins));
  Spectrum specA(static_cast<size_t>(bins));
  ForwardPadded(plan, b, specB);
  ForwardPadded(plan, a, specA);
  MultiplySpectra(specA.data(), specB.data(), bins);
  std::copy(specA.begin(), specA.end(), plan.FreqBuffer());
  plan.Inverse();
  std::copy(plan.TimeBuffer(), plan.TimeBuffer() + lc, out.begin());
  plan.Release();
}

}  // namespace

void DesignHighPassFir(AlignedVector<float>& h, float cutoff, int32_t length) {
  if (length < 2) {
    // The window needs two end points; a single tap cannot shape a spectrum,
    // so it passes the signal through rather than divide by zero.
    h.assign(length < 1 ? 0 : 1, 1.0f);
    return;
  }
  h.assign(static_cast<size_t>(length), 0.0f);
  const int32_t n = length - 1;
  const int32_t ctr = n / 2;
  const double pi = std::numbers::pi;
  const double fc = cutoff;
  for (int32_t j = 0; j <= n; ++j) {
    // A unit impulse at the centre minus the ideal low-pass.
    const int32_t d = j - ctr;
    const float s = d == 0 ? static_cast<float>(1.0 - 2.0 * fc)
                           : static_cast<float>(std::sin(2.0 * pi * fc * d) / (-pi * d));
    const float w = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * j / n));
    h[static_cast<size_t>(j)] = s * w;
  }
}

void ConvolveLinear(const AlignedVector<float>& a, const AlignedVector<float>& b, AlignedVector<float>& out,
                    int32_t method) {
  if (method != 0 && method != 1) return;
  if (a.empty() || b.empty()) {
    // An empty factor has no full convolution; without this, the length
    // la + lb − 1 would wrap around.
    out.clear();
    return;
  }
  // Built aside so that out may be one of the inputs (the IR convolved in place).
  AlignedVector<float> result;
  if (method == 0)
    ConvolveDirect(a, b, result);
  else
    ConvolveFft(a, b, result);
  out = std::move(result);
}

}  // namespace olvenna
