#pragma once
// Audio for the test host: noise buffers and runs in host-sized calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "vst3/hosted_plugin.h"

namespace olvenna::test {

using Buffers = std::vector<std::vector<double>>;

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

}  // namespace olvenna::test
