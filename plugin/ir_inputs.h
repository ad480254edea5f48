#pragma once
// The shaping values of one impulse-response computation, read from the 46
// parameter values with the plug-in's conversions: integers truncate toward
// zero, floats convert to single precision, modes are "value ≠ 0", and the
// low-cut length is ten taps per "Low Cut Quality" step.

#include <array>

#include "plugin/param_table.h"
#include "synth/ir_job.h"

namespace olvenna {

using ParamValues = std::array<double, kParamCount>;

// The parameter defaults in index order.
ParamValues DefaultParamValues();

OLVENNA_VOOM RoomFromParams(const ParamValues& values, int room);
IrJobInputs IrInputsFromParams(const ParamValues& values, int sampleRate, int blockSize);

}  // namespace olvenna
