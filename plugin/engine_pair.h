#pragma once
// Two engines built from one response, left and right.

#include <cstdint>

#include "synth/ir_job.h"

namespace olvenna {

// Both engines null when no room is enabled (the audio path then passes the
// input through).
struct EnginePair {
  EngineList engines;
  int32_t irLength = 0;    // samples of the response; 0 for an empty pair
  int64_t ringLength = 0;  // samples after its last input until its output is exactly zero

  // Tags: those of the pair's owner.
  bool Empty() const { return irLength == 0; }
  // [allocates] Frees the engines.
  void Clear() {
    for (auto& e : engines) e.reset();
    irLength = 0;
    ringLength = 0;
  }
};

}  // namespace olvenna
