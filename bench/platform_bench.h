#pragma once
// The Windows build's engine beside the Linux build's on this machine: the
// rows olvenna_engine_cost.exe measured under Wine (which runs the DLL's own
// machine code), the same rows measured here with FFTW, and zita-convolver
// on the same responses.

#include <string>

namespace olvenna::bench {

// `windowsRows`: the Windows program's output (bench/engine_cost.h); empty
// or missing: the section says the Windows build was not measured. Returns
// false when a target is missed: Windows within 1.5× of Linux, and below
// zita-convolver's cost.
bool RunPlatformBench(const std::string& windowsRowsPath, int repetitions, std::string& report);

}  // namespace olvenna::bench
