#include "engine/decay_filter.h"

#include <algorithm>
#include <complex>
#include <cstddef>
#include <numbers>

#include "engine/fft_plan.h"
#include "engine/spectral.h"

namespace olvenna {
namespace {

// Blocks up to this length are cheaper to run pass by pass than through FFTs.
constexpr int kDirectMaxLength = 32;

std::complex<double> IntegerPower(std::complex<double> z, int exponent) {
  std::complex<double> result(1.0, 0.0);
  while (exponent > 0) {
    if (exponent & 1) result *= z;
    z *= z;
    exponent >>= 1;
  }
  return result;
}

// Per recursion depth that uses transforms: the plan of the level's length m
// and the spectrum of (a + b·z⁻¹)^(m/2) at that length. Everything is built
// once per call and freed when the call ends, also when it ends by throwing
// (hence Build outside the constructor, so that the destructor always runs).
class DecayLevels {
 public:
  DecayLevels() = default;
  void Build(int length, float a, float b) {
    for (int m = length; m > kDirectMaxLength; m /= 2) {
      mPlans.push_back(nullptr);
      mPlans.back() = new FFTPlan();
      mPlans.back()->Init(m);
      mPowers.push_back(nullptr);
      mPowers.back() = new Spectrum(static_cast<size_t>(m / 2 + 1));
      FilterPower(m, a, b, *mPowers.back());
    }
  }
  ~DecayLevels() {
    for (FFTPlan* plan : mPlans) {
      if (!plan) continue;
      plan->Release();
      delete plan;
    }
    for (Spectrum* power : mPowers) delete power;
  }
  DecayLevels(const DecayLevels&) = delete;
  DecayLevels& operator=(const DecayLevels&) = delete;

  FFTPlan& Plan(int depth) { return *mPlans[static_cast<size_t>(depth)]; }
  const Complex* Power(int depth) const { return mPowers[static_cast<size_t>(depth)]->data(); }

 private:
  // The transform of the block {a, b, 0, …} of length m, raised to m/2.
  // Raising to a power multiplies the relative error of a bin by the
  // exponent. Float bins (a + b alone rounds by half an ulp) left errors of
  // 1e-3 of the signal at T = 131072 where the filter barely decays, and the
  // exponent reaches 2^19 for the longest inputs, so the bins are evaluated
  // and squared in double and only the result is rounded.
  static void FilterPower(int m, float a, float b, Spectrum& power) {
    const int bins = m / 2 + 1;
    const double step = -2.0 * std::numbers::pi / m;
    for (int k = 0; k < bins; ++k) {
      const std::complex<double> z = double(a) + double(b) * std::polar(1.0, step * k);
      const std::complex<double> p = IntegerPower(z, m / 2);
      power[static_cast<size_t>(k)] = Complex(static_cast<float>(p.real()), static_cast<float>(p.imag()));
    }
  }

  AlignedVector<FFTPlan*> mPlans;
  AlignedVector<Spectrum*> mPowers;
};

struct DecayWork {
  float a;
  float b;
  DecayLevels* levels;
  // Each of r, t, s holds 2T floats; a level of length m uses m of them from
  // its own offset and hands the part from offset + m to the next depth.
  float* r;
  float* t;
  float* s;
  float* p;    // one real block, zero-padded, on its way into a plan
  Complex* q;  // its spectrum
};

// The pass procedure itself, for blocks small enough that O(m²) is cheapest.
void DirectPasses(const float* u, int m, float a, float b, float* w) {
  std::copy(u, u + m, w);
  for (int i = 0; i < m; ++i) {
    // Descending, so every w[j - 1] read is still the value before this pass;
    // four at a time from the top, the rest one by one.
    int j = i + m;
    for (; j - 3 > i; j -= 4) {
      const float w4 = w[j - 4], w3 = w[j - 3], w2 = w[j - 2], w1 = w[j - 1], w0 = w[j];
      w[j] = a * w0 + b * w1;
      w[j - 1] = a * w1 + b * w2;
      w[j - 2] = a * w2 + b * w3;
      w[j - 3] = a * w3 + b * w4;
    }
    for (; j > i; --j) w[j] = a * w[j] + b * w[j - 1];
    w[i] = a * w[i];
  }
}

// dst[0..m) = (src[0..len) zero-padded to m) filtered by (a + b·z⁻¹)^(m/2),
// a linear convolution that fits in m without wrapping.
void MultiplyByFilterPower(const float* src, int len, FFTPlan& plan, const Complex* power,
                           DecayWork& work, float* dst) {
  const int m = plan.Length();
  const int bins = m / 2 + 1;
  std::copy(src, src + len, work.p);
  std::fill(work.p + len, work.p + m, 0.0f);
  std::copy(work.p, work.p + m, plan.TimeBuffer());
  plan.Forward();
  std::copy(plan.FreqBuffer(), plan.FreqBuffer() + bins, work.q);
  MultiplySpectra(work.q, power, bins);
  std::copy(work.q, work.q + bins, plan.FreqBuffer());
  plan.Inverse();
  std::copy(plan.TimeBuffer(), plan.TimeBuffer() + m, dst);
}

// m passes on u[0..m) (zeros above) into w[0..2m). u is consumed as scratch.
// The first half's passes are a smaller instance of the same problem; on
// everything at or beyond the half way point they are plain multiplications by
// (a + b·z⁻¹)^(m/2), which the transforms do in one go.
void DecayBlock(float* u, int m, int depth, size_t offset, DecayWork& work, float* w) {
  std::fill(w, w + 2 * m, 0.0f);
  if (m <= kDirectMaxLength) {
    DirectPasses(u, m, work.a, work.b, w);
    return;
  }
  const int e = m / 2;
  float* r = work.r + offset;
  float* t = work.t + offset;
  float* s = work.s + offset;
  const size_t next = offset + static_cast<size_t>(m);
  FFTPlan& plan = work.levels->Plan(depth);
  const Complex* power = work.levels->Power(depth);

  DecayBlock(u, e, depth + 1, next, work, r);
  std::copy(r, r + e, w);
  // Second half of the input after the first e passes, from output index e.
  MultiplyByFilterPower(u + e, e, plan, power, work, t);
  // What lies beyond index 2e only gets multiplied by the last e passes.
  MultiplyByFilterPower(t + e, e, plan, power, work, w + m);
  // State at indices e..2e after the first e passes, then the last e passes.
  for (int i = 0; i < e; ++i) u[i] = t[i] + r[e + i];
  DecayBlock(u, e, depth + 1, next, work, s);
  for (int i = 0; i < 2 * e; ++i) w[e + i] += s[i];
}

}  // namespace

void ApplyDecay(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y) {
  const size_t n = x.size();
  if (n == 0) {
    y.clear();
    return;
  }
  int length = 1;
  while (static_cast<size_t>(length) < n) length *= 2;
  const size_t twice = 2 * static_cast<size_t>(length);

  DecayLevels levels;
  levels.Build(length, a, b);
  AlignedVector<float> xs(static_cast<size_t>(length));
  std::copy(x.begin(), x.end(), xs.begin());
  y.assign(twice, 0.0f);
  AlignedVector<float> r(twice), t(twice), s(twice), p(static_cast<size_t>(length));
  Spectrum q(static_cast<size_t>(length / 2 + 1));
  DecayWork work{a, b, &levels, r.data(), t.data(), s.data(), p.data(), q.data()};

  DecayBlock(xs.data(), length, 0, 0, work, y.data());
  y.resize(2 * n);
}

}  // namespace olvenna
