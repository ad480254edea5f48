#pragma once
// A VST3 module loaded as a host of the platform loads it, for as long as
// the object lives (vst3/moduleinfo/<platform>/module_library.cpp).

#include <memory>
#include <string>

#include "pluginterfaces/base/ipluginbase.h"

namespace olvenna {

class ModuleLibrary {
 public:
  // [main-thread, allocates] Loads the module file at `path` and calls its
  // entry points; null with `error` set when that fails.
  static std::unique_ptr<ModuleLibrary> Open(const std::string& path, std::string& error);
  // [main-thread] Releases the factory and unloads, with the module's exit
  // call first.
  ~ModuleLibrary();
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  // [main-thread] The module's factory, valid while this object lives.
  Steinberg::IPluginFactory& Factory() const { return *mFactory; }

 private:
  ModuleLibrary(void* handle, Steinberg::IPluginFactory* factory) : mHandle(handle), mFactory(factory) {}

  void* mHandle;
  Steinberg::IPluginFactory* mFactory;
};

}  // namespace olvenna
