// The module's entry points, the only symbols a VST3 bundle exports. This
// file is compiled into each bundle itself rather than into a library, so
// that the linker keeps the functions although nothing inside calls them.

#include "framework/vst3/vst3_class_description.h"
#include "framework/vst3/vst3_factory.h"

extern "C" {

// Every call hands the host one reference; the factory outlives them all.
SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
  olvenna::Vst3Factory& factory = olvenna::Vst3Factory::Instance(olvenna::Vst3PluginClass());
  factory.addRef();
  return &factory;
}

// Linux hosts call these around the module's use.
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle) {
  olvenna::SetVst3ModuleHandle(sharedLibraryHandle);
  return true;
}

SMTG_EXPORT_SYMBOL bool ModuleExit() { return true; }

// The Windows names of the same, for hosts that look for them anyway.
SMTG_EXPORT_SYMBOL bool InitDll() { return true; }
SMTG_EXPORT_SYMBOL bool ExitDll() { return true; }

}  // extern "C"
