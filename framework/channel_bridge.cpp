/*
 * Turns whatever channels the host connects into a fixed set of double pointers, one slice at a
 * time. Prepare sizes the buffers, Gather aims the pointers, the plug-in processes through them,
 * and Scatter delivers from those same pointers. Scatter therefore has to follow Gather with the
 * same sample type, offset and length.
 */
#include "framework/channel_bridge.h"

#include <algorithm>
#include <type_traits>

namespace olvenna {
namespace {

template <typename Sample>
Sample* HostChannel(Sample* const* channels, int count, int c) {
  return (channels && c < count) ? channels[c] : nullptr;
}

}  // namespace

void ChannelBridge::Prepare(int nIn, int nOut, int maxFrames) {
  // Stays zero if an allocation below throws, so no capacity is reported that the buffers lack.
  mMaxFrames = 0;
  const auto frames = static_cast<std::size_t>(std::max(maxFrames, 0));
  mInScratch.assign(static_cast<std::size_t>(std::max(nIn, 0)), std::vector<double>(frames, 0.0));
  mOutScratch.assign(static_cast<std::size_t>(std::max(nOut, 0)), std::vector<double>(frames, 0.0));
  mSilence.assign(frames, 0.0);
  mInPtrs.assign(mInScratch.size(), nullptr);
  mOutPtrs.assign(mOutScratch.size(), nullptr);
  mMaxFrames = std::max(maxFrames, 0);
}

template <typename Sample>
void ChannelBridge::Gather(Sample* const* in, int nHostIn, Sample* const* out, int nHostOut, int offset,
                           int nFrames) {
  constexpr bool kInPlace = std::is_same_v<Sample, double>;
  for (std::size_t c = 0; c < mInPtrs.size(); ++c) {
    Sample* src = HostChannel(in, nHostIn, int(c));
    if (!src) {
      // All missing inputs share this buffer and nothing here clears it again, so writing to an
      // input would break later silence.
      mInPtrs[c] = mSilence.data();
    } else if constexpr (kInPlace) {
      mInPtrs[c] = src + offset;
    } else {
      double* dst = mInScratch[c].data();
      for (int i = 0; i < nFrames; ++i) dst[i] = double(src[offset + i]);
      mInPtrs[c] = dst;
    }
  }
  for (std::size_t c = 0; c < mOutPtrs.size(); ++c) {
    Sample* dst = HostChannel(out, nHostOut, int(c));
    if constexpr (kInPlace) {
      mOutPtrs[c] = dst ? dst + offset : mOutScratch[c].data();
    } else {
      mOutPtrs[c] = mOutScratch[c].data();
    }
  }
}

template <typename Sample>
void ChannelBridge::Scatter(Sample* const* out, int nHostOut, int offset, int nFrames) {
  if (!out) return;
  for (int c = 0; c < nHostOut; ++c) {
    Sample* dst = out[c];
    if (!dst) continue;
    // With 2 plug-in outputs and 4 host channels, channels 2 and 3 are zeroed.
    if (c >= int(mOutPtrs.size())) {
      std::fill_n(dst + offset, nFrames, Sample(0));
    } else if constexpr (!std::is_same_v<Sample, double>) {
      // Scratch starts at the slice's first frame: at offset 64, src[0] lands in dst[64].
      const double* src = mOutPtrs[std::size_t(c)];
      for (int i = 0; i < nFrames; ++i) dst[offset + i] = static_cast<Sample>(src[i]);
    }
  }
}

// The template bodies live here, so another sample type needs its own instantiation to link.
template void ChannelBridge::Gather<float>(float* const*, int, float* const*, int, int, int);
template void ChannelBridge::Gather<double>(double* const*, int, double* const*, int, int, int);
template void ChannelBridge::Scatter<float>(float* const*, int, int, int);
template void ChannelBridge::Scatter<double>(double* const*, int, int, int);

}  // namespace olvenna
