#pragma once
// An editor over a real plug-in object, with a host that records what the
// editor tells it, and helpers for pointer sequences and pixel probes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/olvenna_editor.h"
#include "framework/iplug_edit.h"
#include "plugin/olvenna.h"

namespace olvenna::test {

class RecordingHost final : public IPlugEditListener {
 public:
  void BeginEdit(int i) override { log.push_back("begin " + std::to_string(i)); }
  void PerformEdit(int i, double v) override {
    log.push_back("perform " + std::to_string(i));
    performed.push_back(v);
  }
  void EndEdit(int i) override { log.push_back("end " + std::to_string(i)); }
  bool RequestContextMenu(int i, int x, int y) override {
    log.push_back("menu " + std::to_string(i) + " at " + std::to_string(x) + "," + std::to_string(y));
    return true;
  }
  std::vector<std::string> Take() {
    performed.clear();
    return std::move(log);
  }
  std::vector<std::string> log;
  std::vector<double> performed;
};

inline const IMouseMod kLeft(true);
inline const IMouseMod kRight(false, true);
inline const IMouseMod kLeftShift(true, false, true);

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override { plug.SetEditListener(&host); }
  void TearDown() override { plug.SetEditListener(nullptr); }

  // Builds the editor now (after whatever the test did to the plug-in) and
  // draws it once, as opening the window does.
  IGraphics& Open() {
    editor = std::make_unique<OlvennaEditor>(plug);
    editor->Graphics().DrawAll();
    host.Take();
    return editor->Graphics();
  }
  IGraphics& G() { return editor->Graphics(); }

  void Click(int x, int y, const IMouseMod& mod = kLeft) {
    G().OnMouseDown(x, y, mod);
    G().OnMouseUp(x, y, mod);
  }
  void DoubleClick(int x, int y) {
    Click(x, y);
    G().OnMouseDblClick(x, y, kLeft);
    G().OnMouseUp(x, y, kLeft);
  }
  // Presses at (x, y), moves by dy in `steps` equal moves, keeps holding.
  void DragBy(int x, int y, int dy, int steps, const IMouseMod& mod = kLeft) {
    for (int i = 1; i <= steps; ++i) G().OnMouseDrag(x, y + dy * i / steps, mod);
  }
  double Normalised(int param) const { return plug.GetParam(param)->GetNormalised(); }

  Olvenna plug;
  RecordingHost host;
  std::unique_ptr<OlvennaEditor> editor;
};

// The indicator dot's centre for a knob at value v, from its definition: on
// a circle of 0.8 r, 135° at 0 to 405° at 1, y downward, truncated.
inline void ExpectedDot(int x, int y, int r, double v, int& cx, int& cy) {
  const double deg = 135.0 + 270.0 * v;
  const double rad = deg * M_PI / 180.0;
  cx = int(std::trunc(x + 0.8 * r * std::cos(rad)));
  cy = int(std::trunc(y + 0.8 * r * std::sin(rad)));
}

// The dot's blue centre: the inverse of the amber indicator colour.
inline bool IsDotCentre(const IColor& c) { return c.B > 200 && c.R < 90 && c.G < 140; }
inline bool IsAmber(const IColor& c) { return c.R > 200 && c.G > 140 && c.G < 230 && c.B < 90; }

}  // namespace olvenna::test
