#include "editor/ir_display_waveform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace olvenna {
namespace {

// How many lines cover each pixel of a rectangle, gathered as differences
// along each column (column after column in memory).
class LineCoverage {
 public:
  // Columns left..right and rows top..bottom, all included.
  LineCoverage(int left, int right, int top, int bottom)
      : mLeft(left),
        mRight(right),
        mTop(top),
        mBottom(bottom),
        mStride(bottom - top + 2),
        mDiff(size_t(right - left + 1) * size_t(mStride), 0) {}

  // One vertical run y0..y1 (y0 <= y1) of column x.
  void AddRun(int x, int y0, int y1) {
    if (x < mLeft || x > mRight) return;
    y0 = std::max(y0, mTop);
    y1 = std::min(y1, mBottom);
    if (y0 > y1) return;
    int32_t* column = mDiff.data() + size_t(x - mLeft) * size_t(mStride);
    ++column[y0 - mTop];
    --column[y1 - mTop + 1];
  }

  // A line of any direction, both end points included (Bresenham), cut
  // into its vertical runs; each step `width` pixels across the line's
  // longer axis, so that no pixel is counted twice for one line.
  void AddLine(int x0, int y0, int x1, int y1, int width) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    const bool xMajor = dx >= -dy;
    int err = dx + dy;
    for (;;) {
      if (xMajor)
        AddRun(x0, y0, y0 + width - 1);
      else
        for (int k = 0; k < width; ++k) AddRun(x0 + k, y0, y0);
      if (x0 == x1 && y0 == y1) return;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }

  // f(x, y, lines) for every covered pixel.
  template <typename F>
  void ForEachCovered(F f) const {
    for (int x = mLeft; x <= mRight; ++x) {
      const int32_t* column = mDiff.data() + size_t(x - mLeft) * size_t(mStride);
      int32_t lines = 0;
      for (int y = mTop; y <= mBottom; ++y) {
        lines += column[y - mTop];
        if (lines > 0) f(x, y, lines);
      }
    }
  }

 private:
  int mLeft, mRight, mTop, mBottom, mStride;
  std::vector<int32_t> mDiff;
};

// The first sample after `i` that lies right of column x (n if none). The
// columns never decrease along the response, so a bisection finds it with a
// few logarithms.
int32_t NextColumnStart(const IrDisplayGeometry& g, int32_t i, int32_t x) {
  int32_t lo = i + 1, hi = g.pointCount;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (g.SampleColumn(mid) > x)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

}  // namespace

void RasterizeWaveform(const IrDisplayGeometry& editorGeometry, const float* samples, const IColor& color,
                       IrDisplayLayer& layer) {
  // Traced in the layer's pixels; a line stays one editor pixel wide.
  const IrDisplayGeometry g = editorGeometry.ScaledBy(float(layer.Scale()));
  const int width = std::max(1, int(std::lround(layer.Scale())));
  const int32_t n = g.pointCount;
  const int left = int(g.originX);
  const int base = int(g.baseline);
  if (n <= 0 || base < int(g.waveTop) || int(g.waveRight) < left) return;  // nothing, or no room to draw it
  LineCoverage coverage(left, int(g.waveRight) + width - 1, int(g.waveTop), base + width - 1);
  int px = left, py = base;  // the line into the first point starts on the baseline
  for (int32_t i = 0; i < n;) {
    const int32_t x = g.SampleColumn(i);
    const int32_t end = NextColumnStart(g, i, x);
    int y = g.SampleRow(samples[i]);
    coverage.AddLine(px, py, x, y, width);
    for (int32_t j = i + 1; j < end; ++j) {
      const int yj = g.SampleRow(samples[j]);
      coverage.AddRun(x, std::min(y, yj), std::max(y, yj) + width - 1);
      y = yj;
    }
    px = x, py = y, i = end;
  }
  const int r = color.R * color.A / 255, gr = color.G * color.A / 255, b = color.B * color.A / 255;
  coverage.ForEachCovered([&](int x, int y, int32_t lines) {
    const auto times = [lines](int c) { return int(std::min<int64_t>(int64_t(c) * lines, 255)); };
    layer.AddSpan(x, x, y, times(r), times(gr), times(b));
  });
}

}  // namespace olvenna
