// Every factory preset synthesises a usable impulse response at the common
// rates: finite, starting positive, peak at most 1.

#include <gtest/gtest.h>

#include <cmath>

#include "plugin/factory_presets.h"
#include "plugin/ir_inputs.h"
#include "support/sanitizer_build.h"

using namespace olvenna;

class FactoryIr : public testing::TestWithParam<int> {};

TEST_P(FactoryIr, FiniteStartsPositivePeakAtMostOne) {
  // The fuzz corpus and the synthesis tests drive the same code there.
  if (test::BuiltWithSanitizer()) GTEST_SKIP() << "all 28 presets take two minutes under the sanitizers";
  const FactoryPreset& preset = FactoryPresetAt(GetParam());
  for (int rate : {44100, 48000}) {
    SCOPED_TRACE(testing::Message() << preset.mName << " at " << rate);
    const AlignedVector<float> ir = SynthesiseResponse(IrInputsFromParams(preset.mValues, rate, 512));
    ASSERT_FALSE(ir.empty());
    EXPECT_GT(ir[0], 0.0f);
    float peak = 0.0f;
    for (float v : ir) {
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(ir.size(), size_t(rate) / 20);  // every preset is a room, not a click
  }
}

INSTANTIATE_TEST_SUITE_P(AllPresets, FactoryIr, testing::Range(0, kFactoryPresetCount));
