#include "editor/ir_display.h"

#include <new>

#include "editor/ir_display_geometry.h"
#include "engine/default_setup.h"
#include "editor/ir_display_spectrogram.h"
#include "editor/ir_display_waveform.h"
#include "graphics/igraphics.h"

namespace olvenna {
namespace {

const IColor kComputingColor(255, 255, 0, 0);  // red
const IColor kReadyColor(255, 0, 255, 0);      // green
const IColor kTimeColor(178, 0, 255, 0);       // translucent green
const IColor kLevelColor(178, 255, 255, 0);    // translucent yellow
const IColor kWaveColor(178, 255, 0, 0);       // translucent red, added
const IColor kSpecColor(255, 255, 187, 0);     // amber, scaled by level and added

// Added to every bin magnitude before it becomes dB: the bottom of the
// colour scale, −120 dB.
constexpr float kLevelFloor = 0.000001f;

}  // namespace

IOlvennaWaveformSpectrogram::IOlvennaWaveformSpectrogram(const IRECT& rect, const IRECT& waveRect,
                                                         const IRECT& specRect, const IText& style, int sampleRate,
                                                         const AlignedVector<float>& impulseResponse)
    : IControl(rect),
      mStatusRect((rect.L + rect.R) / 2, rect.T, (rect.L + rect.R) / 2 + 40, rect.T + 16),
      mWaveRect(waveRect),
      mSpecRect(specRect),
      // Labels of the shortest responses sit centred 16 pixels left of the
      // origin; grid lines end on the right edge's column; bin 0 lies on the
      // spectrogram's bottom edge.
      mBounds(rect.L - 40, rect.T, rect.R + 16, rect.B + 4),
      mComputingStyle(style.WithColor(kComputingColor)),
      mReadyStyle(style.WithColor(kReadyColor)),
      mTimeStyle(style.WithColor(kTimeColor)),
      mLevelStyle(style.WithColor(kLevelColor)) {
  UpdateImpulseResponse(sampleRate, impulseResponse);
}

IOlvennaWaveformSpectrogram::~IOlvennaWaveformSpectrogram() = default;

bool IOlvennaWaveformSpectrogram::IsComputing() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mComputing;
}

void IOlvennaWaveformSpectrogram::SetComputing(bool computing) {
  std::lock_guard<std::mutex> lock(mMutex);
  mComputing = computing;
  MarkDirty();  // a redraw request only: the display has no parameter to send
}

void IOlvennaWaveformSpectrogram::UpdateImpulseResponse(int sampleRate, const AlignedVector<float>& impulseResponse) {
  std::lock_guard<std::mutex> lock(mMutex);
  mAnalysis.Analyze(sampleRate > 0 ? sampleRate : kDefaultSampleRate, impulseResponse, kLevelFloor);
  // The new picture is made whole before it replaces the old one, so a
  // failed allocation leaves the previous picture intact.
  IrDisplayOverlay overlay(MakeIrDisplayGeometry(mWaveRect, mSpecRect, mAnalysis), mSpecRect);
  mLayer = MakeLayer(mScale);
  mOverlay = std::move(overlay);
}

std::unique_ptr<IrDisplayLayer> IOlvennaWaveformSpectrogram::MakeLayer(double scale) const {
  const IrDisplayGeometry geometry = MakeIrDisplayGeometry(mWaveRect, mSpecRect, mAnalysis);
  auto layer = std::make_unique<IrDisplayLayer>(mBounds, scale);
  RasterizeWaveform(geometry, mAnalysis.Signal().data(), kWaveColor, *layer);
  RasterizeSpectrogram(geometry, mAnalysis, kSpecColor, *layer);
  return layer;
}

void IOlvennaWaveformSpectrogram::Draw(IGraphics& g) {
  std::unique_lock<std::mutex> lock(mMutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    // An update is running: skip this frame and try again at the next one,
    // rather than leave the area empty until something else asks.
    MarkDirty();
    return;
  }
  if (g.Scale() != mScale) {
    // Drawn again at the window's new scale, once; later updates follow it.
    try {
      mLayer = MakeLayer(g.Scale());
      mScale = g.Scale();
    } catch (const std::bad_alloc&) {
      // No picture this frame (the old one does not fit the new pixels);
      // the next frame tries again.
      MarkDirty();
    }
  }
  if (mComputing)
    g.DrawIText(mComputingStyle, "Computing", mStatusRect);
  else
    g.DrawIText(mReadyStyle, "Ready", mStatusRect);
  if (mLayer->Scale() == g.Scale()) g.AddPixelLayer(mLayer->View(), mLayer->Area().L, mLayer->Area().T);
  mOverlay.Draw(g, mTimeStyle, mLevelStyle);
}

}  // namespace olvenna
