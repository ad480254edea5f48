// What the window shows, read back from the X server, against the editor
// drawn offscreen for the same state.

#include <thread>

#include "plugin/param_table.h"
#include "vst3_x11/view_fixture.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;
using Values = std::vector<std::pair<int, double>>;

constexpr int kTolerance = 2;  // per channel, for rounding in the server's path

// One block of silence through the instance, so that a change made by the
// host starts its response computation.
void ProcessBlock(HostedPlugin& plugin, ParamChanges* changes = nullptr) {
  std::vector<std::vector<double>> in(2, std::vector<double>(kBlock)), out = in;
  plugin.Process(in, out, kBlock, changes);
}

// Waits (turning the host's loop) until the window shows `expected`.
int DifferencesOnceSettled(ViewHost& host, const std::vector<std::uint32_t>& expected, std::string& where) {
  int differences = 0;
  host.loop.RunUntil(
      [&] {
        differences = CountDifferences(host.Capture(), expected, kEditorW, kTolerance, where);
        return differences == 0;
      },
      std::chrono::seconds(20));
  return differences;
}

struct PictureCase {
  const char* name;
  int preset;     // −1: none
  Values values;  // normalised, set by the host after the preset
};

const PictureCase kPictures[] = {
    {"defaults", -1, {}},
    {"preset 5", 5, {}},
    {"host values", -1, {{kHighDecay, 0.3}, {kGain, 0.8}, {RoomEnableIndex(2), 1.0}, {kNormizationMode, 0.0}}},
    {"preset 12 then values", 12, {{kMix, 0.25}, {kTimeStretch, 0.6}}},
};

TEST_F(ViewTest, WindowShowsTheOffscreenPictureOfTheSameState) {
  for (const PictureCase& c : kPictures) {
    SCOPED_TRACE(c.name);
    host = std::make_unique<ViewHost>(x);  // every case from a fresh instance
    ASSERT_TRUE(host->Open());
    OffscreenEditor offscreen;
    if (c.preset >= 0) {
      host->plugin->SetNormalised(kPresetId, c.preset / 27.0);
      offscreen.plug.RestorePreset(c.preset);
    }
    for (auto [index, value] : c.values) {
      host->plugin->SetNormalised(Vst::ParamID(index), value);
      offscreen.plug.SetParameterFromNormalised(index, value);
    }
    ProcessBlock(*host->plugin);
    offscreen.plug.CompletePendingIr();
    offscreen.Graphics().Tick();
    offscreen.Graphics().DrawAll();
    std::string where;
    EXPECT_EQ(DifferencesOnceSettled(*host, offscreen.Pixels(), where), 0) << "first at " << where;
  }
}

// The picture is there at once when the view opens, before any run-loop
// tick (hosts that miss the first tick still show the editor).
TEST_F(ViewTest, OpeningDrawsTheWholeEditorAtOnce) {
  IPlugView* view = host->plugin->Controller()->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  view->setFrame(&host->frame);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(host->parent), kPlatformTypeX11EmbedWindowID), kResultOk);
  host->view = view;
  OffscreenEditor offscreen;
  std::string where;
  EXPECT_EQ(host->Differences(offscreen.Pixels(), kEditorW, kTolerance, where), 0) << "first at " << where;
  EXPECT_EQ(host->loop.TimerIntervals(), std::vector<int>{40});  // 25 frames per second
  EXPECT_EQ(host->loop.EventHandlers(), 1);
}

// A change the host makes on its audio thread reaches the window within
// two frame ticks; the audio thread never touches the editor.
TEST_F(ViewTest, AudioThreadChangeAppearsWithinTwoFrames) {
  ASSERT_TRUE(host->Open());
  const Values changes = {{kGain, 0.9}, {kPan, 0.2}, {kStereoMidSide, 0.75}};
  std::thread audio([&] {
    ParamChanges queue;
    for (auto [index, value] : changes) queue.Add(Vst::ParamID(index), value);
    ProcessBlock(*host->plugin, &queue);
  });
  audio.join();
  host->loop.RunTicks(2);
  OffscreenEditor offscreen;
  for (auto [index, value] : changes) offscreen.plug.SetParameterFromNormalised(index, value);
  offscreen.Graphics().Tick();
  std::string where;
  EXPECT_EQ(host->Differences(offscreen.Pixels(), kEditorW, kTolerance, where), 0) << "first at " << where;
}

}  // namespace
}  // namespace olvenna::test
