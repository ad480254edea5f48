// The Linux module's entry points beside GetPluginFactory.

#include "framework/vst3/vst3_factory.h"
#include "pluginterfaces/base/fplatform.h"

extern "C" {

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
