// The audio callback: each call's frames are convolved with no latency,
// delayed and panned and shaped by the stereo output stage, and handed back
// in the same call: output frame n holds the response to every input frame
// up to n. Real-time safe: no allocation, no lock, no system call (offline,
// a change is computed here).

#include <algorithm>
#include <cmath>

#include "engine/denormal_guard.h"
#include "engine/input_guard.h"
#include "plugin/olvenna.h"

namespace olvenna {
namespace {

bool AllZero(const float* x, int n) {
  for (int i = 0; i < n; ++i)
    if (x[i] != 0.0f) return false;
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
  if (nFrames <= 0) {
    SetOutputSilent(UpdateSilence(0));
    return;
  }
  // A host that exceeds its announced block size is served in slices of it,
  // the size of every buffer.
  bool silent = true;
  for (int done = 0; done < nFrames;) {
    const int n = std::min(nFrames - done, int(mBlockSize));
    const double* in[2] = {inputs[0] + done, inputs[1] + done};
    double* out[2] = {outputs[0] + done, outputs[1] + done};
    TakeInput(in, n);
    if (UpdateSilence(n)) {
      mHandover->AdvanceSilent(n);
      std::fill_n(out[0], n, 0.0);
      std::fill_n(out[1], n, 0.0);
    } else {
      ProcessSlice(out, n);
      silent = false;
    }
    done += n;
  }
  SetOutputSilent(silent);
}

// The host's samples, in the one pass that makes them floats, under the
// rule every input obeys (engine/input_guard.h): a NaN or an infinity from
// upstream is silence, a sample beyond +120 dBFS is limited to it. What the
// convolution's history, the delay line and the dry share of the mix see is
// this; a single NaN let through would make the whole response's output
// non-finite. 0.23 ns a sample, less than the bare conversion's 0.28: the
// callback with it and without it differ by less than the measurement's
// noise (under 1 % either way at block 64, make bench).
void Olvenna::TakeInput(const double* const* inputs, int nFrames) {
  AudioBuffers& b = *mBuffers;
  for (int ch = 0; ch < 2; ++ch) {
    if (mGuardInput)
      GuardInput(inputs[ch], b.in[size_t(ch)].data(), nFrames);
    else
      std::copy(inputs[ch], inputs[ch] + nFrames, b.in[size_t(ch)].data());
  }
}

// Whether this slice (taken in) can be skipped: the input has been zero for
// longer than the response and the delay line can still ring, and no
// retiring pair rings. Computing such frames would give exact zeros. A
// stretch of NaN is silence by then, and is skipped like it.
bool Olvenna::UpdateSilence(int nFrames) {
  const AudioBuffers& b = *mBuffers;
  const bool zero = AllZero(b.in[0].data(), nFrames) && AllZero(b.in[1].data(), nFrames);
  if (!zero) {
    mSilentFrames = 0;
    mSkipping = false;
    return false;
  }
  mSilentFrames += nFrames;
  if (mSkipping) return true;
  const int64_t delay = (int64_t{mDelayMs} + std::abs(int64_t{mHaasMs})) * mSampleRate / 1000 + 1;
  // Three blocks more: the ramps and crossfades of the output stage, and
  // the phase filter's memory decaying to zero.
  const int64_t ringing = mHandover->FrontRingLength() + delay + 3 * int64_t{mBlockSize};
  mSkipping = mSilentFrames > ringing && !mHandover->Retiring();
  // The delay line holds silence up to the current delay; what lies beyond
  // it is cleared, so a longer delay set while skipping reads silence too.
  if (mSkipping) mDelayPan->Reset();
  return mSkipping;
}

void Olvenna::ProcessSlice(double** outputs, int nFrames) {
  AudioBuffers& b = *mBuffers;
  const float* in[2] = {b.in[0].data(), b.in[1].data()};
  float* conv[2] = {b.conv[0].data(), b.conv[1].data()};
  mHandover->Convolve(in, conv, nFrames);
  // A positive pan lowers the left channel, a positive Haas time delays it.
  mDelayPan->ProcessLeft(mDelayMs + std::max(mHaasMs, 0), std::min(-mPanDb, 0.0f), conv[0], b.wetL.data(), nFrames);
  mDelayPan->ProcessRight(mDelayMs + std::max(-mHaasMs, 0), std::min(mPanDb, 0.0f), conv[1], b.wetR.data(), nFrames);
  RunOutputStage(nFrames);
  std::copy(b.wetL.data(), b.wetL.data() + nFrames, outputs[0]);
  std::copy(b.wetR.data(), b.wetR.data() + nFrames, outputs[1]);
}

void Olvenna::RunOutputStage(int nFrames) {
  AudioBuffers& b = *mBuffers;
  float* l = b.wetL.data();
  float* r = b.wetR.data();
  mPhaseState.Process(l, r, mLrPhase * 0.5f, nFrames);
  mMidSideState.Process(l, r, mMidSide, nFrames);
  ApplyGainRamp(mGainState, l, r, std::pow(10.0f, mGainDb / 20.0f), nFrames);
  MixDryWet(mMixState, l, r, b.in[0].data(), b.in[1].data(), mMix, nFrames);
}

}  // namespace olvenna
