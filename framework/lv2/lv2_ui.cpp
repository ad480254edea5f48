#include "framework/lv2/lv2_ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <lv2/instance-access/instance-access.h>
#include <lv2/parameters/parameters.h>

#include "framework/lv2/lv2_descriptors.h"
#include "framework/lv2/lv2_features.h"
#include "framework/lv2/lv2_plugin.h"
#include "graphics/igraphics.h"

namespace olvenna {

namespace {

constexpr double kMinScale = 1.0;
constexpr double kMaxScale = 3.0;
constexpr double kDefaultRate = 44100.0;

}  // namespace

std::unique_ptr<Lv2Ui> Lv2Ui::Create(const Lv2ClassDescription& d, const Lv2Variant& variant,
                                     LV2UI_Write_Function write, LV2UI_Controller controller,
                                     const LV2_Feature* const* features) {
  if (!d.mCreate || !d.mCreateEditor || !write) return nullptr;
  std::unique_ptr<Lv2Ui> ui(new Lv2Ui(ConstructLv2Plug(d), variant.mChannels, write, controller));
  if (!ui->Open(d, features)) return nullptr;
  return ui;
}

Lv2Ui::Lv2Ui(std::unique_ptr<IPlugBase> controls, int channels, LV2UI_Write_Function write,
             LV2UI_Controller controller)
    : mControls(std::move(controls)), mPorts(*mControls, channels), mWrite(write), mController(controller) {}

bool Lv2Ui::Open(const Lv2ClassDescription& d, const LV2_Feature* const* features) {
  const Lv2Features host(features);
  const auto parent = reinterpret_cast<std::uintptr_t>(host.Data(LV2_UI__parent));
  if (parent == 0) return false;
  mTouch = static_cast<const LV2UI_Touch*>(host.Data(LV2_UI__touch));
  Lv2Plugin* instance = Lv2Plugin::FromHandle(host.Data(LV2_INSTANCE_ACCESS_URI));
  if (instance && instance->ClaimDisplay()) mShown = instance;
  mEditor = d.mCreateEditor(*mControls, mShown ? mShown->Plug() : *mControls);
  if (!mEditor) return false;
  mControls->SetEditListener(this);
  IGraphics& graphics = mEditor->Graphics();
  if (!mShown) {
    // Computed here: the instance is out of reach. The set-up computes the
    // first response (a fraction of a second, seconds at high rates), so it
    // runs beside the window; the worker computes the later ones.
    const double rate = host.Number(LV2_PARAMETERS__sampleRate).value_or(kDefaultRate);
    IPlugBase& own = *mControls;
    const double setUpRate = IPlugBase::IsSupportedSetup(rate, Lv2Plugin::kDefaultBlock) ? rate : kDefaultRate;
    mSetUp = std::thread([&own, setUpRate] {
      try {
        own.PrepareToProcess(setUpRate, Lv2Plugin::kDefaultBlock);
      } catch (...) {
        // Out of memory: the display stays as it is.
      }
    });
  }
  const double scale = std::clamp(host.Number(LV2_UI__scaleFactor).value_or(kMinScale), kMinScale, kMaxScale);
  mWindow = OpenLv2UiWindow(graphics, parent, std::isfinite(scale) ? scale : kMinScale);
  if (!mWindow) return false;
  if (const auto* resize = static_cast<const LV2UI_Resize*>(host.Data(LV2_UI__resize)); resize && resize->ui_resize)
    resize->ui_resize(resize->handle, mWindow->Window().PixelWidth(), mWindow->Window().PixelHeight());
  mFramePeriod = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / std::max(graphics.FPS(), 1)));
  graphics.Tick();  // values set before the window opened
  mWindow->Window().DrawAll();
  mLastFrame = std::chrono::steady_clock::now();
  return true;
}

Lv2Ui::~Lv2Ui() {
  if (mEditor && mWindow) {
    // Ends what the user left half done (a drag, an open menu), so that the
    // host sees every touch end.
    IGraphics& g = mEditor->Graphics();
    if (g.IsPopupOpen()) g.OnKeyDown(-1, -1, kKeyEscape);
    g.OnMouseUp(-1, -1, IMouseMod());
    g.OnMouseOut();
  }
  mWindow.reset();
  if (mSetUp.joinable()) mSetUp.join();
  mControls->SetEditListener(nullptr);
  mEditor.reset();  // detaches the display from the plug-in it shows
  if (mShown) mShown->ReleaseDisplay();
}

void Lv2Ui::PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
  if (format != 0 || size != sizeof(float) || !buffer) return;
  const int k = mPorts.ControlOfPort(port);
  if (k < 0) return;
  float v;
  std::memcpy(&v, buffer, sizeof v);
  const int index = mPorts.Controls()[std::size_t(k)].mParam;
  // The host echoes what the editor wrote: the value it already holds.
  if (float(mControls->GetParam(index)->Value()) != v) mControls->SetParameterValue(index, double(v));
}

int Lv2Ui::Idle() {
  if (!mWindow) return 0;
  const auto now = std::chrono::steady_clock::now();
  // A frame when one is due, within a quarter period: hosts call at their
  // own rate (30 or 60 per second), which rarely divides the editor's.
  if (now - mLastFrame >= mFramePeriod * 3 / 4) {
    mLastFrame = now;
    mWindow->Window().OnTimer();  // handles the waiting events too
  } else {
    mWindow->ProcessEvents();
  }
  return 0;
}

// ---- edits of the editor ----------------------------------------------------------

void Lv2Ui::Touch(int index, bool grabbed) {
  const int port = mPorts.PortOfParam(index);
  if (mTouch && mTouch->touch && port >= 0) mTouch->touch(mTouch->handle, std::uint32_t(port), grabbed);
}

void Lv2Ui::BeginEdit(int index) { Touch(index, true); }

void Lv2Ui::EndEdit(int index) { Touch(index, false); }

void Lv2Ui::PerformEdit(int index, double /*normalised*/) {
  const int port = mPorts.PortOfParam(index);
  const IParam* p = mControls->GetParam(index);
  if (port < 0 || !p) return;
  const float v = float(p->Value());
  mWrite(mController, std::uint32_t(port), sizeof v, 0, &v);
}

}  // namespace olvenna
