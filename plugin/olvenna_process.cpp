// The audio callback: host audio is collected into fixed internal blocks,
// each block is convolved, delayed and panned, shaped by the stereo output
// stage and handed back one internal block later. Real-time safe: no
// allocation, no lock but the plug-in mutex, no system call.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/denormals.h"
#include "plugin/olvenna.h"

namespace olvenna {
namespace {

// Copies `n` samples into a ring at `pos`, wrapping at its end.
void WriteRing(float* ring, int32_t capacity, int32_t pos, const double* src, int32_t n) {
  const int32_t first = std::min(n, capacity - pos);
  for (int32_t i = 0; i < first; ++i) ring[pos + i] = static_cast<float>(src[i]);
  for (int32_t i = first; i < n; ++i) ring[i - first] = static_cast<float>(src[i]);
}

void ReadRing(const float* ring, int32_t capacity, int32_t pos, float* dst, int32_t n) {
  const int32_t first = std::min(n, capacity - pos);
  std::memcpy(dst, ring + pos, sizeof(float) * size_t(first));
  std::memcpy(dst + first, ring, sizeof(float) * size_t(n - first));
}

void CopyToRing(float* ring, int32_t capacity, int32_t pos, const float* src, int32_t n) {
  const int32_t first = std::min(n, capacity - pos);
  std::memcpy(ring + pos, src, sizeof(float) * size_t(first));
  std::memcpy(ring, src + first, sizeof(float) * size_t(n - first));
}

}  // namespace

void Olvenna::ProcessAudio(double** inputs, double** outputs, int nFrames) {
  IPlugLock lock(*this);
  DenormalGuard denormals;
  PollIrWorker();
  // A host that exceeds its announced block size is served in slices, so a
  // ring never overflows.
  for (int done = 0; done < nFrames;) {
    const int n = std::min(nFrames - done, int(mBlockSize));
    double* in[2] = {inputs[0] + done, inputs[1] + done};
    double* out[2] = {outputs[0] + done, outputs[1] + done};
    ProcessSlice(in, out, n);
    done += n;
  }
}

void Olvenna::ProcessSlice(double** inputs, double** outputs, int nFrames) {
  bool blockDone = false;
  for (int ch = 0; ch < 2; ++ch) blockDone = TakeBlock(ch, inputs, nFrames) || blockDone;
  if (blockDone) RunOutputStage();
  EmitBlock(0, blockDone, outputs[0], nFrames);
  EmitBlock(1, blockDone, outputs[1], nFrames);
}

// Collects the channel's input; when a whole block is there, convolves it
// and runs the delay and pan line. Returns whether a block was processed.
bool Olvenna::TakeBlock(int ch, double* const* inputs, int nFrames) {
  ChannelRing& r = mRing[size_t(ch)];
  if (nFrames > 0) WriteRing(r.inRing.data(), r.capacity, r.hostPos, inputs[ch], nFrames);
  const int32_t available = (nFrames + r.capacity + r.hostPos - r.blockPos) % r.capacity;
  if (available < r.blockLen) return false;

  ReadRing(r.inRing.data(), r.capacity, r.blockPos, mInBlock.data(), mBlockSize);
  Engine* engine = size_t(ch) < mEnginesFront.size() ? mEnginesFront[size_t(ch)] : nullptr;
  if (engine)
    engine->Process(mInBlock.data(), mConvOut.data());
  else
    std::copy(mInBlock.begin(), mInBlock.end(), mConvOut.begin());

  // A positive pan lowers the left channel, a positive Haas time delays it.
  if (ch == 0) {
    mDelayPan->ProcessLeft(mDelayMs + std::max(mHaasMs, 0), std::min(-mPanDb, 0.0f), mConvOut.data(),
                           mWetL.data());
    std::copy(mInBlock.begin(), mInBlock.end(), mDryBlockL.begin());
  } else {
    mDelayPan->ProcessRight(mDelayMs + std::max(-mHaasMs, 0), std::min(mPanDb, 0.0f), mConvOut.data(),
                            mWetR.data());
    std::copy(mInBlock.begin(), mInBlock.end(), mDryBlockR.begin());
  }
  return true;
}

void Olvenna::RunOutputStage() {
  float* l = mWetL.data();
  float* r = mWetR.data();
  mPhaseState.Process(l, r, mLrPhase * 0.5f, mBlockSize);
  mMidSideState.Process(l, r, mMidSide, mBlockSize);
  ApplyGainRamp(mGainState, l, r, std::pow(10.0f, mGainDb / 20.0f), mBlockSize);
  MixDryWet(mMixState, l, r, mDryBlockL.data(), mDryBlockR.data(), mMix, mBlockSize);
}

void Olvenna::EmitBlock(int ch, bool blockDone, double* output, int nFrames) {
  ChannelRing& r = mRing[size_t(ch)];
  if (blockDone) {
    CopyToRing(r.outRing.data(), r.capacity, r.blockPos, (ch == 0 ? mWetL : mWetR).data(), mBlockSize);
    r.blockPos = (r.blockPos + mBlockSize) % r.capacity;
  }
  int32_t read = (r.capacity + r.hostPos - r.blockLen) % r.capacity;
  for (int i = 0; i < nFrames; ++i) {
    output[i] = double(r.outRing[size_t(read)]);
    if (++read == r.capacity) read = 0;
  }
  r.hostPos = (r.hostPos + nFrames) % r.capacity;
}

}  // namespace olvenna
