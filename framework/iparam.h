#pragma once
// One automatable parameter as the host, the editor and the stored state see
// it. The value is always held in real units (not normalised); the host's
// normalised [0, 1] value maps linearly onto [min, max].
//
// Threads (tags: framework/thread_contract.h beside each call):
// - Init*, SetHidden, SetDisplayText: [construction], before any other
//   thread can see the parameter. The description (kind, range, step, names,
//   texts) is immutable afterwards.
// - The current value is atomic, so any thread may read it while another
//   sets it; a read never sees a torn value. Publishing a set to the audio
//   callback is the owner's business (IPlugBase marks it).
// - Everything else is a pure function of the description.

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/thread_contract.h"

namespace olvenna {

class IParam {
 public:
  enum class Kind { kDouble, kInt, kBool };

  // Hosts and the editor show at most this many characters of a name or label.
  static constexpr std::size_t kMaxNameLength = 31;
  static constexpr int kMaxPrecision = 6;

  // [construction] A double from 0 to 1 without a name, until one of the
  // Init calls.
  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // [construction, allocates] Each Init replaces the whole description,
  // drops display texts and sets the value to the default (limited to the
  // range).
  void InitDouble(std::string_view name, double defaultValue, double min, double max, double step,
                  std::string_view label = {});
  void InitInt(std::string_view name, int defaultValue, int min, int max, std::string_view label = {});
  // An integer 0..1 with the texts "off" and "on".
  void InitBool(std::string_view name, bool defaultValue, std::string_view label = {});
  // [construction] A parameter kept only for the stored state's layout:
  // the host does not list it for automation. Set after Init.
  void SetHidden(bool hidden) { mHidden = hidden; }
  // [any-thread]
  bool IsHidden() const { return mHidden; }
  // [construction, allocates] Text shown instead of the number for values
  // whose integer part is `value`.
  void SetDisplayText(int value, std::string_view text);

  // ---- current value ----------------------------------------------------
  // [any-thread]
  double Value() const { return mValue.load(std::memory_order_relaxed); }
  // Truncated toward zero, saturated to the int range.
  int Int() const;
  bool Bool() const { return Value() != 0.0; }
  double GetNormalised() const { return ToNormalised(Value()); }

  // [any-thread] The value is limited to [min, max]; a NaN or
  // infinite value is refused and the current one kept. Returns whether the
  // value was applied. Not rounded to the step: stored state and presets
  // come back exactly as they were saved.
  bool Set(double value);
  // [any-thread] u is limited to [0, 1] and mapped with FromNormalised; a
  // NaN is refused.
  bool SetNormalised(double normalised);
  void SetToDefault() { Set(mDefault); }

  // ---- mappings (pure) ---------------------------------------------------
  // [any-thread]
  // min + u·(max − min); int and bool land on the nearest step, doubles are
  // not rounded. u outside [0, 1] counts as the nearest end, a NaN as the
  // default.
  double FromNormalised(double normalised) const;
  // Inverse of the linear mapping, in [0, 1]; a NaN counts as the default.
  double ToNormalised(double value) const;
  // Limits to [min, max]. A NaN stays a NaN: callers decide what it means.
  double Clamp(double value) const;

  // [any-thread, allocates] The text a host shows for a normalised value,
  // without the label: the display text of the integer part of the real
  // value if there is one, else the value the plug-in applies as text. The
  // real value of an int or bool is the one FromNormalised sets (the nearest
  // step); a double's is not rounded to its step but shown rounded to its
  // display precision (a single-precision host's 82.99999 reads "83"). u is
  // limited like in FromNormalised.
  std::string ValueText(double normalised) const;
  // The same for the current value.
  std::string CurrentValueText() const { return TextForValue(Value()); }
  // [any-thread] Empty when the value has no display text.
  std::string_view DisplayText(int value) const;
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }

  // ---- description -------------------------------------------------------
  // [any-thread]
  Kind GetKind() const { return mKind; }
  bool IsInteger() const { return mKind != Kind::kDouble; }
  const std::string& GetName() const { return mName; }
  const std::string& GetLabel() const { return mLabel; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetDefault() const { return mDefault; }
  double GetDefaultNormalised() const { return ToNormalised(mDefault); }
  double GetStep() const { return mStep; }
  // Decimal digits of the step.
  int GetPrecision() const { return mPrecision; }

  // Multiplies the step by 10 until it is whole, at most kMaxPrecision times,
  // and returns the number of multiplications.
  static int PrecisionOfStep(double step);

 private:
  void Init(Kind kind, std::string_view name, double defaultValue, double min, double max, double step,
            std::string_view label);
  std::string TextForValue(double value) const;

  Kind mKind = Kind::kDouble;
  std::string mName;
  std::string mLabel;
  double mMin = 0.0;
  double mMax = 1.0;
  double mDefault = 0.0;
  double mStep = 0.01;
  int mPrecision = 2;
  std::vector<std::pair<int, std::string>> mDisplayTexts;
  bool mHidden = false;
  std::atomic<double> mValue{0.0};
};

}  // namespace olvenna
