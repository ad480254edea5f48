// The bundle loaded as Windows hosts load it: LoadLibraryW, InitDll,
// GetPluginFactory; ExitDll and FreeLibrary at the end.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "vst3_host/hosted_plugin.h"

namespace olvenna::test {

std::string ModulePath() { return OLVENNA_VST3_MODULE; }

LoadedModule::LoadedModule() {
  const std::string path = ModulePath();
  std::wstring wide(path.size(), L'\0');
  // UTF-8 never turns into more UTF-16 units than it has bytes, so path.size() units are enough.
  // The returned count then trims the rest: a two-byte letter becomes one unit.
  wide.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), wide.data(), int(wide.size()))));
  HMODULE module = LoadLibraryW(wide.c_str());
  if (!module) {
    ADD_FAILURE() << "LoadLibraryW(" << path << "): error " << GetLastError();
    return;
  }
  // Set before the lookups below, because Symbol searches mHandle. It also lets the destructor
  // unload the library when a later step fails.
  mHandle = module;
  using InitProc = bool (*)();
  auto init = reinterpret_cast<InitProc>(Symbol("InitDll"));
  if (!init || !init()) {
    ADD_FAILURE() << "InitDll missing or failed";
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
  // The factory's code lives in the library, so its reference must go before ExitDll and
  // FreeLibrary.
  if (mFactory) mFactory->release();
  if (!mHandle) return;
  using ExitProc = bool (*)();
  if (auto exit = reinterpret_cast<ExitProc>(Symbol("ExitDll"))) exit();
  FreeLibrary(static_cast<HMODULE>(mHandle));
}

void* LoadedModule::Symbol(const char* name) const {
  return mHandle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(mHandle), name)) : nullptr;
}

}  // namespace olvenna::test
