#pragma once
// The Windows build's engine beside the Linux build's on this machine: the
// rows olvenna_engine_cost.exe measures under Wine (which runs the DLL's own
// machine code), the same rows measured here, one after the other, and
// zita-convolver on the same responses.

#include <string>

namespace olvenna::bench {

// `windowsCommand`: a shell command that starts the Windows program in its
// serving mode (bench/engine_cost_main.cpp); empty: the section says the
// Windows build was not measured. Each repetition of each row is measured by
// the Windows program and then here (the other way round every second
// repetition), so that a change in the machine's load reaches both builds
// alike. `measured` says whether the rows were measured. Returns false when
// a target is missed: Windows within 1.25× of Linux, and below
// zita-convolver's cost; and when the Windows program gave no row.
bool RunPlatformBench(const std::string& windowsCommand, int repetitions, std::string& report, bool& measured);

}  // namespace olvenna::bench
