#pragma once
// The module's plug-in factory: one class, described by the plug-in
// (Vst3ClassDescription), built as an IPlugVST3 around a new plug-in
// object. Created once per process and never destroyed while the module is
// loaded; hosts may count references on it as they please.
//
// Threads (tags: framework/thread_contract.h): hosts call the factory from
// their main thread; every call is [main-thread], the information calls
// real-time safe, createInstance [main-thread, blocks, allocates, locks].

#include <atomic>

#include "framework/vst3/vst3_class_description.h"
#include "pluginterfaces/base/ipluginbase.h"

namespace olvenna {

// [any-thread] The handle the host loaded the module with (ModuleEntry),
// for finding the bundle's resources; null before the host announced it.
void* Vst3ModuleHandle();
void SetVst3ModuleHandle(void* handle);

class Vst3Factory final : public Steinberg::IPluginFactory3 {
 public:
  // [main-thread, allocates] The one factory of the process, made on first
  // use from `description` (later calls ignore their argument).
  static Vst3Factory& Instance(const Vst3ClassDescription& description);

  Vst3Factory(const Vst3Factory&) = delete;
  Vst3Factory& operator=(const Vst3Factory&) = delete;

  // ---- FUnknown ----
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // ---- IPluginFactory ----
  Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
  Steinberg::int32 PLUGIN_API countClasses() override;
  Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
  // [main-thread, blocks, allocates, locks] Constructs the plug-in (which
  // computes its first response) under a process-wide lock, so that
  // instances are never built concurrently, and returns the requested
  // interface of it.
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                               void** obj) override;

  // ---- IPluginFactory2 / 3 ----
  Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
  Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
  Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

 private:
  template <typename Info>
  bool FillCommon(Steinberg::int32 index, Info* info) const;
  explicit Vst3Factory(const Vst3ClassDescription& description) : mClass(description) {}
  ~Vst3Factory() = default;

  const Vst3ClassDescription& mClass;
  std::atomic<Steinberg::uint32> mRefCount{1};
};

}  // namespace olvenna
