/*
 * Turns a response into the spectra its plan calls for, stage by stage. Allocate copies the plan,
 * sizes the stages and leaves all spectra zero with every partition marked silent; Fill then
 * transforms the partitions that hold a nonzero sample and clears their marks. Make runs the two
 * in that order. Fill depends on that starting state, because it passes over a silent partition
 * without writing anything for it.
 */
#include "engine/response_spectra.h"

#include <algorithm>
#include <cstring>

#include "engine/fft_plan.h"

namespace olvenna {

std::shared_ptr<const ResponseSpectra> ResponseSpectra::Make(const float* ir, int32_t length,
                                                             const PartitionPlan& plan) {
  auto out = Allocate(length, plan);
  out->Fill(ir);
  return out;
}

std::shared_ptr<ResponseSpectra> ResponseSpectra::Allocate(int32_t length, const PartitionPlan& plan) {
  auto out = std::make_shared<ResponseSpectra>();
  out->mPlan = plan;
  out->mPlan.responseLength = length;
  out->mStages.resize(plan.stages.size());
  for (size_t i = 0; i < plan.stages.size(); ++i) {
    const PlannedStage& p = plan.stages[i];
    Stage& s = out->mStages[i];
    s.blockSize = p.blockSize;
    s.partitions = p.partitions;
    s.position = p.position;
    // Convolving g samples with g samples gives 2g − 1, and a shorter transform would wrap the
    // tail onto the start: g = 64 asks for 127 points.
    s.fftLength = FFTPlan::RealtimeLength(2 * p.blockSize - 1);
    s.bins = s.fftLength / 2 + 1;
    s.groups = SplitGroups(s.fftLength / 2);
    s.spectra.assign(s.GroupStride() * size_t(s.groups), 0.0f);
    s.silent.assign(size_t(s.partitions), 1);
  }
  return out;
}

void ResponseSpectra::Fill(const float* ir) {
  const int32_t length = mPlan.responseLength;
  FFTPlan fft;
  for (Stage& s : mStages) {
    if (fft.Length() != s.fftLength) fft.Init(s.fftLength);
    // The 1/N of the inverse transform is folded into the spectra, which
    // saves a pass over every finished block.
    const float scale = 1.0f / float(s.fftLength);
    float* time = fft.TimeBuffer();
    for (int32_t j = 0; j < s.partitions; ++j) {
      const int64_t from = int64_t(s.position) + int64_t(j) * s.blockSize;
      // The last partition may run past the response: with length 1000, from = 960 and g = 64 it
      // takes 40 samples, and the zeroed rest of the buffer pads it.
      const int32_t n = int32_t(std::clamp<int64_t>(length - from, 0, s.blockSize));
      if (n == 0) continue;
      const float* src = ir + from;
      if (std::all_of(src, src + n, [](float v) { return v == 0.0f; })) continue;
      s.silent[size_t(j)] = 0;
      std::memset(time, 0, sizeof(float) * size_t(s.fftLength));
      std::memcpy(time, src, sizeof(float) * size_t(n));
      fft.Forward();
      ToSplitScaled(fft.FreqBuffer(), s.fftLength / 2, scale, s.spectra.data() + size_t(j) * kSplitGroupFloats,
                    s.GroupStride());
    }
  }
}

size_t ResponseSpectra::Bytes() const {
  size_t bytes = 0;
  for (const Stage& s : mStages) bytes += s.spectra.size() * sizeof(float) + s.silent.size();
  return bytes;
}

bool ResponseSpectra::SameAs(const ResponseSpectra& other) const {
  if (mPlan.hostBlock != other.mPlan.hostBlock || mPlan.responseLength != other.mPlan.responseLength ||
      mStages.size() != other.mStages.size())
    return false;
  for (size_t i = 0; i < mStages.size(); ++i) {
    const Stage& a = mStages[i];
    const Stage& b = other.mStages[i];
    // Equal partitions and fftLength give both spectra the same size, so memcmp, evaluated last,
    // stays inside b. It compares bits, so +0 and −0 differ.
    if (a.blockSize != b.blockSize || a.partitions != b.partitions || a.position != b.position ||
        a.fftLength != b.fftLength || a.silent != b.silent ||
        std::memcmp(a.spectra.data(), b.spectra.data(), a.spectra.size() * sizeof(float)) != 0)
      return false;
  }
  return true;
}

}  // namespace olvenna
