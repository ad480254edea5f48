#pragma once
// The plug-in's editor as an LV2 UI (ui:X11UI), embedded in the host's
// window (ui:parent), driven by the host's idle calls (ui:idleInterface) at
// the editor's frame rate, with no thread of its own for the window.
//
// Values: the UI holds a plug-in object of its own whose parameters follow
// the host's port events; the editor's controls show and edit it, and every
// edit is written to the port through the host (write_function, with
// ui:touch around a gesture where the host gives it). The host decides what
// the plug-in instance hears, as with any other change of its ports.
//
// The response display: where the host lets the UI reach the instance
// (instance-access), it shows what the instance computes and plays. Where
// not (or when another UI already shows that instance), the UI's own object
// computes the response of the same values at the host's sample rate
// (param:sampleRate, else the plug-in's default): set up on a helper thread
// so that the window opens at once, then computed by its worker as the
// values change.
//
// Size: fixed, the editor's size times the host's ui:scaleFactor (1 to 3),
// announced with ui:resize where the host gives it.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates] (the host's UI thread); closing waits for the helper thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include <lv2/ui/ui.h>

#include "framework/iplug_base.h"
#include "framework/lv2/lv2_class_description.h"
#include "framework/lv2/lv2_port_map.h"
#include "framework/lv2/lv2_ui_window.h"

namespace olvenna {

class Lv2Plugin;

class Lv2Ui final : private IPlugEditListener {
 public:
  // Null when the UI cannot be shown (no parent window, no X server, no
  // editor).
  static std::unique_ptr<Lv2Ui> Create(const Lv2ClassDescription& d, const Lv2Variant& variant,
                                       LV2UI_Write_Function write, LV2UI_Controller controller,
                                       const LV2_Feature* const* features);
  ~Lv2Ui();
  Lv2Ui(const Lv2Ui&) = delete;
  Lv2Ui& operator=(const Lv2Ui&) = delete;

  LV2UI_Widget Widget() const { return reinterpret_cast<LV2UI_Widget>(mWindow->Widget()); }
  void PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
  // Handles the window's events and draws a frame when one is due.
  // Returns 0: the window stays open until the host closes it.
  int Idle();

 private:
  Lv2Ui(std::unique_ptr<IPlugBase> controls, int channels, LV2UI_Write_Function write, LV2UI_Controller controller);
  bool Open(const Lv2ClassDescription& d, const LV2_Feature* const* features);

  // IPlugEditListener: edits of the editor, to the host.
  void BeginEdit(int index) override;
  void PerformEdit(int index, double normalised) override;
  void EndEdit(int index) override;
  bool RequestContextMenu(int index, int x, int y) override { return false; }
  void Touch(int index, bool grabbed);

  std::unique_ptr<IPlugBase> mControls;
  Lv2PortMap mPorts;
  LV2UI_Write_Function mWrite;
  LV2UI_Controller mController;
  const LV2UI_Touch* mTouch = nullptr;
  Lv2Plugin* mShown = nullptr;  // the instance whose display this UI claimed
  std::unique_ptr<IEditor> mEditor;
  std::thread mSetUp;  // sets mControls up when it computes the display's response
  std::unique_ptr<Lv2UiWindow> mWindow;
  std::chrono::steady_clock::duration mFramePeriod{};
  std::chrono::steady_clock::time_point mLastFrame{};
};

}  // namespace olvenna
