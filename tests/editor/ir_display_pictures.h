#pragma once
// Pictures for the display's tests: a window holding the display alone (the
// graphics object paints black below it), and reference pictures drawn with
// the graphics layer's own calls, compared pixel by pixel.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "editor/editor_layout.h"
#include "editor/ir_display.h"
#include "graphics/igraphics.h"
#include "graphics/no_param_delegate.h"

namespace olvenna::test {

inline NoParamDelegate& NoParameters() {
  static NoParamDelegate params;
  return params;
}

// A control that draws whatever it is given, over the whole window.
class DrawingControl final : public IControl {
 public:
  explicit DrawingControl(std::function<void(IGraphics&)> draw)
      : IControl(IRECT(0, 0, layout::kWidth, layout::kHeight)), mDraw(std::move(draw)) {}
  void Draw(IGraphics& g) override { mDraw(g); }

 private:
  std::function<void(IGraphics&)> mDraw;
};

// A black window with `draw` done on it.
inline std::unique_ptr<IGraphics> Picture(std::function<void(IGraphics&)> draw) {
  auto g = std::make_unique<IGraphics>(NoParameters(), layout::kWidth, layout::kHeight);
  g->AttachControl(std::make_unique<DrawingControl>(std::move(draw)));
  g->DrawAll();
  return g;
}

// The display at the editor's place, with the editor's text style, drawn.
struct DisplayWindow {
  DisplayWindow(int sampleRate, const AlignedVector<float>& ir)
      : graphics(std::make_unique<IGraphics>(NoParameters(), layout::kWidth, layout::kHeight)) {
    auto control = std::make_unique<IOlvennaWaveformSpectrogram>(
        layout::kDisplayRect, layout::kWaveRect, layout::kSpecRect, layout::DisplayText(), sampleRate, ir);
    display = control.get();
    graphics->AttachControl(std::move(control));
    graphics->DrawAll();
  }
  IColor At(int x, int y) const { return graphics->GetPixel(x, y); }

  std::unique_ptr<IGraphics> graphics;
  IOlvennaWaveformSpectrogram* display = nullptr;
};

inline bool IsBlack(const IColor& c) { return c.R == 0 && c.G == 0 && c.B == 0; }

// Pixels of `box` that differ between two windows.
inline int DifferingPixels(const IGraphics& a, const IGraphics& b, const IRECT& box) {
  int n = 0;
  for (int y = box.T; y < box.B; ++y)
    for (int x = box.L; x < box.R; ++x) n += !(a.GetPixel(x, y) == b.GetPixel(x, y));
  return n;
}

// Whether `box` of the window shows `text` in `style` drawn in `rect` and
// nothing else, allowing the text to sit one pixel left or right of it.
inline bool ShowsTextAlone(const IGraphics& window, const IText& style, const std::string& text, const IRECT& rect,
                           const IRECT& box) {
  for (int dx : {0, -1, 1}) {
    const IRECT at(rect.L + dx, rect.T, rect.R + dx, rect.B);
    const auto reference = Picture([&](IGraphics& g) { g.DrawIText(style, text, at); });
    if (DifferingPixels(window, *reference, box) == 0) return true;
  }
  return false;
}

}  // namespace olvenna::test
