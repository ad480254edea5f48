#include "editor/ir_display_spectrogram.h"

namespace olvenna {
namespace {

void AddColumn(const IrDisplayGeometry& g, const float* levels, int x0, int x1, const IColor& color,
               IrDisplayLayer& layer) {
  for (int32_t m = 0; m < g.rowCount; ++m) {
    const float v = g.ColourScale(levels[m]);
    layer.AddSpan(x0, x1, g.RowY(m), int(float(color.R) * v), int(float(color.G) * v), int(float(color.B) * v));
  }
}

}  // namespace

void RasterizeSpectrogram(const IrDisplayGeometry& g, const SpectrogramAnalysis& analysis, const IColor& color,
                          IrDisplayLayer& layer) {
  const int32_t frames = analysis.FrameCount();
  if (frames <= 0) return;
  int32_t x = g.ColumnX(0);
  for (int32_t j = 0; j < g.columnCount; ++j) {
    const int32_t next = j + 1 < g.columnCount ? g.ColumnX(j + 1) : x + 1;
    if (next > x) {
      const int32_t frame = g.ColumnFrame(j, analysis.Hop(), frames);
      AddColumn(g, analysis.Levels(frame), x, next - 1, color, layer);
    }
    x = next;
  }
}

}  // namespace olvenna
