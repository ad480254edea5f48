#include "editor/ir_display_overlay.h"

#include <cmath>
#include <iomanip>
#include <sstream>
#include <utility>

namespace olvenna {

std::string FormatLabelValue(float value) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(2) << value;
  return out.str();
}

IrDisplayOverlay::IrDisplayOverlay(const IrDisplayGeometry& geometry, const IRECT& specRect) {
  AddTimeLabels(geometry);
  AddLevelLabels(geometry);
  // The colour scale's caption, at the top of the spectrogram.
  AddText(kTimeLook, "-120 to 0 dB", IRECT(specRect.L + 222, specRect.T, specRect.L + 238, specRect.T + 8));
  AddFrequencyLabels(geometry);
}

void IrDisplayOverlay::AddText(Look look, std::string text, const IRECT& rect) {
  mItems.push_back(Item{look, false, std::move(text), rect, 0, 0, 0, 0});
}

void IrDisplayOverlay::AddLine(Look look, int x1, int y1, int x2, int y2) {
  mItems.push_back(Item{look, true, {}, IRECT(), x1, y1, x2, y2});
}

// The full length, a half, a quarter and an eighth, each label centred 16
// pixels left of its place just below the baseline; grid lines at the last
// three.
void IrDisplayOverlay::AddTimeLabels(const IrDisplayGeometry& g) {
  int32_t u = g.pointCount;
  const int top = int(g.baseline + 1.0f), bottom = int(g.baseline + 9.0f);
  for (int i = 0; i < 4; ++i, u /= 2) {
    const float x = g.SampleX(float(u));
    const IRECT rect(int(x - 24.0f), top, int(x - 8.0f), bottom);
    AddText(kTimeLook, FormatLabelValue(float(u) / float(g.sampleRate)), rect);
    if (i > 0) AddLine(kTimeLook, int(x), int(g.waveTop), int(x), int(g.baseline));
  }
  const int left = int(g.originX);
  AddText(kTimeLook, "Sec", IRECT(left, top, int(g.originX + 16.0f), bottom));
}

// The peak at the top of the area, half of it and a quarter, in dB; a
// silent response has no level to label.
void IrDisplayOverlay::AddLevelLabels(const IrDisplayGeometry& g) {
  if (g.levelScale <= 0.0f) return;
  const int right = int(g.waveRight);
  float a = g.peak;
  for (int j = 0; j < 3; ++j, a *= 0.5f) {
    const float y = g.baseline - a * g.levelScale;
    const IRECT rect(right - 40, int(y), right - 24, int(y + 8.0f));
    AddText(kLevelLook, FormatLabelValue(20.0f * std::log10(a)) + " dB", rect);
    if (j > 0) AddLine(kLevelLook, int(g.originX), int(y), right, int(y));
  }
}

// Half the sample rate at the top, then a quarter and an eighth of it.
void IrDisplayOverlay::AddFrequencyLabels(const IrDisplayGeometry& g) {
  const int right = int(g.specRight);
  const int32_t fs = g.sampleRate;
  int32_t h = fs / 2;
  for (int k = 0; k < 3; ++k, h /= 2) {
    const float y = g.specBottom - float(h) / (float(fs) * 0.5f) * g.specHeight;
    AddText(kLevelLook, std::to_string(h / 1000) + " kHz", IRECT(right - 40, int(y), right - 24, int(y + 8.0f)));
    if (k > 0) AddLine(kLevelLook, int(g.originX), int(y), right, int(y));
  }
}

void IrDisplayOverlay::Draw(IGraphics& g, const IText& timeStyle, const IText& levelStyle) const {
  for (const Item& item : mItems) {
    const IText& style = item.look == kTimeLook ? timeStyle : levelStyle;
    if (item.isLine) {
      const IColor& c = style.mColor;
      g.DrawLine(IColor(255, c.R, c.G, c.B), item.x1, item.y1, item.x2, item.y2, IGraphics::LineMode::kCopy);
    } else {
      g.DrawIText(style, item.text, item.rect);
    }
  }
}

}  // namespace olvenna
