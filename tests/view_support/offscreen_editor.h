#pragma once
// The editor built offscreen from the plug-in's sources, in the state a
// freshly set-up instance has: the picture an editor window must show and
// the values the same pointer gestures must give, on every platform.

#include <cstdint>
#include <vector>

#include "editor/olvenna_plug_editor.h"
#include "engine/default_setup.h"
#include "graphics/igraphics.h"
#include "plugin/olvenna.h"

namespace olvenna::test {

inline constexpr double kRate = kDefaultSampleRate;
inline constexpr int kBlock = kDefaultBlockSize;
inline constexpr int kEditorW = 960, kEditorH = 600;

struct OffscreenEditor {
  Olvenna plug;
  OlvennaPlugEditor editor{plug};
  // Drawn at a content scale.
  explicit OffscreenEditor(double scale = 1.0) {
    plug.PrepareToProcess(kRate, kBlock);
    plug.CompletePendingIr();
    editor.Graphics().SetScale(scale);
    editor.Graphics().DrawAll();
  }
  IGraphics& Graphics() { return editor.Graphics(); }
  // The surface as 0xRRGGBB (every pixel is opaque), or a part of it in
  // surface pixels.
  std::vector<std::uint32_t> Pixels();
  std::vector<std::uint32_t> Pixels(const IRECT& part);
  // The centre of the first control bound to `param`.
  void Centre(int param, int& x, int& y);
};

}  // namespace olvenna::test
