/*
 * Builds one table entry per variant on first use and hands the host pointers into that table. The
 * host passes such a pointer back to Instantiate, which finds the entry and builds an Lv2Plugin
 * with that variant's channel count and state key. The object's address is the handle that the
 * later callbacks cast back, until Cleanup deletes it.
 */
#include "framework/lv2/lv2_descriptors.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <lv2/state/state.h>

#include "framework/lv2/lv2_class_description.h"
#include "framework/lv2/lv2_plugin.h"
#include "framework/lv2/lv2_uris.h"

namespace olvenna {

namespace {

// The descriptor's URI points at the characters of uri, so a filled entry must neither move nor
// have its uri changed.
struct Entry {
  std::string uri;
  const Lv2Variant* variant = nullptr;
  LV2_Descriptor descriptor{};
};

const Entry* EntryOf(const LV2_Descriptor* descriptor);

LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char* /*bundle*/,
                       const LV2_Feature* const* features) {
  const Entry* entry = EntryOf(descriptor);
  const Lv2ClassDescription& d = Lv2PluginClass();
  if (!entry || !d.mCreate) return nullptr;
  // The host calls through a C interface, which no exception may cross: a throwing constructor
  // becomes a null handle.
  try {
    return new Lv2Plugin(ConstructLv2Plug(d), entry->variant->mChannels, Lv2StateKeyUri(d, *entry->variant), rate,
                         features);
  } catch (...) {
    return nullptr;  // out of memory, or a rate the plug-in does not take
  }
}

void ConnectPort(LV2_Handle h, uint32_t port, void* data) { static_cast<Lv2Plugin*>(h)->ConnectPort(port, data); }
void Activate(LV2_Handle h) { static_cast<Lv2Plugin*>(h)->Activate(); }
void Run(LV2_Handle h, uint32_t nFrames) { static_cast<Lv2Plugin*>(h)->Run(nFrames); }
void Deactivate(LV2_Handle h) { static_cast<Lv2Plugin*>(h)->Deactivate(); }
void Cleanup(LV2_Handle h) { delete static_cast<Lv2Plugin*>(h); }

LV2_State_Status Save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t /*flags*/,
                      const LV2_Feature* const* /*features*/) {
  return static_cast<Lv2Plugin*>(h)->Save(store, handle);
}

LV2_State_Status Restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                         uint32_t /*flags*/, const LV2_Feature* const* /*features*/) {
  return static_cast<Lv2Plugin*>(h)->Restore(retrieve, handle);
}

const void* ExtensionData(const char* uri) {
  // Static, because the host keeps using the returned pointer after this call.
  static const LV2_State_Interface state{&Save, &Restore};
  if (uri && std::string_view(uri) == LV2_STATE__interface) return &state;
  return nullptr;
}

const std::vector<std::unique_ptr<Entry>>& Entries() {
  // The language runs this initialiser once, even when several threads ask first.
  static const std::vector<std::unique_ptr<Entry>> entries = [] {
    std::vector<std::unique_ptr<Entry>> list;
    const Lv2ClassDescription& d = Lv2PluginClass();
    for (const Lv2Variant& v : d.mVariants) {
      auto e = std::make_unique<Entry>();
      e->uri = Lv2PluginUri(d, v);
      e->variant = &v;
      e->descriptor = LV2_Descriptor{e->uri.c_str(), &Instantiate, &ConnectPort, &Activate,
                                     &Run,           &Deactivate,  &Cleanup,     &ExtensionData};
      // Held by pointer so that entries keep their addresses while the list grows; a short string
      // stores its text inside itself and would take it along.
      list.push_back(std::move(e));
    }
    return list;
  }();
  return entries;
}

// Matches by address, not by URI, so a copy of a descriptor finds nothing.
const Entry* EntryOf(const LV2_Descriptor* descriptor) {
  for (const auto& e : Entries())
    if (&e->descriptor == descriptor) return e.get();
  return nullptr;
}

}  // namespace

std::unique_ptr<IPlugBase> ConstructLv2Plug(const Lv2ClassDescription& d) {
  static std::mutex mutex;
  // Covers mCreate alone: the lock is released before the Lv2Plugin constructor runs.
  std::lock_guard<std::mutex> lock(mutex);
  return d.mCreate();
}

const LV2_Descriptor* Lv2Descriptor(std::uint32_t index) {
  const auto& entries = Entries();
  return index < entries.size() ? &entries[index]->descriptor : nullptr;
}

}  // namespace olvenna
