// The output stage as the plug-in wires it: each parameter reaches the
// block it names, on the channel it names, in the order of the chain, with
// the conversion the parameter table documents. No room is on, so the wet
// signal is the input itself, and the two channels carry different noise.

#include <gtest/gtest.h>

#include <vector>

#include "plugin/olvenna.h"
#include "plugin_host.h"
#include "support/output_stage_reference.h"
#include "support/reference.h"

using namespace olvenna;
using test::RunCalls;
using test::kOutputStageTolerance;
using test::StereoSignal;

namespace {

constexpr int kRate = 48000, kBlock = 64;

// Different noise on each channel for a tenth of a second, then silence long
// enough for the longest pre-delay plus Haas offset to come out.
StereoSignal BurstThenSilence() {
  const size_t burst = kRate / 10, frames = burst + size_t(kRate) * 1100 / 1000 + 4 * kBlock;
  const std::vector<float> left = test::Noise(burst, 17), right = test::Noise(burst, 18);
  StereoSignal s{std::vector<double>(frames), std::vector<double>(frames)};
  for (size_t i = 0; i < burst; ++i) {
    s.left[i] = 0.5 * left[i];
    s.right[i] = 0.5 * right[i];
  }
  return s;
}

struct Setting {
  int index;
  double value;
};

struct StageCase {
  const char* name;
  std::vector<Setting> settings;
};

ParamValues RoomsOff(const std::vector<Setting>& settings) {
  ParamValues v = DefaultParamValues();
  for (int k = 0; k < kRoomCount; ++k) v[size_t(RoomEnableIndex(k))] = 0;
  for (const Setting& s : settings) v[size_t(s.index)] = s.value;
  return v;
}

}  // namespace

// Every case checks both channels over the whole output, after the latency
// the plug-in reports; the silence after the burst lasts longer than the
// plug-in's silence detection waits, so a delayed signal it cut would show.
TEST(OutputStagePath, EachParameterShapesTheChannelItNames) {
  const StageCase cases[] = {
      {"neutral: each channel its own input", {}},
      {"Pan +6 dB lowers the left", {{kPan, 6}}},
      {"Pan -6 dB lowers the right", {{kPan, -6}}},
      {"Haas +20 ms delays the left", {{kStereoHaas, 20}}},
      {"Haas -20 ms delays the right", {{kStereoHaas, -20}}},
      {"the longest pre-delay and Haas offset, into the silence", {{kTimeDelay, 1000}, {kStereoHaas, -50}}},
      {"Gain acts on the wet signal before the mix", {{kGain, -6}, {kMix, 0.5}}},
      {"Mix 0 is the dry input whatever the wet path does", {{kMix, 0}, {kGain, 12}, {kPan, 9}, {kStereoHaas, 5}}},
      {"L/R phase +1 filters the left with half of it", {{kStereoLrPhase, 1}}},
      {"L/R phase -0.6 filters the right", {{kStereoLrPhase, -0.6}}},
      {"Mid/Side -1 is L+R on both", {{kStereoMidSide, -1}}},
      {"Mid/Side +0.5", {{kStereoMidSide, 0.5}}},
      {"all at once",
       {{kTimeDelay, 3},
        {kPan, -4},
        {kStereoHaas, 7},
        {kMix, 0.7},
        {kGain, -3},
        {kStereoMidSide, 0.3},
        {kStereoLrPhase, 0.8}}},
  };
  const StereoSignal in = BurstThenSilence();
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ParamValues values = RoomsOff(c.settings);
    Olvenna plug;
    for (int i = 0; i < kParamCount; ++i) plug.SetParameterValue(i, values[size_t(i)]);
    ASSERT_TRUE(plug.PrepareToProcess(kRate, kBlock));
    const int latency = plug.GetLatency();
    const StereoSignal out = RunCalls(plug, in, {kBlock});
    const test::StereoReference want = test::OutputStageReference(values, kRate, in.left, in.right);
    for (size_t i = 0; i < in.size(); ++i) {
      const long k = long(i) - latency;
      ASSERT_NEAR(out.left[i], k < 0 ? 0.0 : want.left[size_t(k)], kOutputStageTolerance) << "left, frame " << i;
      ASSERT_NEAR(out.right[i], k < 0 ? 0.0 : want.right[size_t(k)], kOutputStageTolerance) << "right, frame " << i;
    }
  }
}
