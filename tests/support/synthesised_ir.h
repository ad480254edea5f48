#pragma once
// The impulse response the job makes for a set of parameter values: what
// `olvenna ir` writes and the engines are loaded with. For test programs that
// link the plug-in layer.

#include <vector>

#include "plugin/ir_inputs.h"

namespace olvenna::test {

inline std::vector<float> SynthesisedIr(const ParamValues& values, int rate, int block) {
  const AlignedVector<float> ir = SynthesiseResponse(IrInputsFromParams(values, rate, block));
  return {ir.begin(), ir.end()};
}

}  // namespace olvenna::test
