// The UI's descriptor: one UI for every plug-in of the bundle.

#include <memory>
#include <string>

#include "framework/lv2/lv2_class_description.h"
#include "framework/lv2/lv2_descriptors.h"
#include "framework/lv2/lv2_ui.h"
#include "framework/lv2/lv2_uris.h"

namespace olvenna {

namespace {

LV2UI_Handle Instantiate(const LV2UI_Descriptor* /*descriptor*/, const char* pluginUri, const char* /*bundle*/,
                         LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) {
  const Lv2ClassDescription& d = Lv2PluginClass();
  // The variant sets the channel count and with it the port indices the UI writes to, so a URI
  // that is not one of the bundle's is refused.
  const Lv2Variant* variant = pluginUri ? FindLv2Variant(d, pluginUri) : nullptr;
  if (!variant || !widget) return nullptr;
  // The host calls through a C interface, so no exception may leave this function.
  try {
    std::unique_ptr<Lv2Ui> ui = Lv2Ui::Create(d, *variant, write, controller, features);
    if (!ui) return nullptr;
    *widget = ui->Widget();
    // Ownership passes to the host here and ends in Cleanup.
    return ui.release();
  } catch (...) {
    return nullptr;
  }
}

void Cleanup(LV2UI_Handle ui) { delete static_cast<Lv2Ui*>(ui); }

void PortEvent(LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  static_cast<Lv2Ui*>(ui)->PortEvent(port, size, format, buffer);
}

int Idle(LV2UI_Handle ui) { return static_cast<Lv2Ui*>(ui)->Idle(); }

const void* ExtensionData(const char* uri) {
  // Static, because the host keeps using the pointer after the call.
  static const LV2UI_Idle_Interface idle{&Idle};
  if (uri && std::string_view(uri) == LV2_UI__idleInterface) return &idle;
  return nullptr;
}

}  // namespace

// Hosts count the index up until they get null, so only 0 answers. The descriptor points into the
// string's buffer, so both are static and the string is built first.
const LV2UI_Descriptor* Lv2UiDescriptor(std::uint32_t index) {
  static const std::string uri = Lv2UiUri(Lv2PluginClass());
  static const LV2UI_Descriptor descriptor{uri.c_str(), &Instantiate, &Cleanup, &PortEvent, &ExtensionData};
  if (index != 0 || !Lv2PluginClass().mCreateEditor) return nullptr;
  return &descriptor;
}

}  // namespace olvenna
