// The edit-controller side of the parameters: their description, the
// normalised/plain conversions and texts, and the values the host sets.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/vst3/iplug_vst3.h"
#include "framework/vst3/vst3_strings.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace olvenna {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Nearly every ID-based call first goes through Lookup, which sorts the host's ID into preset,
// bypass, plug-in parameter or unknown, and then switches on the kind. Conversions and texts only
// read the plug-in's state. Values reach it by two paths: setParamNormalized, and
// ApplyParameterChanges, which takes the queues of a process call and hands each last point to
// ApplyHostValue. The second path only tries a preset recall and keeps a busy one in
// mDeferredProgram, to be retried at the start of the next call.
constexpr std::size_t kStringSize = 128;  // String128

// The result is a view into the caller's characters, so it must not outlive them. The casts are
// needed because std::isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Compares without regard to case, byte by byte. The sizes are compared first because this form of
// std::equal would otherwise read past the end of a shorter b.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A finite number, optionally followed by the unit label ("-6 dB").
bool ParseNumber(std::string_view text, std::string_view label, double& value) {
  // strtod needs a terminated string, which a view does not promise, hence the copy. It must stay
  // alive until the end, since the unit text below is a view into it.
  const std::string s(Trim(text));
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // Nothing converted leaves end at the start. strtod also accepts "inf" and "nan", which are
  // refused here.
  if (end == s.c_str() || !std::isfinite(v)) return false;
  const std::string_view rest = Trim(std::string_view(end));
  // For "-6 dB", v is -6 and rest is "dB", which must equal the label. With an empty label, any
  // trailing text makes the parse fail, and value stays untouched.
  if (!rest.empty() && !(label.size() > 0 && SameText(rest, label))) return false;
  value = v;
  return true;
}

// The value whose display text this is, if any ("on" → 1).
bool ParseDisplayText(const IParam& p, std::string_view text, double& value) {
  // Only whole values are tried: a range of 0.5 to 3.2 gives 1, 2 and 3. The loop stops after 4096
  // candidates, so a huge range cannot stall the call, and the lowest value wins if two share a
  // text.
  if (p.NDisplayTexts() == 0) return false;
  const int lo = static_cast<int>(std::ceil(p.GetMin()));
  const int hi = static_cast<int>(std::floor(p.GetMax()));
  for (int v = lo; v <= hi && v - lo < 4096; ++v) {
    const std::string_view shown = p.DisplayText(v);
    if (!shown.empty() && SameText(shown, text)) {
      value = v;
      return true;
    }
  }
  return false;
}

// Exactly 0.5 counts as off, and so does NaN, because the comparison is then false. The setters
// use the same threshold, so text, plain value and applied state agree.
double Flag(double normalised) { return normalised > 0.5 ? 1.0 : 0.0; }

}  // namespace

Vst3HostParam IPlugVST3::Lookup(ParamID id) const {
  using Kind = Vst3HostParam::Kind;
  // The reserved IDs are tested before the plug-in's range. The preset ID counts only while there
  // is a preset parameter, and both reserved kinds carry the index -1, which must not be passed to
  // GetParam.
  if (id == kVst3PresetParamId && HasPresetParam()) return {Kind::kPreset, -1};
  if (id == kVst3BypassParamId) return {Kind::kBypass, -1};
  if (id < static_cast<ParamID>(mPlug->NParams())) return {Kind::kPlugin, static_cast<int>(id)};
  return {};
}

// The 1 is the bypass parameter, which is present with or without presets.
int32 PLUGIN_API IPlugVST3::getParameterCount() { return mPlug->NParams() + 1 + (HasPresetParam() ? 1 : 0); }

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
  if (paramIndex < 0 || paramIndex >= getParameterCount()) return kInvalidArgument;
  info = ParameterInfo{};
  info.unitId = kVst3RootUnitId;
  // The order is preset (if there is one), bypass, then the plug-in's own. With presets, host
  // index 5 is plug-in parameter 3; without them it is parameter 4. The ID reported is the plug-in
  // index, not the host's position.
  const int32 first = HasPresetParam() ? 2 : 1;  // index of plug-in parameter 0
  if (HasPresetParam() && paramIndex == 0) {
    info.id = kVst3PresetParamId;
    CopyToUtf16(kVst3PresetTitle, info.title, kStringSize);
    info.stepCount = Vst3PresetSteps(mPlug->NPresets());
    info.defaultNormalizedValue = 0.0;
    info.flags = ParameterInfo::kIsProgramChange;
    return kResultOk;
  }
  if (paramIndex == first - 1) {
    info.id = kVst3BypassParamId;
    CopyToUtf16(kVst3BypassTitle, info.title, kStringSize);
    info.stepCount = 1;
    info.defaultNormalizedValue = 0.0;
    info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsBypass;
    return kResultOk;
  }
  const int index = paramIndex - first;
  const IParam& p = *mPlug->GetParam(index);
  const bool isList = p.GetKind() == IParam::Kind::kBool;
  info.id = static_cast<ParamID>(index);
  CopyToUtf16(p.GetName(), info.title, kStringSize);
  CopyToUtf16(isList ? std::string_view() : std::string_view(p.GetLabel()), info.units, kStringSize);
  // Ints are continuous ranges too: the host moves them freely and the
  // framework lands them on a whole number.
  info.stepCount = isList ? 1 : 0;
  info.defaultNormalizedValue = p.GetDefaultNormalised();
  // A hidden parameter loses kCanAutomate as well, and kIsList even if it is a switch.
  info.flags = p.IsHidden() ? ParameterInfo::kIsHidden
                            : ParameterInfo::kCanAutomate | (isList ? ParameterInfo::kIsList : 0);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
  if (!string) return kInvalidArgument;
  const Vst3HostParam hp = Lookup(id);
  std::string text;
  // Building the text may allocate, and an exception must not cross the interface into the host.
  try {
    switch (hp.mKind) {
      case Vst3HostParam::Kind::kPreset:
        text = mPlug->GetPresetName(Vst3PresetFromNormalised(valueNormalized, mPlug->NPresets()));
        break;
      case Vst3HostParam::Kind::kBypass: text = Flag(valueNormalized) != 0.0 ? kVst3On : kVst3Off; break;
      case Vst3HostParam::Kind::kPlugin: text = mPlug->GetParam(hp.mIndex)->ValueText(valueNormalized); break;
      case Vst3HostParam::Kind::kUnknown: return kInvalidArgument;
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  CopyToUtf16(text, string, kStringSize);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
  try {
    const std::optional<std::string> utf8 = Utf16ToUtf8(string, kStringSize);
    if (!utf8) return kInvalidArgument;
    const std::string_view text = Trim(*utf8);
    const Vst3HostParam hp = Lookup(id);
    double value = 0.0;
    switch (hp.mKind) {
      case Vst3HostParam::Kind::kPreset: {
        const int n = mPlug->NPresets();
        // Names go before numbers, so a preset whose name is a number is found by that name. If
        // names repeat, the first one wins.
        for (int k = 0; k < n; ++k) {
          if (SameText(mPlug->GetPresetName(k), text)) {
            valueNormalized = Vst3NormalisedFromPreset(k, n);
            return kResultOk;
          }
        }
        // Otherwise the text may be a zero-based index: with 5 presets, "4" is accepted, while
        // "5", "-1" and "1.5" are refused.
        if (!ParseNumber(text, {}, value) || value < 0.0 || value >= n || value != std::trunc(value))
          return kResultFalse;
        valueNormalized = Vst3NormalisedFromPreset(int(value), n);
        return kResultOk;
      }
      case Vst3HostParam::Kind::kBypass:
        // The off text needs no assignment, as value already starts at 0.0. A number is accepted
        // too and goes through the threshold, so "0.7" means on.
        if (SameText(text, kVst3On))
          value = 1.0;
        else if (!SameText(text, kVst3Off) && !ParseNumber(text, {}, value))
          return kResultFalse;
        valueNormalized = Flag(value);
        return kResultOk;
      case Vst3HostParam::Kind::kPlugin: {
        const IParam& p = *mPlug->GetParam(hp.mIndex);
        // Display texts come first, so a text that looks like a number still selects the value it
        // is shown for.
        if (!ParseDisplayText(p, text, value) && !ParseNumber(text, p.GetLabel(), value)) return kResultFalse;
        valueNormalized = p.ToNormalised(value);
        return kResultOk;
      }
      case Vst3HostParam::Kind::kUnknown: break;
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return kInvalidArgument;
}

ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
  const Vst3HostParam hp = Lookup(id);
  switch (hp.mKind) {
    case Vst3HostParam::Kind::kPreset: {
      // std::clamp hands NaN through unchanged, so it is replaced beforehand.
      const double u = std::isnan(valueNormalized) ? 0.0 : std::clamp(valueNormalized, 0.0, 1.0);
      return Vst3PresetFromNormalised(u, mPlug->NPresets());
    }
    case Vst3HostParam::Kind::kBypass: return Flag(valueNormalized);
    case Vst3HostParam::Kind::kPlugin: return mPlug->GetParam(hp.mIndex)->FromNormalised(valueNormalized);
    case Vst3HostParam::Kind::kUnknown: break;
  }
  return valueNormalized;
}

ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue) {
  const Vst3HostParam hp = Lookup(id);
  switch (hp.mKind) {
    case Vst3HostParam::Kind::kPreset: {
      const int n = mPlug->NPresets();
      const double last = Vst3PresetSteps(n);
      // The test for zero steps avoids a division by zero. With last = 4, a plain 3 gives 0.75 and
      // a plain 9 is limited to 4, giving 1.0.
      return std::isnan(plainValue) || last == 0.0 ? 0.0 : std::clamp(plainValue, 0.0, last) / last;
    }
    case Vst3HostParam::Kind::kBypass: return Flag(plainValue);
    case Vst3HostParam::Kind::kPlugin: return mPlug->GetParam(hp.mIndex)->ToNormalised(plainValue);
    case Vst3HostParam::Kind::kUnknown: break;
  }
  return plainValue;
}

ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID id) {
  const Vst3HostParam hp = Lookup(id);
  switch (hp.mKind) {
    case Vst3HostParam::Kind::kPreset:
      return Vst3NormalisedFromPreset(mPlug->GetCurrentPresetIdx(), mPlug->NPresets());
    case Vst3HostParam::Kind::kBypass: return mPlug->IsBypassed() ? 1.0 : 0.0;
    case Vst3HostParam::Kind::kPlugin: return mPlug->GetParam(hp.mIndex)->GetNormalised();
    case Vst3HostParam::Kind::kUnknown: break;
  }
  return 0.0;
}

// In this single component the value the host sets is the value applied:
// hosts that set values before processing starts (and never send them
// through process again) must hear what they show. A value is published
// only when it really changes, so the same change arriving again through
// process does nothing more.
tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
  // NaN would pass through the clamp below and compare unequal to the current value, so it would
  // look like a change.
  if (std::isnan(value)) return kInvalidArgument;
  const Vst3HostParam hp = Lookup(id);
  switch (hp.mKind) {
    case Vst3HostParam::Kind::kPreset: {
      // Hosts that recall a program while they do not process (transport
      // stopped) may set it here only; the same change arriving again
      // through process then restores the same values.
      mPlug->RestorePreset(Vst3PresetFromNormalised(value, mPlug->NPresets()));
      return kResultOk;
    }
    case Vst3HostParam::Kind::kBypass: mPlug->SetBypass(value > 0.5); return kResultOk;
    case Vst3HostParam::Kind::kPlugin: {
      const IParam& p = *mPlug->GetParam(hp.mIndex);
      // The clamp is for the comparison: a parameter already at its maximum and set to 1.3 counts
      // as unchanged.
      if (p.FromNormalised(std::clamp(value, 0.0, 1.0)) != p.Value())
        mPlug->SetParameterFromNormalised(hp.mIndex, value);
      return kResultOk;
    }
    case Vst3HostParam::Kind::kUnknown: break;
  }
  return kInvalidArgument;
}

// ---- from the process call ------------------------------------------------------

bool IPlugVST3::ApplyHostValue(ParamID id, ParamValue value) {
  const Vst3HostParam hp = Lookup(id);
  switch (hp.mKind) {
    case Vst3HostParam::Kind::kPreset: {
      // An index past the last preset (value 1.0) does nothing.
      const int preset = Vst3PresetFromNormalised(value, mPlug->NPresets());
      // A busy plug-in leaves the preset waiting for the next ApplyParameterChanges. A completed
      // recall clears any waiting one, so an older program cannot later replace it. Only true
      // makes the caller report the new values to the host.
      switch (mPlug->TryRestorePreset(preset)) {
        case IPlugBase::Recall::kDone: mDeferredProgram = -1; return true;
        case IPlugBase::Recall::kBusy: mDeferredProgram = preset; return false;
        case IPlugBase::Recall::kRefused: return false;
      }
      return false;
    }
    case Vst3HostParam::Kind::kBypass:
      // Without this test NaN would compare as not above 0.5 and switch bypass off.
      if (!std::isnan(value)) mPlug->SetBypass(value > 0.5);
      break;
    case Vst3HostParam::Kind::kPlugin:
      mPlug->SetParameterFromNormalised(hp.mIndex, value);  // refuses NaN, limits to [0, 1]
      break;
    case Vst3HostParam::Kind::kUnknown: break;
  }
  return false;
}

void IPlugVST3::ApplyParameterChanges(IParameterChanges* changes, IParameterChanges* out) {
  bool presetRecalled = false;
  // The waiting program goes before this block's changes, so that newer values land on top of it.
  // It is dropped once done or refused and kept only while the plug-in is still busy; -1 means
  // none is waiting.
  if (mDeferredProgram >= 0) {
    const IPlugBase::Recall recall = mPlug->TryRestorePreset(mDeferredProgram);
    if (recall != IPlugBase::Recall::kBusy) mDeferredProgram = -1;
    presetRecalled = recall == IPlugBase::Recall::kDone;
  }
  // A deferred recall that succeeds must still be reported below, even if the host sent no changes
  // with this call.
  if (!changes && !presetRecalled) return;
  const int32 count = changes ? changes->getParameterCount() : 0;
  for (int32 i = 0; i < count; ++i) {
    IParamValueQueue* queue = changes->getParameterData(i);
    if (!queue) continue;
    const int32 points = queue->getPointCount();
    if (points <= 0) continue;
    // Only the value the parameter ends the block with counts.
    int32 offset = 0;
    ParamValue value = 0.0;
    if (queue->getPoint(points - 1, offset, value) != kResultOk) continue;
    // ApplyHostValue must stay on the left of the ||: the other way round, a recall would
    // short-circuit it and the remaining queues would be skipped.
    presetRecalled = ApplyHostValue(queue->getParameterId(), value) || presetRecalled;
  }
  // A program change moved every parameter: tell the host, so that its
  // automation lanes and generic editors show the recalled values. The
  // host owns the queues; adding points allocates nothing here.
  if (!presetRecalled || !out) return;
  // One point at offset 0 per plug-in parameter, hidden ones included. A queue the host does not
  // supply is passed over.
  for (int i = 0; i < mPlug->NParams(); ++i) {
    int32 queueIndex = 0, pointIndex = 0;
    if (IParamValueQueue* q = out->addParameterData(ParamID(i), queueIndex))
      q->addPoint(0, mPlug->GetParam(i)->GetNormalised(), pointIndex);
  }
}

}  // namespace olvenna
