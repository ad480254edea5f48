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

// [any-thread] The parameter defaults in index order.
ParamValues DefaultParamValues();

// [any-thread] Truncation toward zero; beyond int32's range it saturates,
// NaN gives 0.
int32_t ParamToInt(double value);

// Stores parameter `index`'s value in the field of `inputs` it shapes and
// returns whether the response must be recomputed, as the parameter table's
// effect column says: a kIr value that changed, or a kIrIfRoomOn value that
// changed while its room is on. A kNone value ("Render Mode") is stored but
// asks for nothing; parameters that shape nothing leave `inputs` alone.
// [any-thread]
bool StoreShapingParam(IrJobInputs& inputs, int index, double value);

// [any-thread] The shaping values of a complete set of parameter values.
IrJobInputs IrInputsFromParams(const ParamValues& values, int sampleRate, int blockSize);

// [any-thread] Whether a response computed for `a` is the response `b`
// asks for: every field the job reads is equal, except "Render Mode" (how
// the generator is kept, not what it makes) and the size, depth and
// reflection of a room that is off in both. This is the parameter table's
// effect column as a comparison: a change that StoreShapingParam reports as
// asking for a new response makes the two differ, and no other.
bool SameResponse(const IrJobInputs& a, const IrJobInputs& b);

}  // namespace olvenna
