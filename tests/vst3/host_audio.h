#pragma once
// Audio and values for the test host: noise buffers, runs in host-sized
// calls, the default parameter values.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "plugin/ir_inputs.h"
#include "support/impulse_check.h"
#include "support/synthesised_ir.h"
#include "vst3/hosted_plugin.h"

namespace olvenna::test {

using Buffers = std::vector<std::vector<double>>;

// The parameter defaults in index order, as the stored state holds them.
inline std::vector<double> Defaults() {
  const ParamValues d = DefaultParamValues();
  return {d.begin(), d.end()};
}

// Noise whose samples are floats, so 32- and 64-bit hosts feed the same.
inline Buffers Noise(int channels, int frames, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  Buffers b(std::size_t(channels), std::vector<double>(std::size_t(frames), 0.0));
  for (auto& ch : b)
    for (auto& x : ch) x = dist(rng);
  return b;
}

// Runs `frames` frames through the plug-in in host calls of `callSize`;
// `before(offset, changes)` may queue parameter changes for each call.
inline void RunInCalls(HostedPlugin& plugin, Buffers& in, Buffers& out, int callSize,
                       const std::function<void(int, ParamChanges&)>& before = {}) {
  const int frames = int(in[0].size());
  for (int at = 0; at < frames; at += callSize) {
    ParamChanges changes;
    if (before) before(at, changes);
    ASSERT_EQ(plugin.Process(in, out, std::min(callSize, frames - at), &changes, at), Steinberg::kResultOk);
  }
}

// A unit impulse into both inputs, then silence, in host calls of
// `callSize`: both outputs.
inline Buffers ImpulseThrough(HostedPlugin& plugin, int frames, int callSize,
                              const std::function<void(int, ParamChanges&)>& before = {}) {
  Buffers in(2, std::vector<double>(std::size_t(frames))), out = in;
  in[0][0] = in[1][0] = 1.0;
  RunInCalls(plugin, in, out, callSize, before);
  return out;
}

// An impulse brings back on both channels the response synthesised for
// `values` at this set-up, after the latency the plug-in reports: checked
// over `frames` frames (0: the whole response and two blocks more), in host
// calls of `callSize` (0: the block size).
inline void ExpectImpulseGives(HostedPlugin& plugin, const std::vector<double>& values, int rate, int block,
                               int frames = 0, int callSize = 0,
                               const std::function<void(int, ParamChanges&)>& before = {}) {
  ParamValues v{};
  std::copy(values.begin(), values.end(), v.begin());
  const std::vector<float> ir = SynthesisedIr(v, rate, block);
  const int latency = int(plugin.Processor()->getLatencySamples());
  if (frames == 0) frames = int(ir.size()) + latency + 2 * block;
  const Buffers out = ImpulseThrough(plugin, frames, callSize == 0 ? block : callSize, before);
  ExpectBothChannelsAreResponse(out[0], out[1], latency, ir);
}

}  // namespace olvenna::test
