// The Windows module's entry points beside GetPluginFactory. Hosts call
// InitDll after LoadLibrary and ExitDll before FreeLibrary; DllMain runs
// under the loader lock and only notes the module's handle (for its
// resources and window classes), which is not the host's.

#include <windows.h>

#include "framework/vst3/vst3_factory.h"
#include "graphics/graphics_module.h"
#include "pluginterfaces/base/fplatform.h"

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) olvenna::SetVst3ModuleHandle(instance);
  return TRUE;
}

SMTG_EXPORT_SYMBOL bool InitDll() { return true; }
// The editor's window class and GDI+ go with the module; no editor is open
// by now (hosts release every object first).
SMTG_EXPORT_SYMBOL bool ExitDll() {
  olvenna::ShutDownGraphics();
  return true;
}

}  // extern "C"
