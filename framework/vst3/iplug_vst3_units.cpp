// Unit information: one root unit holding the program list of the
// plug-in's presets, which the "Preset" parameter recalls.

#include "framework/vst3/iplug_vst3.h"
#include "framework/vst3/vst3_strings.h"

namespace olvenna {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {
// The host discovers presets here in steps: the root unit names a program list, the list gives the
// number of programs, and each program's name is then asked for by index. HasPresetParam decides
// whether the list exists, so the unit, the list count and the list information must keep using
// the same test. These calls only read; recalling a preset goes through the preset parameter
// instead.
constexpr std::size_t kStringSize = 128;  // String128
}

int32 PLUGIN_API IPlugVST3::getUnitCount() { return 1; }

tresult PLUGIN_API IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info) {
  if (unitIndex != 0) return kInvalidArgument;
  info = UnitInfo{};
  info.id = kVst3RootUnitId;
  info.parentUnitId = kNoParentUnitId;
  CopyToUtf16(kVst3RootUnitName, info.name, kStringSize);
  // Without a preset parameter the unit points to no list, matching the count of 0 from
  // getProgramListCount.
  info.programListId = HasPresetParam() ? kVst3ProgramListId : kNoProgramListId;
  return kResultOk;
}

int32 PLUGIN_API IPlugVST3::getProgramListCount() { return HasPresetParam() ? 1 : 0; }

tresult PLUGIN_API IPlugVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
  if (listIndex != 0 || !HasPresetParam()) return kInvalidArgument;
  info = ProgramListInfo{};
  info.id = kVst3ProgramListId;
  CopyToUtf16(kVst3ProgramListName, info.name, kStringSize);
  info.programCount = mPlug->NPresets();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramName(ProgramListID listId, int32 programIndex, String128 name) {
  // The index is checked before the name is fetched, so GetPresetName is not called for one that
  // IsPresetMade rejects.
  if (!name || listId != kVst3ProgramListId || !mPlug->IsPresetMade(programIndex)) return kInvalidArgument;
  CopyToUtf16(mPlug->GetPresetName(programIndex), name, kStringSize);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramInfo(ProgramListID /*listId*/, int32 /*programIndex*/,
                                             Vst::CString /*attributeId*/, String128 /*attributeValue*/) {
  return kResultFalse;
}

tresult PLUGIN_API IPlugVST3::hasProgramPitchNames(ProgramListID /*listId*/, int32 /*programIndex*/) {
  return kResultFalse;
}

tresult PLUGIN_API IPlugVST3::getProgramPitchName(ProgramListID /*listId*/, int32 /*programIndex*/,
                                                  int16 /*midiPitch*/, String128 /*name*/) {
  return kResultFalse;
}

UnitID PLUGIN_API IPlugVST3::getSelectedUnit() { return kVst3RootUnitId; }

tresult PLUGIN_API IPlugVST3::selectUnit(UnitID unitId) {
  // The root is the only unit, so selecting it succeeds without storing anything.
  return unitId == kVst3RootUnitId ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3::getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 /*channel*/,
                                           UnitID& unitId) {
  // The limit depends on media type and direction: where getBusCount gives 1, only index 0 passes.
  // Each existing bus belongs to the root unit, whatever the channel.
  if (busIndex < 0 || busIndex >= getBusCount(type, dir)) return kInvalidArgument;
  unitId = kVst3RootUnitId;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setUnitProgramData(int32 /*listOrUnitId*/, int32 /*programIndex*/, IBStream* /*data*/) {
  return kNotImplemented;
}

}  // namespace olvenna
