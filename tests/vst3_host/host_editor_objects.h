#pragma once
// The host side of an editor's edits, on every platform: a component
// handler that records the edits and context-menu requests the editor
// sends, and the context menu it offers.

#include <string>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "vst3_host/host_objects.h"

namespace olvenna::test {

// A context menu the host shows for a parameter; records where.
class TestContextMenu final : public Steinberg::Vst::IContextMenu {
 public:
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  uint32 PLUGIN_API release() override { return mRefs.Release(); }
  int32 PLUGIN_API getItemCount() override { return 0; }
  tresult PLUGIN_API getItem(int32, Item&, Steinberg::Vst::IContextMenuTarget**) override {
    return Steinberg::kResultFalse;
  }
  tresult PLUGIN_API addItem(const Item&, Steinberg::Vst::IContextMenuTarget*) override {
    return Steinberg::kResultOk;
  }
  tresult PLUGIN_API removeItem(const Item&, Steinberg::Vst::IContextMenuTarget*) override {
    return Steinberg::kResultOk;
  }
  tresult PLUGIN_API popup(Steinberg::UCoord x, Steinberg::UCoord y) override;
  uint32 RefCount() const { return mRefs.Count(); }

  struct Shown {
    int x, y;
  };
  std::vector<Shown> mShown;

 private:
  HostRefCount mRefs;
};

// Records every edit and menu request, in order, as text and as events.
class RecordingComponentHandler final : public Steinberg::Vst::IComponentHandler,
                                        public Steinberg::Vst::IComponentHandler3 {
 public:
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  uint32 PLUGIN_API release() override { return mRefs.Release(); }
  tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  tresult PLUGIN_API restartComponent(int32) override { return Steinberg::kResultOk; }
  Steinberg::Vst::IContextMenu* PLUGIN_API createContextMenu(Steinberg::IPlugView* view,
                                                             const Steinberg::Vst::ParamID* id) override;
  uint32 RefCount() const { return mRefs.Count(); }

  struct Edit {
    char kind;  // 'b' begin, 'p' perform, 'e' end
    Steinberg::Vst::ParamID id;
    double value;
  };
  std::vector<Edit> mEdits;
  struct MenuRequest {
    Steinberg::IPlugView* view;
    Steinberg::Vst::ParamID id;
  };
  std::vector<MenuRequest> mMenuRequests;
  TestContextMenu mMenu;

  // The edits as "b9 p9 p9 e9", for messages and simple comparisons.
  std::string Trace() const;
  void Clear() { mEdits.clear(), mMenuRequests.clear(), mMenu.mShown.clear(); }

 private:
  HostRefCount mRefs;
};

}  // namespace olvenna::test
