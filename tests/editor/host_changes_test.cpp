// Changes made outside the editor (presets, stored state, automation) reach
// the controls at the next frame, and only through the frame.

#include <gtest/gtest.h>

#include "plugin/param_table.h"
#include "tests/editor/editor_fixture.h"

namespace olvenna {
namespace {

using HostChanges = test::EditorTest;

TEST_F(HostChanges, PresetRecallMovesEveryBoundControlAtTheNextFrame) {
  Open();
  ASSERT_TRUE(plug.RestorePreset(3));
  G().Tick();
  int bound = 0;
  for (int i = 0; i < G().NControls(); ++i) {
    const IControl* c = G().GetControl(i);
    if (c->ParamIdx() < 0) continue;
    ++bound;
    EXPECT_DOUBLE_EQ(c->GetValue(), Normalised(c->ParamIdx())) << "control " << i + 1;
  }
  EXPECT_EQ(bound, 39);              // 16 knobs, 3 popups, 5 rooms of 4
  EXPECT_TRUE(host.Take().empty());  // nothing is echoed back to the host
}

TEST_F(HostChanges, ParametersWithoutControlsRedrawNothing) {
  Open();
  for (int p : {kDummyVar, kFuturParam0, kFuturParam3, kFuturParam5}) {
    plug.SetParameterFromNormalised(p, 0.7);
    EXPECT_EQ(G().Tick(), IRECT()) << "parameter " << p;
  }
  plug.SetParameterFromNormalised(kLowCutFreq, 0.5);
  const IRECT damage = G().Tick();
  EXPECT_TRUE(damage.Contains(629, 200));
  EXPECT_FALSE(damage.Contains(722, 149));  // only around the Low Cut knob
}

TEST_F(HostChanges, StateRestoreWhileTheMouseHoldsAKnobDoesNotBreakTheGesture) {
  Open();
  G().OnMouseDown(722, 149, test::kLeft);
  G().OnMouseDrag(722, 140, test::kLeft);
  std::vector<std::uint8_t> state;
  plug.SerializeState(state);
  plug.UnserializeState(state.data(), state.size());
  G().Tick();
  G().OnMouseDrag(722, 130, test::kLeft);
  G().OnMouseUp(722, 130, test::kLeft);
  const auto log = host.Take();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.front(), "begin 0");
  EXPECT_EQ(log.back(), "end 0");
}

}  // namespace
}  // namespace olvenna
