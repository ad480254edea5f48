// The entry points every LV2 module exports. Compiled into the bundle
// itself rather than into a library, so that the linker keeps the functions
// although nothing inside calls them.

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include "framework/lv2/lv2_descriptors.h"

extern "C" {

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) { return olvenna::Lv2Descriptor(index); }

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) { return olvenna::Lv2UiDescriptor(index); }

}  // extern "C"
