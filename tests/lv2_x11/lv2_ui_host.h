#pragma once
// A host of the LV2 UI, as suil-based hosts call it: the plug-in instance
// (stereo, from the lilv test host, set up and running blocks on this
// thread), the UI instantiated from the same module into a parent window of
// the test's own with the features the host chooses (instance-access or
// not, a scale factor, the sample rate), port events for the instance's
// control values, and idle calls at the host's rate. What the UI writes to
// ports is recorded and applied to the instance, as a host does.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lv2/ui/ui.h>

#include "lv2/lilv_host.h"

namespace olvenna::test {

struct UiFeatures {
  bool instanceAccess = true;
  float scale = 0.0f;       // ui:scaleFactor (0: not given)
  float sampleRate = 0.0f;  // param:sampleRate (0: not given)
};

struct PortWrite {
  uint32_t port;
  float value;
};

class UiHost {
 public:
  static constexpr double kRate = 44100.0;
  static constexpr int kBlock = 512;

  UiHost();
  ~UiHost();
  UiHost(const UiHost&) = delete;
  UiHost& operator=(const UiHost&) = delete;

  HostedLv2& Plugin() { return *mPlugin; }
  uint32_t PortOf(const std::string& symbol);
  // One block of silence through the instance.
  void Process();

  // The UI inside `parent`; false when it did not open.
  bool OpenUi(unsigned long parent, UiFeatures features = {});
  void CloseUi();
  bool UiOpen() const { return mUi != nullptr; }
  unsigned long Widget() const { return mWidget; }
  // Every control input's value to the UI, as a host does after opening it.
  void SendAllPortEvents();
  // Idle calls and instance blocks every 15 ms for this long.
  void Idle(int milliseconds);

  std::vector<PortWrite> writes;  // what the UI wrote
  std::vector<std::pair<uint32_t, bool>> touches;
  int resizedW = 0, resizedH = 0;

 private:
  static void Write(LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);

  std::unique_ptr<HostedLv2> mPlugin;
  const LV2UI_Descriptor* mDescriptor = nullptr;
  LV2UI_Handle mUi = nullptr;
  unsigned long mWidget = 0;
  const LV2UI_Idle_Interface* mIdle = nullptr;
};

}  // namespace olvenna::test
