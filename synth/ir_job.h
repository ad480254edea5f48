#pragma once
// The impulse-response job: one snapshot of the shaping parameters becomes a
// finished mono impulse response and two convolution engines loaded with it
// (entry 0 left, entry 1 right).
//
// Threads (tags of framework/thread_contract.h beside each call): runs on the
// worker thread, or synchronously while the caller holds the plug-in mutex
// (or before any audio runs). Takes no plug-in lock, only the display's own.
// Allocates; never on the audio thread of a real-time process call.

#include <array>
#include <memory>

#include "engine/aligned_vector.h"
#include "engine/convolution_zero_latency.h"
#include "engine/default_setup.h"
#include "synth/fir_ortho.h"
#include "synth/ir_display_sink.h"
#include "synth/voom.h"

namespace olvenna {

using Engine = ConvolutionZeroLatency<float>;
// The two channels' engines of one response; both null when no room is on.
using EngineList = std::array<std::unique_ptr<Engine>, 2>;
// The generator kept between jobs ("Fast"), or empty.
using GeneratorSlot = std::unique_ptr<FIROrtho<float>>;

// Everything the job reads, captured by value when it is launched.
struct IrJobInputs {
  bool renderFast = true;  // keep the generator and its caches between jobs
  bool normRms = true;     // energy normalisation
  int sampleRate = kDefaultSampleRate;
  int blockSize = kDefaultBlockSize;  // the host's largest block: the engines serve any call up to it and beyond
  std::array<OLVENNA_VOOM, kRoomCount> rooms{};
  float stretch = 1.0f;
  float linearity = 0.0f;
  float attenuation = 0.0f;
  float lowDecay = 12.0f;    // dB per second
  float highDecay = 120.0f;  // dB per second
  int lowCutHz = 0;
  int lowCutTaps = 250;
  float reversePercent = 0.0f;
  float t0Percent = 0.0f;
  int maxFftPow = 4;
};

// Intermediate results, for tools that show them.
struct IrJobCapture {
  int radius = 0;                  // room radius R in metres
  int rawLength = 0;               // N, samples of the raw envelope
  AlignedVector<float> raw;        // room table differentiated into the raw envelope
  AlignedVector<float> decayed;    // the envelope after the decay, first N samples
  AlignedVector<float> generator;  // normalised and trimmed generator output
  AlignedVector<float> final;      // what the engines were loaded with
};

// Thread CPU seconds of each stage of the last job.
struct IrJobTimes {
  GeneratorTimes generator;
  // Seconds of the calling thread's CPU for the post-processing, elapsed
  // seconds for the spectra and engines (set up on two threads).
  double post = 0.0;
  double engines = 0.0;
};

// [any-thread, allocates] The enabled rooms as the generator sees them, in
// room order.
AlignedVector<VoomImage> ActiveImages(const std::array<OLVENNA_VOOM, kRoomCount>& rooms);

// [worker-thread, allocates, locks, blocks] Runs the whole job, with helper
// threads for long responses. `generator` is the persistent generator slot;
// `engines` are replaced by the new response's, both null when no room is
// enabled. `display`, `capture` and `times` may be null. `previous` (may be
// null): the response of a pair still in use; when the new one's spectra
// and taps are the same bit for bit, the new engines share those instead of
// a copy.
void RunIrJob(GeneratorSlot& generator, const IrJobInputs& in, EngineList& engines, IrDisplaySink* display,
              IrJobCapture* capture = nullptr, IrJobTimes* times = nullptr,
              const std::shared_ptr<const ZeroLatencyResponse>& previous = nullptr);

// [worker-thread, allocates, locks, blocks] The final response for `in`
// alone, as the job loads it into the engines (a fresh generator; no
// engines kept): for tools, benchmarks and tests.
AlignedVector<float> SynthesiseResponse(const IrJobInputs& in);

}  // namespace olvenna
