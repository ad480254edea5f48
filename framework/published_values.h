#pragma once
// How parameter values travel from the threads that set them to the audio
// callback, which never waits for them. The values themselves are the
// parameters' atomics; this class adds the protocol around them:
// - A single value is stored in its parameter and marked in a dirty set
//   (one bit per parameter, set with release), from any thread.
// - A whole set (a state or a preset) is published by one publisher at a
//   time (SetPublisher, over a mutex that the audio thread only tries),
//   under a sequence count that is odd while the values change: every
//   value is stored and every parameter marked.
// - The callback takes the marks, reads the marked values and checks the
//   count: if a whole set was being published meanwhile, it puts the marks
//   back and applies nothing this time, so it never applies half a set.
//   Otherwise it applies each taken parameter once, in index order, with
//   the value it read.
// - Readers of every value (the stored state) use the same count to read
//   a set that holds no half of a publication.
// A format binding reaches all of this through IPlugBase; the class is the
// one place where the protocol is written.
//
// Threads: tags of framework/thread_contract.h beside each call.

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "framework/iparam.h"
#include "framework/thread_contract.h"

namespace olvenna {

class PublishedValues {
 public:
  // [construction, allocates] Over these parameters, which must outlive it.
  explicit PublishedValues(std::span<IParam> params);
  PublishedValues(const PublishedValues&) = delete;
  PublishedValues& operator=(const PublishedValues&) = delete;

  // ---- single values ---------------------------------------------------------
  // [any-thread] Stores the value in parameter `index` (limited to its
  // range; a NaN or infinite value is refused) and marks it. Returns
  // whether it was stored; an index outside the parameters does nothing.
  bool SetValue(int index, double value);
  // [any-thread] The same with a normalised value (a NaN is refused).
  bool SetNormalised(int index, double normalised);

  // ---- whole sets ------------------------------------------------------------
  // The right to publish a whole set: one holder at a time.
  class SetPublisher {
   public:
    // [main-thread, locks] Waits for another publisher (microseconds).
    explicit SetPublisher(PublishedValues& values) : mValues(values), mLock(values.mPublishMutex) {}
    // [audio-thread & processing] Never waits: empty while another
    // publisher holds the right.
    SetPublisher(PublishedValues& values, std::try_to_lock_t)
        : mValues(values), mLock(values.mPublishMutex, std::try_to_lock) {}
    // The calls below: on the publisher's own thread, real-time safe.
    explicit operator bool() const { return mLock.owns_lock(); }
    // Publishes `write` as one set: it stores values in the parameters
    // (IParam::Set), and every parameter is marked. Only on a publisher
    // that holds the right.
    template <typename Write>
    void Publish(Write&& write) {
      mValues.BeginSet();
      write();
      mValues.EndSet();
    }
    // Gives the right up before the publisher goes.
    void Unlock() { mLock.unlock(); }

   private:
    PublishedValues& mValues;
    std::unique_lock<std::mutex> mLock;
  };

  // ---- readers of every value -----------------------------------------------
  // [any-thread] Runs `read` (which reads the parameters' values) once;
  // false when a set was being published meanwhile, and then what it read
  // must be thrown away.
  template <typename Reader>
  bool TryRead(Reader&& read) const {
    const unsigned before = mSequence.load(std::memory_order_acquire);
    if (before & 1u) return false;
    read();
    std::atomic_thread_fence(std::memory_order_acquire);
    return mSequence.load(std::memory_order_relaxed) == before;
  }
  // [any-thread, locks] Runs `read` until one run overlapped no publication
  // (a publication takes microseconds).
  template <typename Reader>
  void Read(Reader&& read) const {
    while (!TryRead(read)) std::this_thread::yield();
  }

  // ---- the callback's side ---------------------------------------------------
  // [audio-thread & processing or main-thread & !processing] Calls
  // apply(index, value) for every parameter marked since the last call, in
  // index order, with one consistent set of values. Returns false, applying
  // nothing and leaving the marks for the next call, when a set was being
  // published meanwhile. One thread at a time (the callback, or the
  // set-up with the plug-in mutex held).
  template <typename Apply>
  bool TryApply(Apply&& apply) {
    if (!TryTake()) return false;
    for (std::size_t w = 0; w < mTakenMarks.size(); ++w)
      for (std::uint64_t m = mTakenMarks[w]; m != 0; m &= m - 1) {
        const std::size_t i = w * 64 + std::size_t(std::countr_zero(m));
        apply(int(i), mTakenValues[i]);
      }
    return true;
  }

 private:
  void Mark(std::size_t index);
  void BeginSet();
  void EndSet();
  // Takes the marks and the values they name into mTakenMarks and
  // mTakenValues; false (marks given back) when a set overlapped.
  bool TryTake();

  std::span<IParam> mParams;
  // Odd while a whole set is being published.
  std::atomic<unsigned> mSequence{0};
  // One bit per parameter: published and not yet applied.
  std::vector<std::atomic<std::uint64_t>> mMarks;
  // The applying thread's copy of the marks and values it applies (sized
  // once).
  std::vector<std::uint64_t> mTakenMarks;
  std::vector<double> mTakenValues;
  // Publishers of whole sets, among themselves.
  std::mutex mPublishMutex;
};

}  // namespace olvenna
