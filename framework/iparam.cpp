#include "framework/iparam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace olvenna {

namespace {

std::string Shorten(std::string_view text) { return std::string(text.substr(0, IParam::kMaxNameLength)); }

bool IsWhole(double x) {
  // Relative tolerance: decimal steps are inexact in binary, and 0.07 · 100
  // must count as whole.
  return std::fabs(x - std::round(x)) <= 1e-9 * std::fabs(x);
}

// A plain cast is undefined outside the int range.
int TruncToInt(double x) {
  if (std::isnan(x)) return 0;
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::trunc(x), lo, hi));
}

}  // namespace

IParam::IParam() = default;

int IParam::PrecisionOfStep(double step) {
  if (!std::isfinite(step)) return 0;
  double scaled = std::fabs(step);
  int digits = 0;
  while (digits < kMaxPrecision && !IsWhole(scaled)) {
    scaled *= 10.0;
    ++digits;
  }
  return digits;
}

void IParam::Init(Kind kind, std::string_view name, double defaultValue, double min, double max, double step,
                  std::string_view label) {
  mKind = kind;
  mName = Shorten(name);
  mLabel = Shorten(label);
  mMin = min;
  // A range narrower than one step could not be moved at all.
  mMax = (max > min + step) ? max : min + step;
  mStep = step;
  mPrecision = PrecisionOfStep(step);
  mDisplayTexts.clear();
  mDefault = std::isnan(defaultValue) ? mMin : Clamp(defaultValue);
  mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitDouble(std::string_view name, double defaultValue, double min, double max, double step,
                        std::string_view label) {
  Init(Kind::kDouble, name, defaultValue, min, max, step, label);
}

void IParam::InitInt(std::string_view name, int defaultValue, int min, int max, std::string_view label) {
  Init(Kind::kInt, name, defaultValue, min, max, 1.0, label);
}

void IParam::InitBool(std::string_view name, bool defaultValue, std::string_view label) {
  Init(Kind::kBool, name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, label);
  SetDisplayText(0, "off");
  SetDisplayText(1, "on");
}

void IParam::SetDisplayText(int value, std::string_view text) {
  for (auto& entry : mDisplayTexts) {
    if (entry.first == value) {
      entry.second = Shorten(text);
      return;
    }
  }
  mDisplayTexts.emplace_back(value, Shorten(text));
}

std::string_view IParam::DisplayText(int value) const {
  for (const auto& entry : mDisplayTexts) {
    if (entry.first == value) return entry.second;
  }
  return {};
}

int IParam::Int() const { return TruncToInt(Value()); }

bool IParam::Set(double value) {
  if (!std::isfinite(value)) return false;
  mValue.store(Clamp(value), std::memory_order_relaxed);
  return true;
}

bool IParam::SetNormalised(double normalised) {
  if (std::isnan(normalised)) return false;
  return Set(FromNormalised(normalised));
}

double IParam::Clamp(double value) const {
  if (std::isnan(value)) return value;
  return std::clamp(value, mMin, mMax);
}

double IParam::FromNormalised(double normalised) const {
  if (std::isnan(normalised)) return mDefault;
  const double u = std::clamp(normalised, 0.0, 1.0);
  double value = mMin + u * (mMax - mMin);
  if (IsInteger() && mStep > 0.0) {
    value = mMin + std::round((value - mMin) / mStep) * mStep;
  }
  // Catches the last bit of rounding at u = 1.
  return Clamp(value);
}

double IParam::ToNormalised(double value) const {
  const double v = std::isnan(value) ? mDefault : Clamp(value);
  const double range = mMax - mMin;
  if (!(range > 0.0)) return 0.0;
  return (v - mMin) / range;
}

std::string IParam::ValueText(double normalised) const {
  if (std::isnan(normalised)) return TextForValue(mDefault);
  // A whole-number parameter names the number it would be set to: a host
  // that keeps k/(max − min) in single precision hands back a value a hair
  // below it, which truncated would show k − 1 beside a plug-in applying k.
  if (IsInteger()) return TextForValue(FromNormalised(normalised));
  // A double is not rounded to the step: the host shows where the knob is.
  const double u = std::clamp(normalised, 0.0, 1.0);
  return TextForValue(mMin + u * (mMax - mMin));
}

std::string IParam::TextForValue(double value) const {
  const int whole = TruncToInt(value);
  const std::string_view text = DisplayText(whole);
  if (!text.empty()) return std::string(text);
  // A whole-number parameter shows the step the plug-in applies: its typed
  // mirrors truncate toward zero.
  if (IsInteger()) return std::to_string(whole);
  // A double is applied as it is, so it is shown rounded to the precision
  // shown: a single-precision host hands back 82.99999 for 83, and 15.67 dB
  // is nearer "16" than "15".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", mPrecision, value);
  // What rounds to zero is shown without a sign ("-0" names no value).
  if (buf[0] == '-' && std::strspn(buf + 1, "0.") == std::strlen(buf + 1)) return buf + 1;
  return buf;
}

}  // namespace olvenna
