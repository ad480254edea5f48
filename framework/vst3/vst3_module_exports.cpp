// The factory entry point every VST3 module exports, on every platform; the
// platform's own entry points sit beside it (framework/vst3/<platform>/).
// These files are compiled into each bundle itself rather than into a
// library, so that the linker keeps the functions although nothing inside
// calls them.

#include "framework/vst3/vst3_class_description.h"
#include "framework/vst3/vst3_factory.h"

extern "C" {

// Every call hands the host one reference; the factory outlives them all.
SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
  olvenna::Vst3Factory& factory = olvenna::Vst3Factory::Instance(olvenna::Vst3PluginClass());
  factory.addRef();
  return &factory;
}

}  // extern "C"
