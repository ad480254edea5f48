#pragma once
// Where the impulse-response display puts things: the warped time axis
// shared by the waveform and the spectrogram, the waveform's level scale and
// the spectrogram's columns, rows and colour scale. Computed once per
// response, in single precision, from the two areas and the analysis.
//
// The time axis maps a time t within the response's length T to
// x = origin + width · ln(1 + (e − 1) · t / T): the start at the left edge,
// the end at the right edge, half the length at 62.0 % of the width, a
// quarter at 35.7 %, an eighth at 19.5 %, so the early reflections get most
// of the room.
//
// Thread contract: a plain value [thread-safe].

#include <cstdint>

#include "synth/spectrogram_analysis.h"
#include "graphics/igraphics_types.h"

namespace olvenna {

struct IrDisplayGeometry {
  // ---- waveform ----
  int32_t pointCount = 0;  // n, samples of the response
  float originX = 0.0f;    // left end of both time axes
  float baseline = 0.0f;   // the waveform's zero line
  float waveTop = 0.0f;
  float waveRight = 0.0f;
  float plotWidth = 0.0f;
  float peak = 0.0f;
  // Pixels per amplitude unit; 0 for a silent response (or one whose peak is
  // not a number), which then lies flat on the baseline.
  float levelScale = 0.0f;
  float timeWarp = 0.0f;  // (e − 1) / n; 0 without samples

  // ---- spectrogram ----
  int32_t sampleRate = 0;
  float duration = 0.0f;     // seconds
  float framePeriod = 0.0f;  // seconds between analysis frames
  int32_t columnCount = 0;
  int32_t rowCount = 0;  // bins per frame
  float specTop = 0.0f;
  float specBottom = 0.0f;
  float specRight = 0.0f;
  float specHeight = 0.0f;
  float rowHeight = 0.0f;
  float columnWarp = 0.0f;  // (e − 1) / duration
  float levelMin = 0.0f;    // −120 dB: the analysis floor
  float levelMax = 0.0f;    // 20·log10(1.000001), in effect 0 dB
  float levelRange = 0.0f;

  // The unrounded x of sample i; `index` may be fractional or n.
  float SampleX(float index) const;
  // The whole-pixel column of sample i.
  int32_t SampleColumn(int32_t index) const;
  // The whole-pixel row of a sample value, between the area's top and the
  // baseline whatever the value (also for values that are not numbers).
  int32_t SampleRow(float sample) const;
  // Start time of spectrogram column j, its left pixel and the analysis
  // frame it shows (limited to the frames there are).
  float ColumnTime(int32_t j) const;
  int32_t ColumnX(int32_t j) const;
  int32_t ColumnFrame(int32_t j, int32_t hop, int32_t frames) const;
  // The pixel row of bin m (bin 0 at the bottom edge).
  int32_t RowY(int32_t m) const;
  // The same geometry in the pixels of a surface at `scale` (positions and
  // lengths multiplied; the time and level scales untouched).
  IrDisplayGeometry ScaledBy(float scale) const;
  // A level in dB on the colour scale, limited to 0..1 (0 for a non-number):
  // a bin louder than 0 dB shows the full colour.
  float ColourScale(float levelDb) const;
};

IrDisplayGeometry MakeIrDisplayGeometry(const IRECT& waveRect, const IRECT& specRect,
                                        const SpectrogramAnalysis& analysis);

}  // namespace olvenna
