#pragma once
// Audio and values for the test host: noise buffers, runs in host-sized
// calls, the default parameter values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "plugin/factory_presets.h"
#include "plugin/ir_inputs.h"
#include "support/impulse_check.h"
#include "support/synthesised_ir.h"
#include "vst3_host/hosted_plugin.h"

namespace olvenna::test {

using Buffers = std::vector<std::vector<double>>;

// The parameter defaults in index order, as the stored state holds them.
inline std::vector<double> Defaults() {
  const ParamValues d = DefaultParamValues();
  return {d.begin(), d.end()};
}

// A factory preset's values in index order.
inline std::vector<double> PresetValues(const char* name) {
  const ParamValues& v = FactoryPresetAt(FindFactoryPreset(name)).mValues;
  return {v.begin(), v.end()};
}
inline ParamValues ToParamValues(const std::vector<double>& values) {
  ParamValues v{};
  std::copy(values.begin(), values.end(), v.begin());
  return v;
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
  const std::vector<float> ir = SynthesisedIr(ToParamValues(values), rate, block);
  const int latency = int(plugin.Processor()->getLatencySamples());
  if (frames == 0) frames = int(ir.size()) + latency + 2 * block;
  const Buffers out = ImpulseThrough(plugin, frames, callSize == 0 ? block : callSize, before);
  ExpectBothChannelsAreResponse(out[0], out[1], latency, ir);
}

// Inputs convolved with their responses and summed, one channel: the
// response, times `scale`, starts `delay` frames after its input.
struct ConvolutionTerm {
  const std::vector<double>* input;
  const std::vector<float>* response;
  int delay = 0;
  double scale = 1.0;
};

// Compares `out`, both channels, with the sum of the terms' inputs
// (channel by channel) convolved with their responses directly in double:
// every frame of the dense windows (first frame, count) and a spread of the
// others.
// The tolerance is a float convolution's rounding on the frame's own terms
// (3e-7 of the sum of |h x| over them, the engine's bound) plus the
// transforms', which grows with the norm of the response: the worst frame
// of these tests needs 4.2e-7 of that norm (unit-range input, 44.1 to
// 96 kHz, every call pattern); the bound allows 2e-6, so a tap left out
// shows once |h[k] x| passes it. An input sample beyond unit range raises
// the transforms' rounding in proportion for as long as a response still
// holds it, on both channels (the stereo stage sums them): the norm term
// grows with it for those frames.
inline void ExpectConvolution(const std::vector<std::vector<ConvolutionTerm>>& channels, const Buffers& out,
                              const std::vector<std::pair<int, int>>& denseWindows) {
  // The frame checked after n: the next one inside a window, else a step
  // on, but never past a window's start.
  const auto next = [&](int n, int step) {
    int to = n + step;
    for (const auto& [first, count] : denseWindows) {
      if (n >= first && n < first + count) return n + 1;
      if (first > n) to = std::min(to, first);
    }
    return to;
  };
  // The samples beyond unit range, and the frames whose output holds them.
  struct Loud {
    int from, to;
    double size;
  };
  std::vector<Loud> loud;
  for (const auto& terms : channels)
    for (const ConvolutionTerm& t : terms)
      for (int k = 0; k < int(t.input->size()); ++k)
        if (std::fabs((*t.input)[size_t(k)]) > 1.0)
          loud.push_back({k, k + t.delay + int(t.response->size()), std::fabs((*t.input)[size_t(k)])});
  for (size_t ch = 0; ch < channels.size(); ++ch) {
    SCOPED_TRACE(testing::Message() << "channel " << ch);
    const std::vector<double>& y = out[ch];
    const int frames = int(y.size());
    // Each term's non-zero input frames: the sums skip the silence.
    std::vector<std::vector<int>> nonZero;
    double norm = 0;
    for (const ConvolutionTerm& t : channels[ch]) {
      nonZero.emplace_back();
      for (int k = 0; k < int(t.input->size()); ++k)
        if ((*t.input)[size_t(k)] != 0.0) nonZero.back().push_back(k);
      double hh = 0;
      for (float h : *t.response) hh += double(h) * h;
      norm = std::max(norm, std::fabs(t.scale) * std::sqrt(hh));
    }
    const int step = std::max(1, frames / 700);
    int failures = 0;
    for (int n = 0; n < frames && failures < 5; n = next(n, step)) {
      double want = 0, magnitude = 0;
      for (size_t t = 0; t < channels[ch].size(); ++t) {
        const ConvolutionTerm& term = channels[ch][t];
        const std::vector<float>& h = *term.response;
        const std::vector<int>& nz = nonZero[t];
        const int last = n - term.delay;
        for (auto k = std::lower_bound(nz.begin(), nz.end(), last - int(h.size()) + 1); k != nz.end() && *k <= last;
             ++k) {
          const double p = term.scale * double(h[size_t(last - *k)]) * (*term.input)[size_t(*k)];
          want += p;
          magnitude += std::fabs(p);
        }
      }
      double peak = 1.0;
      for (const Loud& l : loud)
        if (n >= l.from && n < l.to) peak = std::max(peak, l.size);
      // Written so that a non-finite output fails too.
      if (!(std::fabs(y[size_t(n)] - want) <= 3e-7 * magnitude + 2e-6 * norm * peak)) {
        ADD_FAILURE() << "frame " << n << ": got " << y[size_t(n)] << ", want " << want;
        ++failures;
      }
    }
  }
}

inline void ExpectConvolution(const std::vector<std::vector<ConvolutionTerm>>& channels, const Buffers& out,
                              int denseFrom, int dense) {
  ExpectConvolution(channels, out, {{denseFrom, dense}});
}

// Both channels of `in` through one response, densely from the start.
inline void ExpectConvolution(const Buffers& in, const Buffers& out, const std::vector<float>& response, int dense) {
  ExpectConvolution({{{&in[0], &response}}, {{&in[1], &response}}}, out, 0, dense);
}

}  // namespace olvenna::test
