#include "engine/response_spectra.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "engine/fft_plan.h"

namespace olvenna {

namespace {

// From this response length on, a second thread takes half of each stage's
// partitions: 14 ms of transforms for a 14 s response at 48 kHz, against
// well under a millisecond to start the thread. Each thread has plans of its
// own for the same lengths, so every spectrum has the same bits whichever
// thread transforms it.
constexpr int32_t kSecondThreadMinLength = 1 << 17;

}  // namespace

std::shared_ptr<const ResponseSpectra> ResponseSpectra::Make(const float* ir, int32_t length,
                                                             const PartitionPlan& plan) {
  return MakeWithThreads(ir, length, plan, true);
}

std::shared_ptr<const ResponseSpectra> ResponseSpectra::MakeWithThreads(const float* ir, int32_t length,
                                                                        const PartitionPlan& plan,
                                                                        bool secondThread) {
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
    s.fftLength = FFTPlan::RealtimeLength(2 * p.blockSize - 1);
    s.bins = s.fftLength / 2 + 1;
    s.groups = SplitGroups(s.fftLength / 2);
    s.spectra.assign(s.GroupStride() * size_t(s.groups), 0.0f);
    s.silent.assign(size_t(s.partitions), 1);
  }
  // Partitions [P·part/parts, P·(part + 1)/parts) of every stage.
  auto transform = [&](int part, int parts) {
    FFTPlan fft;
    for (size_t i = 0; i < plan.stages.size(); ++i) {
      const PlannedStage& p = plan.stages[i];
      Stage& s = out->mStages[i];
      const int32_t first = int32_t(int64_t(s.partitions) * part / parts);
      const int32_t end = int32_t(int64_t(s.partitions) * (part + 1) / parts);
      if (first == end) continue;
      if (fft.Length() != s.fftLength) fft.Init(s.fftLength);
      // The 1/N of the inverse transform is folded into the spectra, which
      // saves a pass over every finished block.
      const float scale = 1.0f / float(s.fftLength);
      float* time = fft.TimeBuffer();
      for (int32_t j = first; j < end; ++j) {
        const int64_t from = int64_t(p.position) + int64_t(j) * p.blockSize;
        const int32_t n = int32_t(std::clamp<int64_t>(length - from, 0, p.blockSize));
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
  };
  std::thread second;
  std::exception_ptr secondError;
  if (secondThread && length >= kSecondThreadMinLength && std::thread::hardware_concurrency() > 1) {
    // The caller's floating-point mode (denormals, rounding) for the second
    // thread too, so that both round alike.
    const unsigned mode = _mm_getcsr();
    try {
      second = std::thread([&, mode] {
        _mm_setcsr(mode);
        try {
          transform(1, 2);
        } catch (...) {
          secondError = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: this one does all the partitions.
    }
  }
  try {
    transform(0, second.joinable() ? 2 : 1);
  } catch (...) {
    if (second.joinable()) second.join();
    throw;
  }
  if (second.joinable()) {
    second.join();
    if (secondError) std::rethrow_exception(secondError);
  }
  return out;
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
    if (a.blockSize != b.blockSize || a.partitions != b.partitions || a.position != b.position ||
        a.fftLength != b.fftLength || a.silent != b.silent ||
        std::memcmp(a.spectra.data(), b.spectra.data(), a.spectra.size() * sizeof(float)) != 0)
      return false;
  }
  return true;
}

}  // namespace olvenna
