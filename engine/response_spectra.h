#pragma once
// The spectra of one response, cut by a partition plan: what every channel's
// engine multiplies its input spectra with. Built once, read-only from then
// on, and held by shared ownership, so the two channels of a pair (and a
// pair that is being replaced by one with the same response) keep a single
// copy: for a 14 s response at 48 kHz that is 5.5 MB instead of one per
// channel, and half the memory the products of a pair stream through.
//
// Threads (tags of framework/thread_contract.h beside each call): the
// object is immutable once made, so any number of threads may read it;
// whoever drops the last reference frees it, which the plug-in arranges to
// happen off the audio thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/aligned_vector.h"
#include "engine/partition_plan.h"
#include "engine/split_spectra.h"

namespace olvenna {

class ResponseSpectra {
 public:
  struct Stage {
    int32_t blockSize = 0;   // g
    int32_t partitions = 0;  // P
    int32_t position = 0;    // f
    int32_t fftLength = 0;   // N, even
    int32_t bins = 0;        // K = N/2 + 1
    int32_t groups = 0;      // split groups per spectrum (N/2 bins, see split_spectra.h)
    // P split spectra, pre-scaled by 1/N, stored group by group (the
    // groups q of all P partitions, then q + 1, …: see split_spectra.h).
    SplitStore spectra;
    std::vector<uint8_t> silent;  // per partition: the response is all zero there

    // Floats from one group of a partition to its next group.
    size_t GroupStride() const { return size_t(partitions) * kSplitGroupFloats; }
    // The first group of partition j.
    const float* Partition(int32_t j) const { return spectra.data() + size_t(j) * kSplitGroupFloats; }
  };

  // [main-thread or worker-thread, allocates, locks] The spectra of
  // ir[0 … length) for host blocks of `plan.hostBlock` (plans transforms).
  // Throws std::bad_alloc when out of memory.
  static std::shared_ptr<const ResponseSpectra> Make(const float* ir, int32_t length, const PartitionPlan& plan);
  // [main-thread or worker-thread, allocates] Make in two steps, for a
  // caller that sets up engines on the spectra while they are computed
  // (engines read only the stages' sizes as they are made): Allocate gives
  // the stages, sized for a response of `length` samples, with all-zero
  // spectra; Fill [main-thread or worker-thread, allocates, locks], once,
  // before the spectra are used, computes them from ir[0 … length).
  static std::shared_ptr<ResponseSpectra> Allocate(int32_t length, const PartitionPlan& plan);
  void Fill(const float* ir);

  // [any-thread] Fixed by Make.
  int32_t BlockSize() const { return mPlan.hostBlock; }
  int32_t IrLength() const { return mPlan.responseLength; }
  const PartitionPlan& Plan() const { return mPlan; }
  int32_t StageCount() const { return int32_t(mStages.size()); }
  const Stage& StageAt(int32_t i) const { return mStages[size_t(i)]; }
  // [any-thread] Bytes held by the spectra.
  size_t Bytes() const;
  // [any-thread] The same plan and spectra, bit for bit: the same response for the same
  // blocks, which may then be shared instead of kept twice.
  bool SameAs(const ResponseSpectra& other) const;

 private:
  PartitionPlan mPlan;
  std::vector<Stage> mStages;
};

}  // namespace olvenna
