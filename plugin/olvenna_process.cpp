// The audio callback: host audio is collected into fixed internal blocks,
// each block is convolved, delayed and panned, shaped by the stereo output
// stage and handed back one internal block later. Real-time safe: no
// allocation, no lock, no system call (offline, a change is computed here).

#include <algorithm>
#include <cmath>

#include "engine/denormal_guard.h"
#include "engine/ring_buffer.h"
#include "plugin/olvenna.h"

namespace olvenna {
namespace {

bool AllZero(const double* x, int n) {
  for (int i = 0; i < n; ++i)
    if (x[i] != 0.0) return false;
  return true;
}

}  // namespace

void Olvenna::ProcessAudio(double** inputs, double** outputs, int nFrames) {
  DenormalGuard denormals;
  PollIrWorker(nFrames);
  if (!mHandover->HasResponse()) {
    // Processing before any set-up (or before the first result of a host
    // that never sets up): silence until a response is there.
    std::fill_n(outputs[0], nFrames, 0.0);
    std::fill_n(outputs[1], nFrames, 0.0);
    SetOutputSilent(true);
    return;
  }
  const bool silent = UpdateSilence(inputs, nFrames);
  // A host that exceeds its announced block size is served in slices, so a
  // ring never overflows.
  for (int done = 0; done < nFrames;) {
    const int n = std::min(nFrames - done, int(mBlockSize));
    if (silent) {
      SkipSlice(n);
    } else {
      double* in[2] = {inputs[0] + done, inputs[1] + done};
      double* out[2] = {outputs[0] + done, outputs[1] + done};
      ProcessSlice(in, out, n);
    }
    done += n;
  }
  if (silent) {
    std::fill_n(outputs[0], nFrames, 0.0);
    std::fill_n(outputs[1], nFrames, 0.0);
  }
  SetOutputSilent(silent);
}

// Whether this call can be skipped: the input has been zero for longer than
// the response, the delay line and the rings can still ring, and what the
// rings hold is silence. Computing such a block would give exact zeros.
bool Olvenna::UpdateSilence(double** inputs, int nFrames) {
  const bool zero = AllZero(inputs[0], nFrames) && AllZero(inputs[1], nFrames);
  if (!zero) {
    mSilentFrames = 0;
    mSkipping = false;
    return false;
  }
  mSilentFrames += nFrames;
  if (mSkipping) return true;
  const int64_t delay = (int64_t{mDelayMs} + std::abs(int64_t{mHaasMs})) * mSampleRate / 1000 + 1;
  const int64_t ringing = mHandover->FrontRingLength() + delay + 3 * int64_t{mBlockSize};
  mSkipping = mSilentFrames > ringing && !mHandover->Retiring() && OutputRingsSilent();
  // The delay line holds silence up to the current delay; what lies beyond
  // it is cleared, so a longer delay set while skipping reads silence too.
  if (mSkipping) mDelayPan->Reset();
  return mSkipping;
}

bool Olvenna::OutputRingsSilent() const {
  for (const ChannelRing& r : mBuffers->ring)
    if (std::any_of(r.outRing.begin(), r.outRing.end(), [](float v) { return v != 0.0f; })) return false;
  return true;
}

// Moves the positions as ProcessSlice would: the rings hold zeros already.
void Olvenna::SkipSlice(int nFrames) {
  bool blockDone = false;
  for (ChannelRing& r : mBuffers->ring) {
    const int32_t available = RingWrap(int64_t{r.hostPos} + nFrames - r.blockPos, r.capacity);
    if (available >= r.blockLen) {
      r.blockPos = RingWrap(r.blockPos + mBlockSize, r.capacity);
      blockDone = true;
    }
    r.hostPos = RingWrap(r.hostPos + nFrames, r.capacity);
  }
  if (blockDone) mHandover->AdvanceSilent();
}

void Olvenna::ProcessSlice(double** inputs, double** outputs, int nFrames) {
  bool blockDone = false;
  for (int ch = 0; ch < 2; ++ch) blockDone = TakeBlock(ch, inputs, nFrames) || blockDone;
  if (blockDone) RunBlock();
  EmitBlock(0, blockDone, outputs[0], nFrames);
  EmitBlock(1, blockDone, outputs[1], nFrames);
}

bool Olvenna::TakeBlock(int ch, double* const* inputs, int nFrames) {
  ChannelRing& r = mBuffers->ring[size_t(ch)];
  RingWrite(r.inRing.data(), r.capacity, r.hostPos, inputs[ch], nFrames);
  const int32_t available = RingWrap(int64_t{r.hostPos} + nFrames - r.blockPos, r.capacity);
  if (available < r.blockLen) return false;
  RingRead(r.inRing.data(), r.capacity, r.blockPos, mBuffers->in[size_t(ch)].data(), mBlockSize);
  return true;
}

// Convolves both channels, runs the delay and pan line and the output stage.
void Olvenna::RunBlock() {
  AudioBuffers& b = *mBuffers;
  const float* in[2] = {b.in[0].data(), b.in[1].data()};
  float* conv[2] = {b.conv[0].data(), b.conv[1].data()};
  mHandover->Convolve(in, conv);
  // A positive pan lowers the left channel, a positive Haas time delays it.
  mDelayPan->ProcessLeft(mDelayMs + std::max(mHaasMs, 0), std::min(-mPanDb, 0.0f), conv[0], b.wetL.data());
  mDelayPan->ProcessRight(mDelayMs + std::max(-mHaasMs, 0), std::min(mPanDb, 0.0f), conv[1], b.wetR.data());
  RunOutputStage();
}

void Olvenna::RunOutputStage() {
  AudioBuffers& b = *mBuffers;
  float* l = b.wetL.data();
  float* r = b.wetR.data();
  mPhaseState.Process(l, r, mLrPhase * 0.5f, mBlockSize);
  mMidSideState.Process(l, r, mMidSide, mBlockSize);
  ApplyGainRamp(mGainState, l, r, std::pow(10.0f, mGainDb / 20.0f), mBlockSize);
  MixDryWet(mMixState, l, r, b.in[0].data(), b.in[1].data(), mMix, mBlockSize);
}

void Olvenna::EmitBlock(int ch, bool blockDone, double* output, int nFrames) {
  ChannelRing& r = mBuffers->ring[size_t(ch)];
  if (blockDone) {
    RingWrite(r.outRing.data(), r.capacity, r.blockPos, (ch == 0 ? mBuffers->wetL : mBuffers->wetR).data(),
              mBlockSize);
    r.blockPos = RingWrap(r.blockPos + mBlockSize, r.capacity);
  }
  RingRead(r.outRing.data(), r.capacity, RingWrap(int64_t{r.hostPos} - r.blockLen, r.capacity), output, nFrames);
  r.hostPos = RingWrap(r.hostPos + nFrames, r.capacity);
}

}  // namespace olvenna
