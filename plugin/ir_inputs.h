#pragma once
// The shaping values of one impulse-response computation, read from the 46
// parameter values. This is the one place where a parameter value becomes
// what the job reads: integers truncate toward zero (saturating), floats
// convert to single precision, modes are "value ≠ 0", and the low-cut length
// is ten taps per "Low Cut Quality" step.

#include <array>
#include <cstdint>

#include "plugin/param_table.h"
#include "synth/ir_job.h"

namespace olvenna {

using ParamValues = std::array<double, kParamCount>;

// The parameter defaults in index order.
ParamValues DefaultParamValues();

// Truncation toward zero; beyond int32's range it saturates, NaN gives 0.
int32_t ParamToInt(double value);

// Stores parameter `index`'s value in the field of `inputs` it shapes and
// returns whether the response must be recomputed, as the parameter table's
// effect column says: a kIr value that changed, or a kIrIfRoomOn value that
// changed while its room is on. A kNone value ("Render Mode") is stored but
// asks for nothing; parameters that shape nothing leave `inputs` alone.
// [any-thread] No allocation.
bool StoreShapingParam(IrJobInputs& inputs, int index, double value);

IrJobInputs IrInputsFromParams(const ParamValues& values, int sampleRate, int blockSize);

}  // namespace olvenna
