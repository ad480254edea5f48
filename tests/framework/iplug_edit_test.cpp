// The edit channel from the editor to the host: each gesture call reaches
// the registered listener, the value is set through the usual path (hook
// called, whole-number parameters rounded) and the host hears the value the
// parameter really took.

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <string>
#include <vector>

#include "framework/iplug_edit.h"
#include "tests/framework/test_plug.h"

namespace olvenna {
namespace {

using test::RecordingPlug;
using test::TestConfig;

class FakeHost final : public IPlugEditListener {
 public:
  void BeginEdit(int i) override { log.push_back("begin " + std::to_string(i)); }
  void PerformEdit(int i, double v) override {
    log.push_back("perform " + std::to_string(i));
    values.push_back(v);
  }
  void EndEdit(int i) override { log.push_back("end " + std::to_string(i)); }
  bool RequestContextMenu(int i, int x, int y) override {
    log.push_back("menu " + std::to_string(i) + " " + std::to_string(x) + "," + std::to_string(y));
    return showsMenu;
  }
  std::vector<std::string> log;
  std::vector<double> values;
  bool showsMenu = true;
};

TEST(IPlugEdit, GestureReachesTheHostWithTheValueTheParameterTook) {
  RecordingPlug plug(TestConfig(3, 0));
  plug.GetParam(1)->InitInt("Steps", 0, 0, 4);
  FakeHost host;
  plug.SetEditListener(&host);
  plug.BeginInformHostOfParamChange(1);
  EXPECT_TRUE(plug.SetParameterFromGUI(1, 0.3));  // 1.2 steps → 1
  EXPECT_TRUE(plug.SetParameterFromGUI(1, 7.0));  // limited to the top
  plug.EndInformHostOfParamChange(1);
  EXPECT_EQ(host.log, (std::vector<std::string>{"begin 1", "perform 1", "perform 1", "end 1"}));
  EXPECT_EQ(host.values, (std::vector<double>{0.25, 1.0}));
  EXPECT_EQ(plug.GetParam(1)->Value(), 4.0);
  plug.Apply();
  EXPECT_EQ(plug.mHookCalls, (std::vector<int>{1}));  // the callback applies the last value
  EXPECT_EQ(plug.mHookValues, (std::vector<double>{4.0}));
  plug.SetEditListener(nullptr);
}

TEST(IPlugEdit, BadEditsAndMissingHostsDoNothingHarmful) {
  RecordingPlug plug(TestConfig(2, 0));
  FakeHost host;
  plug.SetEditListener(&host);
  EXPECT_FALSE(plug.SetParameterFromGUI(5, 0.5));
  EXPECT_FALSE(plug.SetParameterFromGUI(0, std::numeric_limits<double>::quiet_NaN()));
  plug.BeginInformHostOfParamChange(-1);
  plug.EndInformHostOfParamChange(2);
  EXPECT_FALSE(plug.RequestHostContextMenu(2, 0, 0));
  EXPECT_TRUE(host.log.empty());
  plug.Apply();
  EXPECT_TRUE(plug.mHookCalls.empty());

  EXPECT_TRUE(plug.RequestHostContextMenu(1, 10, 20));
  host.showsMenu = false;
  EXPECT_FALSE(plug.RequestHostContextMenu(1, 10, 20));
  EXPECT_EQ(host.log, (std::vector<std::string>{"menu 1 10,20", "menu 1 10,20"}));

  plug.SetEditListener(nullptr);  // no host: the value is still set
  EXPECT_TRUE(plug.SetParameterFromGUI(0, 0.75));
  EXPECT_EQ(plug.GetParam(0)->GetNormalised(), 0.75);
  EXPECT_FALSE(plug.RequestHostContextMenu(0, 0, 0));
}

TEST(IPlugEdit, HostIsToldOutsideThePluginMutex) {
  RecordingPlug plug(TestConfig(1, 0));
  struct LockProbe final : IPlugEditListener {
    RecordingPlug* plug = nullptr;
    bool otherThreadCouldLock = false;
    void BeginEdit(int) override {}
    void PerformEdit(int, double) override {
      std::thread t([&] {
        otherThreadCouldLock = plug->Mutex().try_lock();
        if (otherThreadCouldLock) plug->Mutex().unlock();
      });
      t.join();
    }
    void EndEdit(int) override {}
    bool RequestContextMenu(int, int, int) override { return false; }
  } probe;
  probe.plug = &plug;
  plug.SetEditListener(&probe);
  plug.SetParameterFromGUI(0, 0.5);
  // A host that calls back into the plug-in from another thread cannot
  // deadlock against the editor.
  EXPECT_TRUE(probe.otherThreadCouldLock);
  plug.SetEditListener(nullptr);
}

}  // namespace
}  // namespace olvenna
