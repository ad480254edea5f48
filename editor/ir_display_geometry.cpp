/*
 * Turns an analysed impulse response into the numbers that place its waveform and spectrogram.
 * MakeIrDisplayGeometry computes the scales once, and the small methods map samples, frames, bins
 * and levels to pixels or colour strength. Both plots share one origin, width and logarithmic time
 * axis, so equal times line up.
 */
#include "editor/ir_display_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace olvenna {
namespace {

// e − 1 in double, stored as float, as both time axes use it.
const float kEMinusOne = float(std::numbers::e - 1.0);

}  // namespace

IrDisplayGeometry MakeIrDisplayGeometry(const IRECT& waveRect, const IRECT& specRect,
                                        const SpectrogramAnalysis& analysis) {
  IrDisplayGeometry g;
  const int32_t n = analysis.SignalLength();
  g.pointCount = n;
  g.originX = float(waveRect.L) + 4.0f;
  g.baseline = float(waveRect.B) - 16.0f;
  g.waveTop = float(waveRect.T);
  g.waveRight = float(waveRect.R);
  g.plotWidth = float(waveRect.R) - g.originX;
  g.peak = analysis.Peak();
  // A silent or non-finite peak gives scale 0, which puts finite samples on the baseline instead
  // of dividing by zero.
  const bool drawable = g.peak > 0.0f && std::isfinite(g.peak);
  g.levelScale = drawable ? (g.baseline - g.waveTop) / g.peak : 0.0f;
  g.timeWarp = n > 0 ? kEMinusOne / float(n) : 0.0f;

  // The rate must be positive, as it divides below; the display replaces other rates before
  // analysing.
  const float fs = float(analysis.SampleRate());
  g.sampleRate = analysis.SampleRate();
  g.duration = float(n) / fs;
  g.framePeriod = float(analysis.Hop()) / fs;
  // These limits match the 0.000001 the display adds to each magnitude: 0 lands on −120 dB and 1
  // on the top. Change them together.
  g.levelMin = 20.0f * std::log10(0.000001f);
  g.levelMax = 20.0f * std::log10(1.000001f);
  g.levelRange = g.levelMax - g.levelMin;
  g.columnCount = int32_t(std::ceil(g.duration / g.framePeriod));
  g.rowCount = analysis.Bins();
  g.specTop = float(specRect.T);
  g.specBottom = float(specRect.B);
  g.specRight = float(specRect.R);
  g.specHeight = float(specRect.B - specRect.T);
  g.rowHeight = g.rowCount > 0 ? g.specHeight / float(g.rowCount) : 0.0f;
  g.columnWarp = n > 0 ? kEMinusOne / g.duration : 0.0f;
  return g;
}

// Only pixel quantities are scaled; times, warps, levels and counts do not depend on the surface.
IrDisplayGeometry IrDisplayGeometry::ScaledBy(float scale) const {
  IrDisplayGeometry g = *this;
  for (float* v : {&g.originX, &g.baseline, &g.waveTop, &g.waveRight, &g.plotWidth, &g.levelScale, &g.specTop,
                   &g.specBottom, &g.specRight, &g.specHeight, &g.rowHeight}) {
    *v *= scale;
  }
  return g;
}

float IrDisplayGeometry::SampleX(float index) const {
  // Index 0 gives ln 1 = 0, the origin, and index n gives ln e = 1, the right edge. Halfway gives
  // about 0.62, so early samples get more room.
  return std::log(1.0f + index * timeWarp) * plotWidth + originX;
}

int32_t IrDisplayGeometry::SampleColumn(int32_t index) const { return int32_t(SampleX(float(index))); }

int32_t IrDisplayGeometry::SampleRow(float sample) const {
  const float y = baseline - std::fabs(sample) * levelScale;
  if (!(y < baseline)) return int32_t(baseline);  // also a sample that is not a number
  return int32_t(std::max(y, waveTop));
}

float IrDisplayGeometry::ColumnTime(int32_t j) const { return float(j) * framePeriod; }

int32_t IrDisplayGeometry::ColumnX(int32_t j) const {
  return int32_t(std::floor(std::log(1.0f + ColumnTime(j) * columnWarp) * plotWidth + originX));
}

int32_t IrDisplayGeometry::ColumnFrame(int32_t j, int32_t hop, int32_t frames) const {
  const float f = std::floor(float(sampleRate) * ColumnTime(j) / float(hop));
  // The inner max keeps the clamp's upper bound from falling below 0 when there are no frames; the
  // result is then 0.
  return std::clamp(int32_t(f), 0, std::max(frames - 1, 0));
}

int32_t IrDisplayGeometry::RowY(int32_t m) const { return int32_t(specBottom - float(m) * rowHeight); }

float IrDisplayGeometry::ColourScale(float levelDb) const {
  const float v = (levelDb - levelMin) / levelRange;
  if (!(v > 0.0f)) return 0.0f;
  return std::min(v, 1.0f);
}

}  // namespace olvenna
