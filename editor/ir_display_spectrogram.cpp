#include "editor/ir_display_spectrogram.h"

#include <algorithm>
#include <cmath>

namespace olvenna {
namespace {

// Each bin's row is one editor pixel high: `height` layer rows.
void AddColumn(const IrDisplayGeometry& g, const float* levels, int x0, int x1, int height, const IColor& color,
               IrDisplayLayer& layer) {
  for (int32_t m = 0; m < g.rowCount; ++m) {
    const float v = g.ColourScale(levels[m]);
    const int r = int(float(color.R) * v), gr = int(float(color.G) * v), b = int(float(color.B) * v);
    for (int k = 0; k < height; ++k) layer.AddSpan(x0, x1, g.RowY(m) + k, r, gr, b);
  }
}

}  // namespace

void RasterizeSpectrogram(const IrDisplayGeometry& editorGeometry, const SpectrogramAnalysis& analysis,
                          const IColor& color, IrDisplayLayer& layer) {
  // In the layer's pixels: at a scale above 1 the columns follow the time
  // axis more finely.
  const IrDisplayGeometry g = editorGeometry.ScaledBy(float(layer.Scale()));
  const int height = std::max(1, int(std::lround(layer.Scale())));
  const int32_t frames = analysis.FrameCount();
  if (frames <= 0) return;
  int32_t x = g.ColumnX(0);
  for (int32_t j = 0; j < g.columnCount; ++j) {
    const int32_t next = j + 1 < g.columnCount ? g.ColumnX(j + 1) : x + 1;
    if (next > x) {
      const int32_t frame = g.ColumnFrame(j, analysis.Hop(), frames);
      AddColumn(g, analysis.Levels(frame), x, next - 1, height, color, layer);
    }
    x = next;
  }
}

}  // namespace olvenna
