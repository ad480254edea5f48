// olvenna render as a whole: the written result is time-aligned with the
// input and carries the tail.

#include <gtest/gtest.h>

#include <cmath>

#include "plugin/ir_inputs.h"
#include "plugin/param_table.h"
#include "support/impulse_check.h"
#include "support/synthesised_ir.h"
#include "tools/render.h"

using namespace olvenna;
using namespace olvenna::cli;

// A unit impulse comes out as the impulse response from the first sample on,
// on both channels, for host blocks that do not divide the file, and the file
// is the input plus the whole tail (response and delays), the same for every
// block.
TEST(Render, ImpulseGivesTheResponseTimeAligned) {
  for (int block : {100, 512}) {
    SCOPED_TRACE(testing::Message() << "block " << block);
    Olvenna plug;
    plug.PrepareToProcess(48000, block);
    plug.CompletePendingIr();
    Audio in;
    in.rate = 48000;
    in.channels = 2;
    in.frames = 1000;
    in.samples.assign(2000, 0.0f);
    in.samples[0] = in.samples[1] = 1.0f;
    const Audio out = Render(plug, in, block, -1.0);
    const auto ir = test::SynthesisedIr(DefaultParamValues(), 48000, block);
    ASSERT_EQ(out.channels, 2);
    EXPECT_EQ(out.frames, 1000 + long(ir.size()));
    std::vector<float> left(size_t(out.frames)), right(size_t(out.frames));
    for (long i = 0; i < out.frames; ++i) {
      left[size_t(i)] = out.samples[size_t(2 * i)];
      right[size_t(i)] = out.samples[size_t(2 * i + 1)];
    }
    test::ExpectBothChannelsAreResponse(left, right, 0, ir);
  }
}

// With a pre-delay and Haas offset the tail holds them too; a host bouncing
// the same state offline, block by block, gets the same samples.
TEST(Render, EqualsAnOfflineBounceOfTheSameState) {
  Olvenna rendered, bounced;
  for (Olvenna* p : {&rendered, &bounced}) {
    p->RestorePreset(3);
    p->SetParameterValue(kTimeDelay, 40);
    p->SetParameterValue(kStereoHaas, -7);
  }
  rendered.PrepareToProcess(44100, 128);
  rendered.CompletePendingIr();
  bounced.SetOfflineRendering(true);
  bounced.PrepareToProcess(44100, 128);
  Audio in;
  in.rate = 44100;
  in.channels = 2;
  in.frames = 5000;
  in.samples.assign(10000, 0.0f);
  for (size_t i = 0; i < 400; ++i) in.samples[i] = float(std::sin(0.05 * double(i)));
  const Audio out = Render(rendered, in, 128, -1.0);
  const long tail = rendered.ActiveIrLength() + (47 * 44100 + 999) / 1000;
  ASSERT_EQ(out.frames, in.frames + tail);
  std::vector<double> l(128), r(128);
  double* ins[2] = {l.data(), r.data()};
  for (long pos = 0; pos < out.frames; pos += 128) {
    for (long i = 0; i < 128; ++i) {
      const long f = pos + i;
      l[size_t(i)] = f < in.frames ? in.samples[size_t(2 * f)] : 0.0;
      r[size_t(i)] = f < in.frames ? in.samples[size_t(2 * f + 1)] : 0.0;
    }
    bounced.ProcessBlock(ins, ins, 128);
    for (long i = 0; i < 128; ++i) {
      const long f = pos + i;
      if (f >= out.frames) continue;
      ASSERT_EQ(out.samples[size_t(2 * f)], float(l[size_t(i)])) << f;
      ASSERT_EQ(out.samples[size_t(2 * f + 1)], float(r[size_t(i)])) << f;
    }
  }
}

TEST(Render, ExplicitTailLength) {
  Olvenna plug;
  plug.PrepareToProcess(44100, 256);
  plug.CompletePendingIr();
  Audio in;
  in.rate = 44100;
  in.channels = 2;
  in.frames = 300;
  in.samples.assign(600, 0.25f);
  const Audio out = Render(plug, in, 256, 0.5);
  EXPECT_EQ(out.channels, 2);
  EXPECT_EQ(out.frames, 300 + 22050);
}
