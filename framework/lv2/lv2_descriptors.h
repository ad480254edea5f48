#pragma once
// The module's LV2 entry points: one LV2_Descriptor per plug-in of the
// bundle (Lv2ClassDescription::mVariants, in order) and the one UI
// descriptor. The tables are made on first use and live as long as the
// module.
//
// Threads (tags: framework/thread_contract.h): [any-thread, allocates] (the
// discovery class: hosts may call them from any thread, never while the
// module is being unloaded).

#include <cstdint>
#include <memory>

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

namespace olvenna {

class IPlugBase;
struct Lv2ClassDescription;

// Null past the last plug-in.
const LV2_Descriptor* Lv2Descriptor(std::uint32_t index);
// Null past the first (and only) UI, or when the plug-in has no editor.
const LV2UI_Descriptor* Lv2UiDescriptor(std::uint32_t index);

// [main-thread, blocks, allocates, locks] A new plug-in object, built under
// a process-wide lock: plug-in constructors may share process-wide
// resources (FFT planning, caches) that are not safe to build from two
// threads at once, and hosts instantiate plug-ins and UIs from any thread.
// Throws what the plug-in's constructor throws.
std::unique_ptr<IPlugBase> ConstructLv2Plug(const Lv2ClassDescription& d);

}  // namespace olvenna
