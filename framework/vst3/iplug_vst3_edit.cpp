// The editor side of the component: its view, and the edits made in the
// editor passed on to the host's component handler.

#include <cmath>
#include <cstring>

#include "framework/vst3/iplug_vst3.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"

namespace olvenna {

using namespace Steinberg;
using namespace Steinberg::Vst;

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name) {
  if (!mEditor || !name || std::strcmp(name, ViewType::kEditor) != 0) return nullptr;
  return CreateVst3EditorView(*this, mEditor->Graphics());
}

IComponentHandler* IPlugVST3::AcquireHandler() {
  std::lock_guard<std::mutex> lock(mHandlerMutex);
  if (mHandler) mHandler->addRef();
  return mHandler;
}

// The plug-in's parameter indices are the host's parameter IDs. The handler
// is called without any lock held: hosts call back into the controller.
void IPlugVST3::BeginEdit(int index) {
  if (IComponentHandler* handler = AcquireHandler()) {
    handler->beginEdit(ParamID(index));
    handler->release();
  }
}

void IPlugVST3::PerformEdit(int index, double normalised) {
  if (IComponentHandler* handler = AcquireHandler()) {
    handler->performEdit(ParamID(index), normalised);
    handler->release();
  }
}

void IPlugVST3::EndEdit(int index) {
  if (IComponentHandler* handler = AcquireHandler()) {
    handler->endEdit(ParamID(index));
    handler->release();
  }
}

// The host's own menu for the parameter (automation, MIDI learn), at the
// pointer in the view's pixels.
bool IPlugVST3::RequestContextMenu(int index, int x, int y) {
  IVst3OpenView* view = mOpenView;
  if (!view) return false;
  IComponentHandler* handler = AcquireHandler();
  if (!handler) return false;
  IComponentHandler3* handler3 = nullptr;
  const bool hasMenus = handler->queryInterface(IComponentHandler3::iid, reinterpret_cast<void**>(&handler3)) ==
                            kResultOk &&
                        handler3;
  handler->release();
  if (!hasMenus) return false;
  const ParamID id = ParamID(index);
  IContextMenu* menu = handler3->createContextMenu(view->PlugView(), &id);
  handler3->release();
  if (!menu) return false;
  const double scale = view->Scale();
  menu->popup(UCoord(std::lround(x * scale)), UCoord(std::lround(y * scale)));
  menu->release();
  return true;
}

}  // namespace olvenna
