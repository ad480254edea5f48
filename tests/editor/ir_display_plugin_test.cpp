// The display fed by the plug-in's computations through its display hook,
// with no window open: what it shows is the response the plug-in uses.

#include <gtest/gtest.h>

#include <utility>

#include "editor/ir_display.h"
#include "editor/ir_display_pictures.h"
#include "plugin/factory_presets.h"
#include "plugin/ir_inputs.h"
#include "plugin/olvenna.h"
#include "synth/ir_job.h"

namespace olvenna {
namespace {

constexpr int kRate = 48000;

// The preset's response as the job makes it, outside any plug-in.
AlignedVector<float> PresetResponse(int slot) {
  return SynthesiseResponse(IrInputsFromParams(FactoryPresetAt(slot).mValues, kRate, 512));
}

TEST(IrDisplayInPlugin, ShowsEachComputedResponseUntilDetached) {
  const IRECT window(0, 0, layout::kWidth, layout::kHeight);
  const int hall = FindFactoryPreset("Hall"), echo = FindFactoryPreset("Echo");
  ASSERT_GE(hall, 0);
  ASSERT_GE(echo, 0);
  Olvenna plug;
  ASSERT_TRUE(plug.PrepareToProcess(kRate, 512));
  plug.CompletePendingIr();
  test::DisplayWindow shown(kRate, AlignedVector<float>{1.0f});
  plug.SetDisplay(shown.display);

  plug.RestorePreset(hall);
  plug.CompletePendingIr();
  EXPECT_FALSE(shown.display->IsComputing());
  EXPECT_TRUE(shown.display->IsDirty());
  shown.graphics->Tick();
  const test::DisplayWindow expected(kRate, PresetResponse(hall));
  EXPECT_EQ(test::DifferingPixels(*shown.graphics, *expected.graphics, window), 0);

  // Detached, it keeps the last picture however the response changes.
  plug.SetDisplay(nullptr);
  plug.RestorePreset(echo);
  plug.CompletePendingIr();
  EXPECT_FALSE(shown.display->IsDirty());
  shown.display->MarkDirty();
  shown.graphics->Tick();
  EXPECT_EQ(test::DifferingPixels(*shown.graphics, *expected.graphics, window), 0);
}

}  // namespace
}  // namespace olvenna
