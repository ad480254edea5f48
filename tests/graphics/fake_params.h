/*
 * Stands in for the parameter owner behind the graphics code, holding values and defaults in two
 * tables of equal, fixed length. Edits arriving through the delegate interface are logged, and a
 * performed one also changes the table, so later reads see it. Tests prepare values with the
 * setters, which leave no log entry, then drive a control and collect the log.
 */
#pragma once
// A table of parameters for graphics tests: values kept normalised, every
// edit recorded in order as text ("begin 2", "perform 2 0.5", "end 2",
// "menu 2").

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/iparam_delegate.h"

namespace olvenna::test {

class FakeParams final : public IParamDelegate {
 public:
  explicit FakeParams(int n, double value = 0.0) : mValues(std::size_t(n), value), mDefaults(std::size_t(n), 0.5) {}

  int NParams() const override { return int(mValues.size()); }
  // An index out of range throws std::out_of_range through at().
  double ParamNormalised(int i) const override { return mValues.at(std::size_t(i)); }
  double ParamDefaultNormalised(int i) const override { return mDefaults.at(std::size_t(i)); }
  std::string ParamDisplayText(int i) const override { return mText; }
  void BeginEdit(int i) override { Log("begin " + std::to_string(i)); }
  void PerformEdit(int i, double v) override {
    mValues.at(std::size_t(i)) = v;
    char text[64];
    // %g keeps six significant digits, so 1/3 is logged as 0.333333 while the stored value stays
    // exact.
    std::snprintf(text, sizeof text, "perform %d %g", i, v);
    Log(text);
  }
  void EndEdit(int i) override { Log("end " + std::to_string(i)); }
  bool RequestContextMenu(int i, int x, int y) override {
    Log("menu " + std::to_string(i));
    return true;
  }

  void Set(int i, double v) { mValues.at(std::size_t(i)) = v; }
  void SetDefault(int i, double v) { mDefaults.at(std::size_t(i)) = v; }
  void SetText(std::string text) { mText = std::move(text); }
  // Moves the entries out, so the next call returns only what was logged since.
  std::vector<std::string> TakeLog() { return std::move(mLog); }

 private:
  void Log(const std::string& s) { mLog.push_back(s); }
  std::vector<double> mValues;
  std::vector<double> mDefaults;
  std::string mText;
  std::vector<std::string> mLog;
};

}  // namespace olvenna::test
