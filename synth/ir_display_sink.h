#pragma once
// What the impulse-response job tells whoever shows the response (the
// editor's display). Implementations guard their data with their own lock;
// the job calls them from the worker thread or, for synchronous jobs, from a
// thread that holds the plug-in mutex (lock order: plug-in mutex first).
// Every call is [worker-thread, locks] (tags of framework/thread_contract.h),
// UpdateImpulseResponse also allocates and blocks (it analyses the response).

#include "engine/aligned_vector.h"

namespace olvenna {

class IrDisplaySink {
 public:
  virtual ~IrDisplaySink() = default;
  virtual bool IsComputing() const = 0;
  // Shows "Computing" (true) or "Ready" (false).
  virtual void SetComputing(bool computing) = 0;
  // Analyses and keeps what it needs of `ir`; the caller frees it afterwards.
  virtual void UpdateImpulseResponse(int sampleRate, const AlignedVector<float>& ir) = 0;
};

}  // namespace olvenna
