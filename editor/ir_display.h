#pragma once
// The impulse-response display: the response in use as a waveform (its
// magnitude, sample by sample, over a logarithmically warped time axis, with
// time and level labels) over a spectrogram (same time axis, linear
// frequency axis, amber by level from −120 dB to 0 dB), and the status
// "Computing" (red) while a new response is being made or "Ready" (green).
//
// The impulse-response job feeds it through IrDisplaySink on the worker
// thread; everything drawn is prepared there, so drawing costs one image
// paint and a few texts whatever the response's length (at a new surface
// scale the picture is made again, once, for that scale). The new plots appear
// together with "Ready": an update does not ask for a redraw, the
// SetComputing(false) that follows it does.
//
// Attaching it. The display shows what computations hand it, so attach it
// before the plug-in computes the response it should show (a preset, a
// state, a new sample rate); until then it shows the one-sample response it
// was made with. The plug-in must let go of it before the editor that owns
// it is destroyed (SetDisplay waits for a running computation):
//
//   auto display = std::make_unique<IOlvennaWaveformSpectrogram>(
//       layout::kDisplayRect, layout::kWaveRect, layout::kSpecRect, layout::DisplayText(),
//       int(plug.GetSampleRate()), AlignedVector<float>{1.0f});  // 0 Hz (none yet): the default rate
//   plug.SetDisplay(display.get());           // computations update it from now on
//   editor.AttachDisplay(std::move(display)); // the last control of the list
//   ...
//   plug.SetDisplay(nullptr);                 // before the editor goes
//
// Locks: the display's own mutex guards everything it shows. Updates and
// SetComputing wait for it; drawing only tries it and skips the frame while
// an update holds it (drawing again at the next frame), so the window never
// waits for an analysis. While holding it the display takes no other lock,
// so the order is always the plug-in mutex (held around synchronous jobs)
// before the display mutex.

#include <memory>
#include <mutex>

#include "editor/ir_display_layer.h"
#include "editor/ir_display_overlay.h"
#include "engine/aligned_vector.h"
#include "synth/spectrogram_analysis.h"
#include "graphics/icontrol.h"
#include "graphics/igraphics_types.h"
#include "synth/ir_display_sink.h"

namespace olvenna {

class IOlvennaWaveformSpectrogram : public IControl, public IrDisplaySink {
 public:
  // [main-thread, allocates] `rect` the whole control, `waveRect` and
  // `specRect` its two areas; `style` gives font and size to every text
  // (each text gets its own colour). Shows `impulseResponse` at
  // `sampleRate` (kDefaultSampleRate when not positive) at once, state
  // "Ready".
  IOlvennaWaveformSpectrogram(const IRECT& rect, const IRECT& waveRect, const IRECT& specRect, const IText& style,
                              int sampleRate, const AlignedVector<float>& impulseResponse);
  ~IOlvennaWaveformSpectrogram() override;

  // ---- IrDisplaySink: [any-thread], blocking on the display's mutex ----------
  bool IsComputing() const override;
  // Shows "Computing" or "Ready" and asks for a redraw.
  void SetComputing(bool computing) override;
  // [allocates] Analyses `impulseResponse` and prepares its picture; shown
  // at the next redraw (SetComputing(false) asks for one). A sample rate
  // that is not positive counts as kDefaultSampleRate.
  void UpdateImpulseResponse(int sampleRate, const AlignedVector<float>& impulseResponse) override;

  // ---- IControl: [main-thread] --------------------------------------------------
  // Never waits: while an update runs, draws nothing this frame and asks
  // for the next one.
  void Draw(IGraphics& g) override;
  // Labels of short responses and the line ends reach a little past the
  // control's rectangle.
  IRECT DrawBounds() const override { return mBounds; }

 private:
  friend class IrDisplayTestAccess;  // holds the mutex in tests

  // [allocates] The picture of the analysis held, at a surface scale.
  std::unique_ptr<IrDisplayLayer> MakeLayer(double scale) const;

  mutable std::mutex mMutex;
  SpectrogramAnalysis mAnalysis;  // also holds the last update's sample rate
  bool mComputing = false;
  IRECT mStatusRect;
  IRECT mWaveRect;
  IRECT mSpecRect;
  IRECT mBounds;
  IText mComputingStyle;
  IText mReadyStyle;
  IText mTimeStyle;
  IText mLevelStyle;
  double mScale = 1.0;                     // of the surface last drawn on
  std::unique_ptr<IrDisplayLayer> mLayer;  // waveform and spectrogram, at mScale
  IrDisplayOverlay mOverlay;               // labels and grid lines
};

}  // namespace olvenna
