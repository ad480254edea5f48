#pragma once
// How long a change takes to be heard: from the parameter change to the
// callback that swaps the new response in (the computation, the worker's
// pick-up and the swap), per preset class and kind of change, with the
// host calling back in real time.

#include <string>

namespace olvenna::bench {

// Appends the table to `report`; false when a target is missed: decay-only
// changes of the longest preset and every change of the default preset
// within 100 ms. `longest` is the factory slot of the longest response.
bool RunResponseBench(int repetitions, int longest, std::string& report);

}  // namespace olvenna::bench
