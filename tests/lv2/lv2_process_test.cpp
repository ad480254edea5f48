// The audio as an LV2 host hears it: impulse and noise against direct
// convolution in double, for the run() lengths hosts use, at the rates
// they use; control ports heard; the "enabled" port; run() allocating
// nothing. Expectations are in the latency the plug-in reports on its port.

#include <gtest/gtest.h>

#include <cmath>

#include "lv2/lilv_host.h"
#include "plugin/ir_inputs.h"
#include "plugin/param_table.h"
#include "support/alloc_counter.h"
#include "support/reference.h"
#include "support/synthesised_ir.h"

namespace olvenna::test {
namespace {

using Channels = std::vector<std::vector<float>>;

constexpr int kNoiseFrames = 3000;
constexpr int kCompared = 6000;  // output frames compared after the latency

// The block the plug-in is set up for, as the binding chooses it.
int PreparedBlock(const HostFeatures& f) {
  if (f.urids && f.nominalBlock > 0) return f.nominalBlock;
  if (f.urids && f.maxBlock > 0) return f.maxBlock;
  return 512;
}

// Every output channel against the direct convolution of its input with
// `ir`, delayed by `latency`: the error relative to the largest sum of
// |x||h| of the compared outputs (the scale of the engine's rounding, which
// spreads over each partition).
void ExpectConvolution(const Channels& in, const Channels& out, const std::vector<float>& ir, int latency,
                       double gain = 1.0) {
  for (std::size_t ch = 0; ch < out.size(); ++ch) {
    SCOPED_TRACE(ch);
    std::vector<RefSample> ref(out[ch].size(), RefSample{0.0, 0.0});
    double scale = 0.0, energy = 0.0;
    for (int64_t n = latency; n < int64_t(ref.size()); ++n) {
      ref[std::size_t(n)] = DirectConvolutionAt(in[ch], ir, n - latency);
      scale = std::max(scale, gain * ref[std::size_t(n)].magnitude);
      energy += ref[std::size_t(n)].value * ref[std::size_t(n)].value;
    }
    double worst = 0.0;
    int64_t worstAt = -1;
    for (std::size_t n = 0; n < ref.size(); ++n) {
      const double error = std::fabs(double(out[ch][n]) - gain * ref[n].value);
      if (error > worst) worst = error, worstAt = int64_t(n);
    }
    EXPECT_LT(worst, 2e-5 * scale) << "at " << worstAt;
    EXPECT_GT(energy, 1e-3);  // not two silences compared
  }
}

struct RunCase {
  const char* name;
  const std::string& uri;
  double rate;
  HostFeatures features;
  std::vector<int> lengths;  // run() lengths, repeated
};

const RunCase kRunCases[] = {
    {"no features (lv2apply), fixed", kStereoUri, 44100, {.urids = false}, {512}},
    {"nominal block, fixed", kStereoUri, 48000, {.nominalBlock = 256, .maxBlock = 4096}, {256}},
    {"varying, some above the nominal block",
     kStereoUri,
     96000,
     {.nominalBlock = 128, .maxBlock = 1024},
     {1, 7, 128, 300, 64, 1000}},
    {"maximum only, runs longer than announced", kStereoUri, 48000, {.maxBlock = 1024}, {2500}},
    {"mono, single frames", kMonoUri, 48000, {.nominalBlock = 64, .maxBlock = 64}, {1}},
    {"mono, varying", kMonoUri, 44100, {.nominalBlock = 512, .maxBlock = 512}, {100, 512, 3}},
};

TEST(Lv2Process, ImpulseAndNoiseGiveTheDirectConvolution) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> ir = SynthesisedIr(DefaultParamValues(), int(c.rate), PreparedBlock(c.features));
    HostedLv2 plugin(c.uri, c.rate, c.features);
    ASSERT_TRUE(plugin.Ok());
    plugin.Activate();
    plugin.RunFrames(0);
    const int latency = int(plugin.Latency());
    ASSERT_GE(latency, 0);
    const int frames = latency + kCompared;

    Channels impulse(std::size_t(plugin.Channels()), std::vector<float>(std::size_t(frames)));
    for (auto& ch : impulse) ch[0] = 1.0f;
    ExpectConvolution(impulse, plugin.Run(impulse, c.lengths), ir, latency);
    // The response's tail out of the way before the noise.
    plugin.Deactivate();
    plugin.Activate();

    Channels noise(std::size_t(plugin.Channels()), std::vector<float>(std::size_t(frames)));
    for (std::size_t ch = 0; ch < noise.size(); ++ch) {
      const std::vector<float> n = Noise(kNoiseFrames, uint32_t(7 + ch));
      std::copy(n.begin(), n.end(), noise[ch].begin());
    }
    ExpectConvolution(noise, plugin.Run(noise, c.lengths), ir, latency);
  }
}

// A port that moves is a parameter change: "gain" on the next block; a
// shaping port ("high_decay") once its response is computed, which
// activation waits for.
TEST(Lv2Process, PortChangesAreHeard) {
  constexpr double kRate = 48000;
  const HostFeatures features{.nominalBlock = 256, .maxBlock = 256};
  HostedLv2 plugin(kStereoUri, kRate, features);
  ASSERT_TRUE(plugin.Ok());
  plugin.Activate();
  plugin.RunFrames(0);
  const int latency = int(plugin.Latency());
  const int frames = latency + kCompared;
  Channels noise(2, std::vector<float>(std::size_t(frames)));
  for (std::size_t ch = 0; ch < 2; ++ch) {
    const std::vector<float> n = Noise(kNoiseFrames, uint32_t(20 + ch));
    std::copy(n.begin(), n.end(), noise[ch].begin());
  }
  // One block at the old gain, which the next block ramps away from.
  plugin.Control("gain") = -6.0f;
  plugin.Run(Channels(2, std::vector<float>(256)), {256});
  ExpectConvolution(noise, plugin.Run(noise, {256}), SynthesisedIr(DefaultParamValues(), int(kRate), 256), latency,
                    std::pow(10.0, -6.0 / 20.0));

  ParamValues values = DefaultParamValues();
  values[kGain] = -6.0;
  values[kHighDecay] = 400.0;
  plugin.Control("high_decay") = 400.0f;
  plugin.RunFrames(256);
  plugin.Deactivate();
  plugin.Activate();
  ExpectConvolution(noise, plugin.Run(noise, {256}), SynthesisedIr(values, int(kRate), 256), latency,
                    std::pow(10.0, -6.0 / 20.0));
}

// "enabled" 0 is the host's bypass: the input, delayed by the latency the
// plug-in reports, so that switching never moves the audio in time.
TEST(Lv2Process, DisabledPassesTheInputDelayedByTheLatency) {
  for (const std::string& uri : {kStereoUri, kMonoUri}) {
    SCOPED_TRACE(uri);
    HostedLv2 plugin(uri, 48000, {.nominalBlock = 128, .maxBlock = 128});
    ASSERT_TRUE(plugin.Ok());
    plugin.Control("enabled") = 0.0f;
    plugin.Activate();
    plugin.RunFrames(0);
    const int latency = int(plugin.Latency());
    Channels in(std::size_t(plugin.Channels()));
    for (std::size_t ch = 0; ch < in.size(); ++ch) in[ch] = Noise(2000, uint32_t(30 + ch));
    const Channels out = plugin.Run(in, {100});
    for (std::size_t ch = 0; ch < in.size(); ++ch)
      for (int n = 0; n < 2000; ++n)
        ASSERT_EQ(out[ch][std::size_t(n)], n >= latency ? in[ch][std::size_t(n - latency)] : 0.0f) << ch << " " << n;
  }
}

TEST(Lv2Process, RunAllocatesNothing) {
  if (!AllocationCountingAvailable()) GTEST_SKIP() << "the sanitizer owns the heap";
  HostedLv2 plugin(kStereoUri, 48000, {.nominalBlock = 256, .maxBlock = 256});
  ASSERT_TRUE(plugin.Ok());
  plugin.Activate();
  const std::vector<float> noise = Noise(4096, 40);
  std::copy(noise.begin(), noise.end(), plugin.In(0));
  std::copy(noise.begin(), noise.end(), plugin.In(1));
  AllocationScope scope;
  for (const int n : {256, 1, 255, 1000, 256}) plugin.RunFrames(n);
  plugin.Control("gain") = -3.0f;        // a port change
  plugin.Control("high_decay") = 50.0f;  // one that launches a computation
  plugin.Control("enabled") = 0.0f;
  for (const int n : {256, 17, 256}) plugin.RunFrames(n);
  plugin.Control("enabled") = 1.0f;
  plugin.RunFrames(256);
  EXPECT_EQ(scope.Count(), 0u);
}

}  // namespace
}  // namespace olvenna::test
