// The waveform layer against the plain way of drawing it: one additive
// line per sample with the graphics layer's own line drawing.

#include "editor/ir_display_waveform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_layout.h"
#include "editor/ir_display_geometry.h"
#include "editor/ir_display_layer.h"
#include "editor/ir_display_pictures.h"
#include "synth/spectrogram_analysis.h"
#include "support/reference.h"

namespace olvenna {
namespace {

// Partly transparent on purpose: a pixel crossed once differs from one crossed twice, so the
// comparison also notices lines added too often or too rarely.
const IColor kWaveColor(178, 255, 0, 0);

TEST(IrDisplayWaveform, LayerEqualsOneAddedLinePerSample) {
  struct Case {
    const char* name;
    std::vector<float> samples;
  };
  std::vector<float> spikes(5000, 0.0f);
  for (size_t i = 0; i < spikes.size(); i += 397) spikes[i] = 1.0f - float(i) / 5000.0f;
  // The lengths run from a lone sample, where just the opening line is drawn, to 100000 samples on
  // a layer 500 pixels wide, where on average at least 200 lines share a column.
  const Case cases[] = {{"one sample", {0.8f}},
                        {"seven samples", test::Noise(7, 1)},
                        {"300 samples", test::Noise(300, 2, 0.01)},
                        {"sparse spikes", spikes},
                        {"100000 samples", test::Noise(100000, 3, 4e-5)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpectrogramAnalysis analysis;
    analysis.Analyze(48000, AlignedVector<float>(c.samples.begin(), c.samples.end()), 1e-6f);
    const IrDisplayGeometry g = MakeIrDisplayGeometry(layout::kWaveRect, layout::kSpecRect, analysis);
    // The layer does not start at the window's origin, so the picture matches only if rasterizing
    // and placing agree on the offset: window pixel (72, 144) is pixel (52, 104) of the layer.
    IrDisplayLayer layer(IRECT(20, 40, 520, 310));
    RasterizeWaveform(g, c.samples.data(), kWaveColor, layer);
    const auto drawn = test::Picture(
        [&](IGraphics& window) { window.AddPixelLayer(layer.View(), layer.Area().L, layer.Area().T); });
    const auto lines = test::Picture([&](IGraphics& window) {
      // The trace starts here, before the first sample, so even one sample yields a line.
      int px = 72, py = 144;
      for (size_t i = 0; i < c.samples.size(); ++i) {
        const int x = g.SampleColumn(int32_t(i)), y = g.SampleRow(c.samples[i]);
        window.DrawLine(kWaveColor, px, py, x, y, IGraphics::LineMode::kAdd);
        px = x, py = y;
      }
    });
    EXPECT_EQ(test::DifferingPixels(*drawn, *lines, IRECT(0, 0, layout::kWidth, layout::kHeight)), 0);
    // Two black pictures would also be equal; this proves that something was drawn.
    EXPECT_FALSE(test::IsBlack(drawn->GetPixel(72, 144)));
  }
}

}  // namespace
}  // namespace olvenna
