// Opening and closing the view the ways hosts do, and the ways they get it
// wrong: nothing may leak (windows, descriptors, run-loop registrations),
// and no X error may occur.

#include <thread>

#include "plugin/param_table.h"
#include "vst3_x11/view_fixture.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;

void ProcessBlock(HostedPlugin& plugin, ParamChanges* changes = nullptr) {
  std::vector<std::vector<double>> in(2, std::vector<double>(kBlock)), out = in;
  plugin.Process(in, out, kBlock, changes);
}

// Nothing of an open view is left: no child window, no registration, the
// frame's and the loop's references returned.
void ExpectNothingLeft(TestDisplay& x, ViewHost& host) {
  EXPECT_TRUE(x.Children(host.parent).empty());
  EXPECT_EQ(host.loop.EventHandlers(), 0);
  EXPECT_EQ(host.loop.Timers(), 0);
  EXPECT_EQ(host.loop.RefCount(), 1u);
  EXPECT_EQ(host.frame.RefCount(), 1u);
}

TEST_F(ViewTest, OpenAndClose200Times) {
  // The first opening loads what stays for the process (fonts, images).
  ASSERT_TRUE(host->Open());
  host->Close();
  const int descriptors = OpenDescriptors();
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(host->Open()) << "opening " << i;
    ASSERT_NE(host->Window(), 0u);
    host->Close();
    ASSERT_TRUE(x.Children(host->parent).empty()) << "closing " << i;
  }
  ExpectNothingLeft(x, *host);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(ViewTest, TwoInstancesOpenAtOnce) {
  ViewHost second(x, kEditorW + 100, 0);
  ASSERT_TRUE(host->Open());
  ASSERT_TRUE(second.Open());
  // An edit in the second instance shows there only.
  second.plugin->SetNormalised(kGain, 0.95);
  host->loop.RunTicks(2);
  second.loop.RunTicks(2);
  OffscreenEditor plain, changed;
  changed.plug.SetParameterFromNormalised(kGain, 0.95);
  changed.Graphics().Tick();
  std::string where;
  EXPECT_EQ(host->Differences(plain.Pixels(), kEditorW, 2, where), 0) << where;
  EXPECT_EQ(second.Differences(changed.Pixels(), kEditorW, 2, where), 0) << where;
  second.Close();
  host->Close();
  ExpectNothingLeft(x, second);
  ExpectNothingLeft(x, *host);
}

// The second view of one instance cannot open while the first is open
// (they would share one picture); it can once the first has closed.
TEST_F(ViewTest, OneOpenWindowPerInstance) {
  ASSERT_TRUE(host->Open());
  IPlugView* other = host->plugin->Controller()->createView(Vst::ViewType::kEditor);
  ASSERT_NE(other, nullptr);
  other->setFrame(&host->frame);
  EXPECT_EQ(other->attached(reinterpret_cast<void*>(host->parent), kPlatformTypeX11EmbedWindowID), kResultFalse);
  host->Close();
  EXPECT_EQ(other->attached(reinterpret_cast<void*>(host->parent), kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(other->removed(), kResultOk);
  other->setFrame(nullptr);
  EXPECT_EQ(other->release(), 0u);
  ExpectNothingLeft(x, *host);
}

TEST_F(ViewTest, CloseWhileAResponseIsComputing) {
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(host->Open());
    ParamChanges changes;
    changes.Add(kHighDecay, 0.1 + 0.3 * round);
    changes.Add(RoomEnableIndex(4), 1.0);
    ProcessBlock(*host->plugin, &changes);  // starts the computation
    host->Close();
    ExpectNothingLeft(x, *host);
  }
  // And the instance goes while computing, its view just closed.
  ASSERT_TRUE(host->Open());
  ParamChanges changes;
  changes.Add(kLowDecay, 0.9);
  ProcessBlock(*host->plugin, &changes);
  host->Close();
  host->plugin.reset();
  EXPECT_TRUE(x.Children(host->parent).empty());
}

// A host that lets go of the plug-in while its view is still open: the
// view keeps working until it is closed, then everything goes.
TEST_F(ViewTest, PluginReleasedWhileTheViewIsAttached) {
  ASSERT_TRUE(host->Open());
  host->plugin->Destroy();
  host->loop.RunTicks(3);
  OffscreenEditor offscreen;
  int px = 0, py = 0;
  offscreen.Centre(RoomEnableIndex(1), px, py);
  x.MoveTo(px, py);
  x.Button(kLeftButton, true);
  x.Button(kLeftButton, false);
  x.ParkPointer();
  host->loop.RunFor(std::chrono::milliseconds(60));
  EXPECT_EQ(host->handler.Trace(), "");  // terminated: no handler any more
  host->Close();
  ExpectNothingLeft(x, *host);
}

// The host destroys its window before closing the view (some do): the
// editor's window went with it, and closing must not touch it again.
TEST_F(ViewTest, ParentDestroyedBeforeTheViewCloses) {
  ASSERT_TRUE(host->Open());
  x.DestroyWindow(host->parent);
  host->loop.RunTicks(2);
  host->Close();
  host->parent = x.CreateParent(0, 0, 100, 100);  // for the fixture to destroy
  EXPECT_EQ(host->loop.EventHandlers(), 0);
}

struct RefusalCase {
  const char* name;
  bool giveFrame;
  bool frameHasLoop;
  const char* type;
};

const RefusalCase kRefusals[] = {
    {"no frame given", false, false, kPlatformTypeX11EmbedWindowID},
    {"frame without a run loop", true, false, kPlatformTypeX11EmbedWindowID},
    {"not an X11 parent", true, true, kPlatformTypeHWND},
    {"no type", true, true, nullptr},
};

TEST_F(ViewTest, RefusesToOpenWithoutWhatItNeeds) {
  TestPlugFrame bare(nullptr);
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.name);
    IPlugView* view = host->plugin->Controller()->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    if (c.giveFrame) view->setFrame(c.frameHasLoop ? static_cast<IPlugFrame*>(&host->frame) : &bare);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(host->parent), c.type), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(c.type),
              c.type == kPlatformTypeX11EmbedWindowID ? kResultTrue : kResultFalse);
    EXPECT_TRUE(x.Children(host->parent).empty());
    view->setFrame(nullptr);
    EXPECT_EQ(view->release(), 0u);
  }
  ExpectNothingLeft(x, *host);
  EXPECT_EQ(bare.RefCount(), 1u);
}

}  // namespace
}  // namespace olvenna::test
