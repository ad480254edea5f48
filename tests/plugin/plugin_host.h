#pragma once
// Drives an Olvenna object the way a host does: set-up, then process calls
// of chosen sizes with double buffers.

#include <algorithm>
#include <vector>

#include "plugin/olvenna.h"
#include "support/impulse_check.h"
#include "support/synthesised_ir.h"

namespace olvenna::test {

struct StereoSignal {
  std::vector<double> left, right;
  size_t size() const { return left.size(); }
};

// Processes `in` in calls whose sizes cycle through `pattern` (0 allowed).
inline StereoSignal RunCalls(Olvenna& plug, const StereoSignal& in, const std::vector<int>& pattern) {
  StereoSignal out{std::vector<double>(in.size()), std::vector<double>(in.size())};
  size_t pos = 0;
  for (size_t call = 0; pos < in.size(); ++call) {
    const int n = int(std::min<size_t>(size_t(pattern[call % pattern.size()]), in.size() - pos));
    std::vector<double> il(in.left.begin() + long(pos), in.left.begin() + long(pos) + n);
    std::vector<double> ir(in.right.begin() + long(pos), in.right.begin() + long(pos) + n);
    std::vector<double> ol(size_t(n) + 1), orr(size_t(n) + 1);
    double* ins[2] = {il.data(), ir.data()};
    double* outs[2] = {ol.data(), orr.data()};
    plug.ProcessBlock(ins, outs, n);
    std::copy(ol.begin(), ol.begin() + n, out.left.begin() + long(pos));
    std::copy(orr.begin(), orr.begin() + n, out.right.begin() + long(pos));
    pos += size_t(n);
  }
  return out;
}

// One process call without audio: lets the plug-in launch or swap.
inline void Poll(Olvenna& plug) {
  double l = 0, r = 0;
  double* in[2] = {&l, &r};
  double* out[2] = {&l, &r};
  plug.ProcessBlock(in, out, 0);
}

// A unit impulse into both inputs, then silence: `frames` frames in calls
// whose sizes cycle through `pattern`.
inline StereoSignal ImpulseThrough(Olvenna& plug, size_t frames, const std::vector<int>& pattern) {
  StereoSignal in{std::vector<double>(frames), std::vector<double>(frames)};
  in.left[0] = in.right[0] = 1.0;
  return RunCalls(plug, in, pattern);
}

// An impulse brings back on both channels the response synthesised for
// `values` at the plug-in's set-up, after the latency the plug-in reports:
// checked over `frames` frames (0: the whole response and two blocks more),
// in calls of `pattern` (empty: one internal block each).
inline void ExpectImpulseGives(Olvenna& plug, const ParamValues& values, size_t frames = 0,
                               std::vector<int> pattern = {}) {
  const int block = plug.InternalBlockSize();
  const std::vector<float> ir = SynthesisedIr(values, plug.InternalSampleRate(), block);
  const int latency = plug.GetLatency();
  if (frames == 0) frames = ir.size() + size_t(latency) + 2 * size_t(block);
  if (pattern.empty()) pattern = {block};
  const StereoSignal out = ImpulseThrough(plug, frames, pattern);
  ExpectBothChannelsAreResponse(out.left, out.right, latency, ir);
}

}  // namespace olvenna::test
