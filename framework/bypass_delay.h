#pragma once
// The bypassed signal path: the input delayed by the plug-in's reported
// latency, so that switching bypass on or off never moves the audio in time.
// It is fed on every processed block, bypassed or not, so the moment bypass
// switches on it already holds the last `latency` input samples.
//
// Threads: tags of framework/thread_contract.h beside each call.

#include <vector>

#include "framework/thread_contract.h"

namespace olvenna {

class BypassDelay {
 public:
  // [main-thread & !processing, allocates] `channels` delay lines of
  // `delay` samples each, silent.
  void Resize(int channels, int delay);
  // [main-thread & !processing or audio-thread & processing]
  void Clear();
  int Channels() const { return mChannels; }
  int Delay() const { return mDelay; }

  // [audio-thread & processing] Takes n samples of each of Channels()
  // inputs without producing output.
  void Push(double* const* inputs, int nFrames);
  // [audio-thread & processing] outputs[c] = inputs[c] delayed, for
  // c < Channels(); in and out may be the same buffers.
  void Process(double* const* inputs, double* const* outputs, int nFrames);

 private:
  int mChannels = 0;
  int mDelay = 0;
  int mPos = 0;  // the oldest sample, where the next one is written
  std::vector<std::vector<double>> mLines;
};

}  // namespace olvenna
