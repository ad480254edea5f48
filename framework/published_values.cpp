#include "framework/published_values.h"

namespace olvenna {

PublishedValues::PublishedValues(std::span<IParam> params)
    : mParams(params), mMarks((params.size() + 63) / 64), mTakenMarks(mMarks.size()), mTakenValues(params.size()) {}

void PublishedValues::Mark(std::size_t index) {
  // Release: whoever takes the mark sees the value stored before it.
  mMarks[index / 64].fetch_or(std::uint64_t{1} << (index % 64), std::memory_order_release);
}

bool PublishedValues::SetValue(int index, double value) {
  if (index < 0 || std::size_t(index) >= mParams.size()) return false;
  if (!mParams[std::size_t(index)].Set(value)) return false;
  Mark(std::size_t(index));
  return true;
}

bool PublishedValues::SetNormalised(int index, double normalised) {
  if (index < 0 || std::size_t(index) >= mParams.size()) return false;
  if (!mParams[std::size_t(index)].SetNormalised(normalised)) return false;
  Mark(std::size_t(index));
  return true;
}

// One publisher at a time (the caller holds the publish mutex), so a plain
// load and store move the count.
void PublishedValues::BeginSet() {
  const unsigned sequence = mSequence.load(std::memory_order_relaxed);
  mSequence.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
}

void PublishedValues::EndSet() {
  // Every parameter is marked, as a restore applies each one.
  for (std::size_t i = 0; i < mParams.size(); ++i) Mark(i);
  mSequence.store(mSequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// The marks are taken first, then the values are read; if a whole-set
// publication overlapped (the count moved), the marks go back for the next
// call, so a set is never applied in part.
bool PublishedValues::TryTake() {
  const unsigned before = mSequence.load(std::memory_order_acquire);
  if (before & 1u) return false;
  bool any = false;
  for (std::size_t w = 0; w < mMarks.size(); ++w) {
    mTakenMarks[w] = mMarks[w].exchange(0, std::memory_order_acq_rel);
    any = any || mTakenMarks[w] != 0;
  }
  if (!any) return true;
  for (std::size_t w = 0; w < mTakenMarks.size(); ++w)
    for (std::uint64_t m = mTakenMarks[w]; m != 0; m &= m - 1) {
      const std::size_t i = w * 64 + std::size_t(std::countr_zero(m));
      mTakenValues[i] = mParams[i].Value();
    }
  std::atomic_thread_fence(std::memory_order_acquire);
  if (mSequence.load(std::memory_order_relaxed) != before) {
    for (std::size_t w = 0; w < mTakenMarks.size(); ++w)
      if (mTakenMarks[w]) mMarks[w].fetch_or(mTakenMarks[w], std::memory_order_relaxed);
    return false;
  }
  return true;
}

}  // namespace olvenna
