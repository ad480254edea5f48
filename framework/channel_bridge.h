#pragma once
// The host's audio as the plug-in sees it, for every format binding: always
// the plug-in's full set of input and output channels of double samples,
// whatever the host connected (a mono host bus feeds the first channel).
// 64-bit host channels are used in place; 32-bit ones are converted through
// buffers of the bridge's own. A missing input reads as silence, a missing
// output is written to a scratch buffer and dropped.
//
// Threads (tags: framework/thread_contract.h beside each call): Gather and
// Scatter handle at most MaxFrames() frames per slice.

#include <vector>

#include "framework/thread_contract.h"

namespace olvenna {

class ChannelBridge {
 public:
  // [main-thread & !processing, allocates]
  void Prepare(int nIn, int nOut, int maxFrames);
  // [audio-thread & processing or main-thread & !processing]
  int MaxFrames() const { return mMaxFrames; }

  // [audio-thread & processing] Points Inputs() and Outputs() at frames [offset, offset + nFrames) of the
  // host's channels. Host arrays may be null, shorter than the plug-in's or
  // hold null channels.
  template <typename Sample>
  void Gather(Sample* const* in, int nHostIn, Sample* const* out, int nHostOut, int offset, int nFrames);
  // [audio-thread & processing] Delivers what the plug-in wrote to the
  // host's output channels of the slice; host channels the plug-in does not
  // have are zeroed.
  template <typename Sample>
  void Scatter(Sample* const* out, int nHostOut, int offset, int nFrames);

  // [audio-thread & processing]
  double* const* Inputs() { return mInPtrs.data(); }
  double* const* Outputs() { return mOutPtrs.data(); }
  // The same as non-const pointers, for the plug-in's process hook.
  double** InputArray() { return mInPtrs.data(); }
  double** OutputArray() { return mOutPtrs.data(); }

 private:
  int mMaxFrames = 0;
  std::vector<std::vector<double>> mInScratch;
  std::vector<std::vector<double>> mOutScratch;
  std::vector<double> mSilence;
  std::vector<double*> mInPtrs;
  std::vector<double*> mOutPtrs;
};

}  // namespace olvenna
