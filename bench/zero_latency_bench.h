#pragma once
// The zero-latency layer at the host block sizes hosts use, against
// zita-convolver (which keeps its one period of latency) and against our own
// engine with one block of latency, stereo, 48 kHz, CPU time after the input
// history is full.

#include <string>

namespace olvenna::bench {

struct ZeroLatencyOptions {
  double seconds = 60.0;  // input per timed run
  int repetitions = 3;
};

// Appends markdown to `report`; false when a target is missed or an output
// is wrong.
bool RunZeroLatencyBench(const ZeroLatencyOptions& options, std::string& report);

}  // namespace olvenna::bench
