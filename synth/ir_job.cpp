#include "synth/ir_job.h"

#include <time.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "engine/system_memory.h"
#include "synth/fork_team.h"
#include "synth/ir_post.h"

namespace olvenna {
namespace {

constexpr float kRoomRangeDb = 60.0f;

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Brings the generator up to date and returns a copy of its output. "Fast"
// keeps the generator (and its caches) in the slot; "Low Mem" builds a fresh
// one and frees it again.
AlignedVector<float> GenerateRawIr(GeneratorSlot& slot, const IrJobInputs& in, const AlignedVector<VoomImage>& images,
                                   IrJobCapture* capture, IrJobTimes* times) {
  // The decay rates go in negated: the generator takes them as gains in dB/s.
  const float lowGain = -in.lowDecay, highGain = -in.highDecay;
  if (!in.renderFast) slot.reset();
  if (slot) {
    slot->KeepDecayedEnvelope(capture != nullptr);
    slot->Update(images, kRoomRangeDb, in.sampleRate, in.stretch, in.linearity, in.attenuation, lowGain, highGain);
  } else if (capture) {
    // Built empty (a first update with no room), then asked to keep the stage.
    slot = std::make_unique<FIROrtho<float>>(AlignedVector<VoomImage>{}, kRoomRangeDb, in.sampleRate, in.stretch,
                                             in.linearity, in.attenuation, lowGain, highGain);
    slot->KeepDecayedEnvelope(true);
    slot->Update(images, kRoomRangeDb, in.sampleRate, in.stretch, in.linearity, in.attenuation, lowGain, highGain);
  } else {
    slot = std::make_unique<FIROrtho<float>>(images, kRoomRangeDb, in.sampleRate, in.stretch, in.linearity,
                                             in.attenuation, lowGain, highGain);
  }
  AlignedVector<float> ir = slot->Output();
  if (capture) {
    capture->radius = slot->R();
    capture->rawLength = slot->N();
    capture->raw = slot->RawEnvelope();
    capture->decayed = slot->DecayedEnvelope();
    capture->generator = ir;
  }
  if (times) times->generator = slot->LastTimes();
  if (!in.renderFast) slot.reset();
  return ir;
}

// A second thread for setting up the engines, for responses of a second or
// more; null when it is not worth starting or cannot be had.
std::unique_ptr<ForkTeam> ResponseHelper(size_t length, int sampleRate) {
  if (length < size_t(sampleRate) || std::thread::hardware_concurrency() < 2) return nullptr;
  try {
    return std::make_unique<ForkTeam>();
  } catch (const std::system_error&) {
    return nullptr;  // the calling thread does it all
  }
}

}  // namespace

AlignedVector<VoomImage> ActiveImages(const std::array<OLVENNA_VOOM, kRoomCount>& rooms) {
  AlignedVector<VoomImage> images;
  for (const OLVENNA_VOOM& room : rooms)
    if (room.enabled) images.push_back(MakeVoomImage(room));
  return images;
}

void RunIrJob(GeneratorSlot& generator, const IrJobInputs& in, EngineList& engines, IrDisplaySink* display,
              IrJobCapture* capture, IrJobTimes* times, const std::shared_ptr<const ZeroLatencyResponse>& previous) {
  if (display && !display->IsComputing()) display->SetComputing(true);
  for (auto& e : engines) e.reset();
  if (times) *times = IrJobTimes{};

  const AlignedVector<VoomImage> images = ActiveImages(in.rooms);
  if (images.empty()) {
    // No room: the audio path passes the signal through unconvolved.
    const AlignedVector<float> unit(1, 1.0f);
    if (capture) capture->final = unit;
    if (display) display->UpdateImpulseResponse(in.sampleRate, unit);
  } else {
    AlignedVector<float> ir = GenerateRawIr(generator, in, images, capture, times);
    const double t0 = ThreadSeconds();
    const int generatorLength = int(ir.size());
    ReverseIr(ir, in.reversePercent);
    LowCutIr(ir, in.lowCutHz, in.lowCutTaps, in.sampleRate);
    OnsetCutIr(ir, in.t0Percent, generatorLength);
    if (in.normRms) NormalizeIrEnergy(ir);
    const double t1 = ThreadSeconds();
    const auto engineStart = std::chrono::steady_clock::now();
    // Both channels convolve with the same response: one set of spectra,
    // and the one a pair in use already holds when nothing changed it.
    const CallBudget budget{double(in.sampleRate)};
    std::shared_ptr<ZeroLatencyResponse> response = ZeroLatencyResponse::Allocate(int32_t(ir.size()), in.blockSize,
                                                                                  in.maxFftPow, budget);
    // The engines need only the stages' sizes: a helper sets them up (their
    // memory, a page fault every 4 KB) while the spectra are computed here;
    // 6-8 ms of a 14 s response's 15 at 48 kHz.
    const std::unique_ptr<ForkTeam> helper = ResponseHelper(ir.size(), in.sampleRate);
    RunBoth(
        helper.get(),
        [&] {
          for (auto& e : engines) e = std::make_unique<Engine>(response);
        },
        [&] { response->Fill(ir.data()); });
    if (previous && response->SameAs(*previous)) {
      for (auto& e : engines) e.reset();
      for (auto& e : engines) e = std::make_unique<Engine>(previous);
    }
    if (times) {
      times->post = t1 - t0;
      times->engines = std::chrono::duration<double>(std::chrono::steady_clock::now() - engineStart).count();
    }
    if (display) display->UpdateImpulseResponse(in.sampleRate, ir);
    if (capture) capture->final = std::move(ir);
  }
  // The working copies of the response are gone.
  ReturnFreeHeapMemory();
  if (display && display->IsComputing()) display->SetComputing(false);
}

AlignedVector<float> SynthesiseResponse(const IrJobInputs& in) {
  GeneratorSlot generator;
  EngineList engines;
  IrJobCapture capture;
  RunIrJob(generator, in, engines, nullptr, &capture);
  return std::move(capture.final);
}

}  // namespace olvenna
