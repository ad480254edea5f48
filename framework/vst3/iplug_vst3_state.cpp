// The stored state, as the host keeps it in its projects. Component and
// controller answer with the same chunk (IPlugBase::SerializeState), so a
// host that restores both sides applies the same values twice, which
// changes nothing the second time.

#include <new>
#include <vector>

#include "framework/vst3/iplug_vst3.h"
#include "framework/vst3/vst3_stream_io.h"

namespace olvenna {

using namespace Steinberg;

tresult PLUGIN_API IPlugVST3::getState(IBStream* state) {
  if (!state) return kInvalidArgument;
  try {
    std::vector<std::uint8_t> chunk;
    if (!mPlug->SerializeState(chunk)) return kResultFalse;
    return WriteAll(*state, chunk.data(), chunk.size()) ? kResultOk : kResultFalse;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

// A project file may hold anything: a short state applies the values it
// holds completely and reports failure, a long one is read no further than
// the state's own size, and values that are not numbers are not applied
// (IPlugBase::UnserializeState).
tresult PLUGIN_API IPlugVST3::setState(IBStream* state) {
  if (!state) return kInvalidArgument;
  try {
    std::vector<std::uint8_t> chunk(mPlug->StateSize());
    // Read without the plug-in mutex: the host's stream may be slow, and the
    // audio must not wait for it.
    const std::size_t got = ReadUpTo(*state, chunk.data(), chunk.size());
    return mPlug->UnserializeState(chunk.data(), got) ? kResultOk : kResultFalse;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

// The controller has no state of its own: the component's chunk, which the
// host passes here, was already applied through setState.
tresult PLUGIN_API IPlugVST3::setComponentState(IBStream* /*state*/) { return kResultOk; }

}  // namespace olvenna
