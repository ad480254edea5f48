/*
 * Plays the host's side of an editor for tests: the handler logs edit calls in the order they
 * arrive, notes each menu request and hands out its one menu object, which in turn records where
 * it was popped up.
 */
#include "vst3_host/host_editor_objects.h"

namespace olvenna::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// ---- context menu and handler ------------------------------------------------------------------

tresult PLUGIN_API TestContextMenu::queryInterface(const TUID iid, void** obj) {
  return QueryOwn<IContextMenu>(this, iid, obj);
}

tresult PLUGIN_API TestContextMenu::popup(UCoord x, UCoord y) {
  mShown.push_back({int(x), int(y)});
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::queryInterface(const TUID iid, void** obj) {
  // This interface needs its own branch and cast, as QueryOwn is given only IComponentHandler
  // here. The added reference belongs to the caller.
  if (obj && FUnknownPrivate::iidEqual(iid, IComponentHandler3::iid)) {
    *obj = static_cast<IComponentHandler3*>(this);
    addRef();
    return kResultOk;
  }
  return QueryOwn<IComponentHandler>(this, iid, obj);
}

tresult PLUGIN_API RecordingComponentHandler::beginEdit(ParamID id) {
  mEdits.push_back({'b', id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::performEdit(ParamID id, ParamValue value) {
  mEdits.push_back({'p', id, value});
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::endEdit(ParamID id) {
  mEdits.push_back({'e', id, 0.0});
  return kResultOk;
}

IContextMenu* PLUGIN_API RecordingComponentHandler::createContextMenu(IPlugView* view, const ParamID* id) {
  // A request without a parameter is stored as ParamID(-1), the largest unsigned ID.
  mMenuRequests.push_back({view, id ? *id : ParamID(-1)});
  // The same menu is returned for each request, with one reference more for the caller to release.
  mMenu.addRef();
  return &mMenu;
}

std::string RecordingComponentHandler::Trace() const {
  std::string out;
  for (const Edit& e : mEdits) {
    if (!out.empty()) out += ' ';
    // Begin, perform and end on parameter 7 give "b7 p7 e7"; the performed value is left out.
    out += e.kind + std::to_string(e.id);
  }
  return out;
}

}  // namespace olvenna::test
