// Linux hosts: dlopen, ModuleEntry with the library's handle,
// GetPluginFactory; ModuleExit and dlclose at the end.

#include <dlfcn.h>

#include "vst3/moduleinfo/module_library.h"

namespace olvenna {

using Steinberg::IPluginFactory;

// Every failure after dlopen leaves factory null, so one dlclose covers them all, and the
// constructor runs only with a live handle and a non-null factory.
std::unique_ptr<ModuleLibrary> ModuleLibrary::Open(const std::string& path, std::string& error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // The text is copied at once because dlerror's buffer may be overwritten by a later dl call.
    error = dlerror();
    return nullptr;
  }
  using EntryProc = bool (*)(void*);
  using FactoryProc = IPluginFactory* (*)();
  auto entry = reinterpret_cast<EntryProc>(dlsym(handle, "ModuleEntry"));
  auto getFactory = reinterpret_cast<FactoryProc>(dlsym(handle, "GetPluginFactory"));
  IPluginFactory* factory = nullptr;
  // The chain stops at the first failure, so getFactory is called only after ModuleEntry has
  // returned true.
  if (!entry || !getFactory) {
    error = path + " exports no ModuleEntry or no GetPluginFactory: not a VST3 module for Linux";
  } else if (!entry(handle)) {
    error = path + ": ModuleEntry failed";
  } else if (!(factory = getFactory())) {
    error = path + ": GetPluginFactory returned no factory";
  }
  if (!factory) {
    dlclose(handle);
    return nullptr;
  }
  return std::unique_ptr<ModuleLibrary>(new ModuleLibrary(handle, factory));
}

ModuleLibrary::~ModuleLibrary() {
  // The factory's code lives in the module, so the reference goes first, then ModuleExit, and
  // dlclose unmaps the code last.
  mFactory->release();
  if (auto exit = reinterpret_cast<bool (*)()>(dlsym(mHandle, "ModuleExit"))) exit();
  dlclose(mHandle);
}

}  // namespace olvenna
