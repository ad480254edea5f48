// olvenna render as a whole: the written result is time-aligned with the
// input and carries the tail.

#include <gtest/gtest.h>

#include <cmath>

#include "plugin/ir_inputs.h"
#include "support/synthesised_ir.h"
#include "tools/render.h"

using namespace olvenna;
using namespace olvenna::cli;

// A unit impulse comes out as the impulse response from the first sample on,
// for host blocks that do not divide the file, and the tail runs until the
// response has died away.
TEST(Render, ImpulseGivesTheResponseTimeAligned) {
  for (int block : {100, 512}) {
    Olvenna plug;
    plug.PrepareToProcess(48000, block);
    plug.CompletePendingIr();
    Audio in;
    in.rate = 48000;
    in.channels = 1;
    in.frames = 1000;
    in.samples.assign(1000, 0.0f);
    in.samples[0] = 1.0f;
    const Audio out = Render(plug, in, block, -1.0);
    const auto ir = test::SynthesisedIr(DefaultParamValues(), 48000, block);
    ASSERT_EQ(out.channels, 1);
    ASSERT_GE(out.frames, long(ir.size()));
    for (size_t i = 0; i < ir.size(); ++i) ASSERT_NEAR(out.samples[i], ir[i], 2e-6f) << "block " << block << " i " << i;
    // Nothing audible is cut, and the file does not run on long after.
    EXPECT_LE(out.frames, long(ir.size()) + 48000 + block);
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
