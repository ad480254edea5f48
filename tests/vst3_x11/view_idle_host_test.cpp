// A host with the editor open that does not call process (its transport
// stopped; some hosts also suspend plug-ins on silent tracks): a knob drag,
// a program change and a restored state each reach the display within the
// computation's time, "Ready" beside the new response, and the first process
// call afterwards plays that response.

#include <array>

#include "plugin/factory_presets.h"
#include "plugin/ir_inputs.h"
#include "plugin/param_table.h"
#include "support/impulse_check.h"
#include "support/synthesised_ir.h"
#include "vst3_x11/view_fixture.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;

constexpr int kTolerance = 2;  // per channel, for rounding in the server's path

enum class Change { kKnobDrag, kProgram, kState };

struct IdleCase {
  const char* name;
  Change change;
};

const IdleCase kIdleCases[] = {
    {"knob drag", Change::kKnobDrag},
    {"program change through the controller", Change::kProgram},
    {"restored state", Change::kState},
};

// "High Decay" dragged upward by the pointer, as a user does; returns once
// the host has the gesture's end.
void DragHighDecay(TestDisplay& x, ViewHost& host) {
  OffscreenEditor layout;
  int px = 0, py = 0;
  layout.Centre(kHighDecay, px, py);
  const auto settle = [&] { host.loop.RunFor(std::chrono::milliseconds(15)); };
  x.MoveTo(px, py);
  settle();
  x.Button(kLeftButton, true);
  settle();
  for (int i = 1; i <= 5; ++i) {
    x.MoveTo(px, py - 8 * i);
    settle();
  }
  x.Button(kLeftButton, false);
  x.ParkPointer();
  const auto& edits = host.handler.mEdits;
  host.loop.RunUntil([&] { return !edits.empty() && edits.back().kind == 'e'; }, std::chrono::seconds(5));
}

std::vector<std::uint8_t> ShortState() {
  Olvenna other;
  other.SetParameterValue(kTimeStretch, 0.5);
  other.SetParameterValue(kHighDecay, 300);
  other.SetParameterValue(kLowDecay, 30);
  std::vector<std::uint8_t> state;
  other.SerializeState(state);
  return state;
}

ParamValues AsParamValues(const std::vector<double>& values) {
  ParamValues out{};
  for (std::size_t i = 0; i < out.size() && i < values.size(); ++i) out[i] = values[i];
  return out;
}

TEST_F(ViewTest, ChangesWhileTheHostDoesNotProcessReachTheDisplayAndTheSound) {
  for (const IdleCase& c : kIdleCases) {
    SCOPED_TRACE(c.name);
    host = std::make_unique<ViewHost>(x);  // set up and active, never processed
    ASSERT_TRUE(host->Open());
    const std::vector<double> before = StateValues(host->plugin->GetState());
    switch (c.change) {
      case Change::kKnobDrag: DragHighDecay(x, *host); break;
      case Change::kProgram:
        // What hosts do for a program change while they do not process.
        host->plugin->Controller()->setParamNormalized(kPresetId, FindFactoryPreset("Plate-small") / 27.0);
        break;
      case Change::kState: ASSERT_EQ(host->plugin->SetState(ShortState()), kResultOk); break;
    }
    const std::vector<std::uint8_t> state = host->plugin->GetState();
    const std::vector<double> values = StateValues(state);
    ASSERT_NE(values, before) << "the change should change the values";

    // The same values offscreen, computed there: the picture the window
    // must come to, with "Ready".
    OffscreenEditor offscreen;
    offscreen.plug.UnserializeState(state.data(), state.size());
    offscreen.plug.CompletePendingIr();
    offscreen.Graphics().Tick();
    offscreen.Graphics().DrawAll();
    const std::vector<std::uint32_t> expected = offscreen.Pixels();
    int differences = -1;
    std::string where;
    host->loop.RunUntil(
        [&] {
          differences = CountDifferences(host->Capture(), expected, kEditorW, kTolerance, where);
          return differences == 0;
        },
        std::chrono::seconds(90));
    EXPECT_EQ(differences, 0) << "first at " << where;

    // The first process call: an impulse brings back the synthesised
    // response, after the latency the plug-in reports.
    const std::vector<float> ir = SynthesisedIr(AsParamValues(values), int(kRate), kBlock);
    const int latency = int(host->plugin->Processor()->getLatencySamples());
    const int frames = (int(ir.size()) + latency + 2 * kBlock) / kBlock * kBlock;
    std::vector<std::vector<double>> in(2, std::vector<double>(std::size_t(frames))), out = in;
    in[0][0] = in[1][0] = 1.0;
    for (int at = 0; at < frames; at += kBlock)
      ASSERT_EQ(host->plugin->Process(in, out, kBlock, nullptr, at), kResultOk);
    ExpectBothChannelsAreResponse(out[0], out[1], latency, ir);
  }
}

}  // namespace
}  // namespace olvenna::test
