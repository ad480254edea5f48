#include "framework/vst3/vst3_factory.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include "framework/vst3/iplug_vst3.h"
#include "framework/vst3/vst3_strings.h"

namespace olvenna {

using namespace Steinberg;

namespace {

// Instances are never constructed concurrently: plug-in constructors may
// share process-wide resources (FFT planning, caches) that are not safe to
// build from two threads at once.
std::mutex& ConstructionMutex() {
  static std::mutex mutex;
  return mutex;
}

bool IsOurClass(const Vst3ClassDescription& d, FIDString cid) {
  return cid && std::memcmp(cid, d.mClassId.data(), d.mClassId.size()) == 0;
}

std::atomic<void*> gModuleHandle{nullptr};

}  // namespace

void* Vst3ModuleHandle() { return gModuleHandle.load(std::memory_order_acquire); }
void SetVst3ModuleHandle(void* handle) { gModuleHandle.store(handle, std::memory_order_release); }

Vst3Factory& Vst3Factory::Instance(const Vst3ClassDescription& description) {
  // Lives as long as the module; its destructor does nothing, so a host
  // that still holds the factory while the process shuts down finds it intact.
  static Vst3Factory factory(description);
  return factory;
}

tresult PLUGIN_API Vst3Factory::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!iid) return kInvalidArgument;
  auto is = [&](const FUID& wanted) { return FUnknownPrivate::iidEqual(iid, wanted); };
  if (is(FUnknown::iid) || is(IPluginFactory::iid) || is(IPluginFactory2::iid) || is(IPluginFactory3::iid)) {
    *obj = static_cast<IPluginFactory3*>(this);
    addRef();
    return kResultOk;
  }
  return kNoInterface;
}

uint32 PLUGIN_API Vst3Factory::addRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

// The factory lives as long as the module, so the count only informs.
uint32 PLUGIN_API Vst3Factory::release() {
  uint32 count = mRefCount.load(std::memory_order_relaxed);
  while (count > 1 && !mRefCount.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
  }
  return count > 1 ? count - 1 : 1;
}

tresult PLUGIN_API Vst3Factory::getFactoryInfo(PFactoryInfo* info) {
  if (!info) return kInvalidArgument;
  *info = std::remove_pointer_t<decltype(info)>{};
  CopyToChar8(mClass.mVendor, info->vendor, PFactoryInfo::kNameSize);
  CopyToChar8(mClass.mUrl, info->url, PFactoryInfo::kURLSize);
  CopyToChar8(mClass.mEmail, info->email, PFactoryInfo::kEmailSize);
  info->flags = mClass.mFactoryFlags;
  return kResultOk;
}

int32 PLUGIN_API Vst3Factory::countClasses() { return 1; }

// The fields every version of the class information shares; the name,
// vendor and version strings differ in character width between versions.
template <typename Info>
bool Vst3Factory::FillCommon(int32 index, Info* info) const {
  if (!info || index != 0) return false;
  *info = Info{};
  std::memcpy(info->cid, mClass.mClassId.data(), sizeof(TUID));
  info->cardinality = mClass.mCardinality;
  CopyToChar8(mClass.mCategory, info->category, PClassInfo::kCategorySize);
  return true;
}

tresult PLUGIN_API Vst3Factory::getClassInfo(int32 index, PClassInfo* info) {
  if (!FillCommon(index, info)) return kInvalidArgument;
  CopyToChar8(mClass.mName, info->name, PClassInfo::kNameSize);
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::getClassInfo2(int32 index, PClassInfo2* info) {
  if (!FillCommon(index, info)) return kInvalidArgument;
  CopyToChar8(mClass.mName, info->name, PClassInfo::kNameSize);
  info->classFlags = mClass.mClassFlags;
  CopyToChar8(mClass.mSubCategories, info->subCategories, PClassInfo2::kSubCategoriesSize);
  CopyToChar8(mClass.mClassVendor, info->vendor, PClassInfo2::kVendorSize);
  CopyToChar8(mClass.mVersion, info->version, PClassInfo2::kVersionSize);
  CopyToChar8(mClass.mSdkVersion, info->sdkVersion, PClassInfo2::kVersionSize);
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
  if (!FillCommon(index, info)) return kInvalidArgument;
  CopyToUtf16(mClass.mName, info->name, PClassInfo::kNameSize);
  info->classFlags = mClass.mClassFlags;
  CopyToChar8(mClass.mSubCategories, info->subCategories, PClassInfoW::kSubCategoriesSize);
  CopyToUtf16(mClass.mClassVendor, info->vendor, PClassInfoW::kVendorSize);
  CopyToUtf16(mClass.mVersion, info->version, PClassInfoW::kVersionSize);
  CopyToUtf16(mClass.mSdkVersion, info->sdkVersion, PClassInfoW::kVersionSize);
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::setHostContext(FUnknown* /*context*/) { return kResultOk; }

tresult PLUGIN_API Vst3Factory::createInstance(FIDString cid, FIDString iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!iid || !cid) return kInvalidArgument;
  if (!IsOurClass(mClass, cid) || !mClass.mCreate) return kNoInterface;
  IPlugVST3* component = nullptr;
  try {
    std::lock_guard<std::mutex> lock(ConstructionMutex());
    component = new IPlugVST3(mClass.mCreate());
    // Built with the plug-in, before the host's first set-up, so that the
    // response computed there is already shown.
    if (mClass.mCreateEditor) component->SetEditor(mClass.mCreateEditor(component->Plug()));
  } catch (const std::bad_alloc&) {
    if (component) component->release();  // the editor failed: no half-built instance
    return kOutOfMemory;
  } catch (...) {
    if (component) component->release();
    return kInternalError;
  }
  // The caller keeps the reference the query takes; without one, the
  // release below destroys the object again.
  const tresult result = component->queryInterface(iid, obj);
  component->release();
  return result;
}

}  // namespace olvenna
