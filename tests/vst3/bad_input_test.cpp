// Samples a host's upstream can produce but no signal is: NaN, infinities
// (an unstable filter, a division by zero) and finite values absurdly far
// beyond full scale. They must not poison the reverb: a non-finite sample
// is taken as silence, a huge one as +120 dBFS, in the wet and the dry path
// alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plugin/param_table.h"
#include "support/synthesised_ir.h"
#include "vst3/host_audio.h"
#include "vst3_host/hosted_plugin.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The level a huge sample is limited to: +120 dBFS.
constexpr double kLimit = 1e6;

struct Played {
  Buffers out;
  std::vector<uint64> silence;  // the output bus's flags, call by call
};

Played PlayInCalls(const std::vector<double>& values, int rate, int block, int call, Buffers in) {
  HostedPlugin plugin;
  EXPECT_EQ(plugin.SetState(StateBytes(values, 0)), kResultOk);
  EXPECT_EQ(plugin.Prepare(rate, block), kResultOk);
  const int frames = int(in[0].size());
  Played run{Buffers(2, std::vector<double>(size_t(frames))), {}};
  for (int at = 0; at < frames; at += call) {
    EXPECT_EQ(plugin.Process(in, run.out, std::min(call, frames - at), nullptr, at), kResultOk);
    run.silence.push_back(plugin.OutputSilence());
  }
  return run;
}

// A few bad samples in noise, on one channel or both: the output is finite
// throughout and is what the input with those samples taken as silence (or
// limited) gives, measured against direct convolution in double, through
// the delay line, the pan and the dry share of the mix; so once they are
// older than the response and the delays, it is what clean input gives.
// Where the rule gives exactly the clean input (non-finite samples), the
// output and the silence the host is told are exactly those of clean
// input, a stretch of NaN longer than the response included, which is
// skipped as silence is.
TEST(Vst3Process, BadInputSamplesAreTakenAsSilenceOrLimited) {
  constexpr int kRate = 48000, kBlock = 256, kCall = 100;
  std::vector<double> values = PresetValues("Medium-room");
  values[kTimeDelay] = 15;
  values[kStereoHaas] = -4;  // the right channel 4 ms later
  values[kPan] = 3;          // the left channel 3 dB lower
  values[kGain] = -2;
  values[kMix] = 0.6;
  const std::vector<float> ir = SynthesisedIr(ToParamValues(values), kRate, kBlock);
  const int irLength = int(ir.size());
  const int delay[2] = {15 * kRate / 1000, 19 * kRate / 1000};
  const double mix = double(float(0.6));
  const double wet[2] = {mix * std::pow(10.0, -2.0 / 20.0) * std::pow(10.0, -3.0 / 20.0),
                         mix * std::pow(10.0, -2.0 / 20.0)};
  const std::vector<float> unit = {1.0f};

  struct Case {
    const char* name;
    double value;
    int channel;  // 2: both
    int from, count;
  };
  const Case cases[] = {
      {"NaN, left", kNaN, 0, 1000, 1},
      {"+inf, right", kInf, 1, 2345, 1},
      {"-inf, left, a call's last frame", -kInf, 0, 799, 1},
      {"3e38, right", 3e38, 1, 1500, 1},
      {"-1e300, left", -1e300, 0, 3001, 1},
      {"NaN on both for longer than the response", kNaN, 2, 1000, irLength + kRate / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int gone = c.from + c.count + irLength + delay[1];  // the first frame that no longer holds them
    const int frames = gone + 3000;
    // Noise up to 6000 frames past them, then silence (which keeps the
    // reference sums short).
    Buffers noise = Noise(2, frames, 61);
    for (auto& ch : noise) std::fill(ch.begin() + c.from + c.count + 6000, ch.end(), 0.0);
    Buffers bad = noise, clean = noise, ruled = noise;
    const double replaced = std::isfinite(c.value) ? std::copysign(kLimit, c.value) : 0.0;
    for (int ch = 0; ch < 2; ++ch) {
      if (c.channel != 2 && c.channel != ch) continue;
      for (int n = c.from; n < c.from + c.count; ++n) {
        bad[size_t(ch)][size_t(n)] = c.value;
        clean[size_t(ch)][size_t(n)] = 0.0;
        ruled[size_t(ch)][size_t(n)] = replaced;
      }
    }
    const Played got = PlayInCalls(values, kRate, kBlock, kCall, bad);
    for (int ch = 0; ch < 2; ++ch)
      for (int n = 0; n < frames; ++n)
        ASSERT_TRUE(std::isfinite(got.out[size_t(ch)][size_t(n)])) << "channel " << ch << ", frame " << n;
    const std::vector<std::vector<ConvolutionTerm>> want = {
        {{&ruled[0], &ir, delay[0], wet[0]}, {&ruled[0], &unit, 0, 1.0 - mix}},
        {{&ruled[1], &ir, delay[1], wet[1]}, {&ruled[1], &unit, 0, 1.0 - mix}}};
    // Densely where they arrive, where their response starts and where it ends.
    ExpectConvolution(want, got.out, {{c.from - 20, 60}, {c.from + delay[0] - 20, 250}, {gone - 400, 500}});
    if (HasFailure()) return;

    if (replaced == 0.0) {
      const Played quiet = PlayInCalls(values, kRate, kBlock, kCall, clean);
      EXPECT_EQ(got.silence, quiet.silence);
      for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < frames; ++n)
          ASSERT_EQ(got.out[size_t(ch)][size_t(n)], quiet.out[size_t(ch)][size_t(n)])
              << "channel " << ch << ", frame " << n;
      if (c.channel == 2) {
        EXPECT_NE(std::count(got.silence.begin(), got.silence.end(), 3u), 0) << "never skipped as silence";
      }
    }
  }
}

}  // namespace
}  // namespace olvenna::test
