#include "framework/bypass_delay.h"

#include <algorithm>

#include "engine/ring_buffer.h"

namespace olvenna {

void BypassDelay::Resize(int channels, int delay) {
  mChannels = std::max(channels, 0);
  mDelay = std::max(delay, 0);
  mPos = 0;
  mLines.assign(static_cast<std::size_t>(mChannels), std::vector<double>(static_cast<std::size_t>(mDelay), 0.0));
}

void BypassDelay::Clear() {
  for (auto& line : mLines) std::fill(line.begin(), line.end(), 0.0);
  mPos = 0;
}

void BypassDelay::Push(double* const* inputs, int nFrames) {
  if (mDelay == 0 || nFrames <= 0) return;
  // Only the last mDelay samples can ever be read again.
  const int skip = std::max(nFrames - mDelay, 0);
  for (int c = 0; c < mChannels; ++c) {
    RingWrite(mLines[std::size_t(c)].data(), mDelay, RingWrap(int64_t{mPos} + skip, mDelay), inputs[c] + skip,
              nFrames - skip);
  }
  mPos = RingWrap(int64_t{mPos} + nFrames, mDelay);
}

void BypassDelay::Process(double* const* inputs, double* const* outputs, int nFrames) {
  if (nFrames <= 0) return;
  for (int c = 0; c < mChannels; ++c) {
    if (outputs[c] != inputs[c]) std::copy(inputs[c], inputs[c] + nFrames, outputs[c]);
    // The output buffer now holds the input; exchanging it with the line
    // hands out what the line held and keeps the input for later.
    if (mDelay > 0) RingSwap(mLines[std::size_t(c)].data(), mDelay, mPos, outputs[c], nFrames);
  }
  if (mDelay > 0) mPos = RingWrap(int64_t{mPos} + nFrames, mDelay);
}

}  // namespace olvenna
