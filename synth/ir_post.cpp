/*
 * Free functions without shared state that rewrite the caller's response: the mirror and the
 * high-pass fill a new buffer and move it in, while the onset cut and the scaling edit the
 * existing one.
 */
#include "synth/ir_post.h"

#include <cmath>
#include <utility>

#include "synth/fir.h"

namespace olvenna {

void ReverseIr(AlignedVector<float>& ir, float reversePercent) {
  const int n = int(ir.size());
  if (reversePercent <= 0.0f || n < 2) return;
  // With n = 5 and 50 %, k = 2 and the result is x2 x1 x0 x1 x2, still five samples.
  int k = int(float(n - 1) * (reversePercent / 100.0f));
  if (k > n - 1) k = n - 1;  // a percentage above 100 would read past the start
  if (k <= 0) return;
  AlignedVector<float> out(ir.size());
  for (int i = 0; i <= k; ++i) out[size_t(i)] = ir[size_t(k - i)];
  for (int i = 1; i < n - k; ++i) out[size_t(k + i)] = ir[size_t(i)];
  ir = std::move(out);
}

void LowCutIr(AlignedVector<float>& ir, int cutoffHz, int taps, int sampleRate) {
  if (cutoffHz <= 0 || cutoffHz > sampleRate / 2 || taps <= 0 || ir.empty()) return;
  const float fc = float(cutoffHz) / float(sampleRate);
  AlignedVector<float> h;
  DesignHighPassFir(h, fc, taps);
  AlignedVector<float> out;
  ConvolveLinear(ir, h, out, 0);
  ir = std::move(out);
}

void OnsetCutIr(AlignedVector<float>& ir, float onsetPercent, int generatorLength) {
  // An empty response makes a = −1, so nothing is erased.
  int a = int(std::floor(onsetPercent / 100.0f * float(generatorLength)));
  if (a >= generatorLength) a = generatorLength - 1;
  if (a > int(ir.size()) - 1) a = int(ir.size()) - 1;
  if (a > 0) ir.erase(ir.begin(), ir.begin() + a);
}

void NormalizeIrEnergy(AlignedVector<float>& ir) {
  float energy = 0.0f;
  for (float v : ir) energy += v * v;
  // Silence has energy 0 and never reaches the division.
  if (energy > 1.0f)
    for (float& v : ir) v /= energy;
}

}  // namespace olvenna
