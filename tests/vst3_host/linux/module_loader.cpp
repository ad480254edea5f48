// The bundle loaded as Linux hosts load it: dlopen, ModuleEntry with the
// library's handle, GetPluginFactory; ModuleExit and dlclose at the end.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "vst3_host/hosted_plugin.h"

namespace olvenna::test {

std::string ModulePath() { return OLVENNA_VST3_MODULE; }

LoadedModule::LoadedModule() {
  mHandle = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mHandle) {
    ADD_FAILURE() << "dlopen: " << dlerror();
    return;
  }
  using EntryProc = bool (*)(void*);
  auto entry = reinterpret_cast<EntryProc>(Symbol("ModuleEntry"));
  if (!entry || !entry(mHandle)) {
    ADD_FAILURE() << "ModuleEntry missing or failed";
    return;
  }
  auto getFactory = reinterpret_cast<GetFactoryProc>(Symbol("GetPluginFactory"));
  if (!getFactory) {
    ADD_FAILURE() << "GetPluginFactory missing";
    return;
  }
  mFactory = getFactory();
}

LoadedModule::~LoadedModule() {
  if (mFactory) mFactory->release();
  if (!mHandle) return;
  using ExitProc = bool (*)();
  if (auto exit = reinterpret_cast<ExitProc>(Symbol("ModuleExit"))) {
    exit();
  }
  dlclose(mHandle);
}

void* LoadedModule::Symbol(const char* name) const { return mHandle ? dlsym(mHandle, name) : nullptr; }

}  // namespace olvenna::test
