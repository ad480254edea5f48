/*
 * Delays each channel by a fixed number of samples, using one ring buffer per channel that is
 * exactly as long as the delay. Process swaps each new sample with the one stored a full delay
 * earlier, while Push only stores input and so keeps the history current without output. All
 * channels share one position, which moves on once per call, after the last channel.
 */
#include "framework/vst3/vst3_bypass_delay.h"

#include <algorithm>

namespace olvenna {

void Vst3BypassDelay::Resize(int channels, int delay) {
  mChannels = std::max(channels, 0);
  mDelay = std::max(delay, 0);
  mPos = 0;
  mLines.assign(static_cast<std::size_t>(mChannels), std::vector<double>(static_cast<std::size_t>(mDelay), 0.0));
}

void Vst3BypassDelay::Clear() {
  for (auto& line : mLines) std::fill(line.begin(), line.end(), 0.0);
  mPos = 0;
}

void Vst3BypassDelay::Push(double* const* inputs, int nFrames) {
  if (mDelay == 0 || nFrames <= 0) return;
  for (int c = 0; c < mChannels; ++c) {
    double* line = mLines[static_cast<std::size_t>(c)].data();
    const double* in = inputs[c];
    // Only the last mDelay samples can ever be read again.
    const int skip = std::max(nFrames - mDelay, 0);
    // With mDelay 4, mPos 1 and 6 frames, skip is 2 and writing starts at slot 3, just where it
    // would be had all 6 been written.
    int pos = (mPos + skip) % mDelay;
    for (int i = skip; i < nFrames; ++i) {
      line[pos] = in[i];
      if (++pos == mDelay) pos = 0;
    }
  }
  // Widened to long long so that the sum cannot overflow.
  mPos = static_cast<int>((mPos + static_cast<long long>(nFrames)) % mDelay);
}

void Vst3BypassDelay::Process(double* const* inputs, double* const* outputs, int nFrames) {
  if (nFrames <= 0) return;
  for (int c = 0; c < mChannels; ++c) {
    const double* in = inputs[c];
    double* out = outputs[c];
    // Without this case the empty line would be indexed.
    if (mDelay == 0) {
      if (out != in) std::copy(in, in + nFrames, out);
      continue;
    }
    double* line = mLines[static_cast<std::size_t>(c)].data();
    int pos = mPos;
    for (int i = 0; i < nFrames; ++i) {
      const double x = in[i];  // read before the write: in and out may alias
      out[i] = line[pos];
      line[pos] = x;
      if (++pos == mDelay) pos = 0;
    }
  }
  if (mDelay > 0) mPos = static_cast<int>((mPos + static_cast<long long>(nFrames)) % mDelay);
}

}  // namespace olvenna
