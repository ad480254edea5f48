/*
 * Plays the host's part for the plug-in's X11 interface, beside a live stereo instance in the same
 * process. What the interface writes is recorded and set on the instance's control ports, to be
 * heard at the next processed block; port values go the other way through port events. The
 * constructor activates the instance, OpenUi has to succeed before port events are sent, and Idle
 * drives audio and interface in turn on the calling thread. The destructor closes the interface
 * while the instance it may have access to still exists.
 */
#include "lv2_x11/lv2_ui_host.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/parameters/parameters.h>

namespace olvenna::test {

namespace {

// The module is opened once and never closed, so the descriptor and its functions stay valid for
// the whole program. A library or entry point that cannot be found gives null, which makes OpenUi
// return false.
const LV2UI_Descriptor* UiDescriptor() {
  static void* module = dlopen(OLVENNA_LV2_DIR "/Olvenna.lv2/Olvenna.so", RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(module, "lv2ui_descriptor"));
  return entry ? entry(0) : nullptr;
}

}  // namespace

UiHost::UiHost()
    : mPlugin(
          std::make_unique<HostedLv2>(kStereoUri, kRate, HostFeatures{.nominalBlock = kBlock, .maxBlock = kBlock})),
      mDescriptor(UiDescriptor()) {
  // Expectations, not assertions: gtest's ASSERT macros return from the function, which a
  // constructor does not allow.
  EXPECT_TRUE(mPlugin->Ok());
  EXPECT_NE(mDescriptor, nullptr);
  mPlugin->Activate();
}

UiHost::~UiHost() { CloseUi(); }

// An unknown symbol records a failure and gives 0, which is also a valid port index.
uint32_t UiHost::PortOf(const std::string& symbol) {
  LilvNode* s = lilv_new_string(LilvHost::Get().World(), symbol.c_str());
  const LilvPort* port = lilv_plugin_get_port_by_symbol(mPlugin->Plugin(), s);
  lilv_node_free(s);
  EXPECT_NE(port, nullptr) << symbol;
  return port ? lilv_port_get_index(mPlugin->Plugin(), port) : 0;
}

void UiHost::Process() { mPlugin->RunFrames(kBlock); }

// self is the UiHost passed as controller to instantiate. Protocol 0 means one plain float for a
// control port, so another protocol or size fails the test before the buffer is read.
void UiHost::Write(LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
  auto* host = static_cast<UiHost*>(self);
  ASSERT_EQ(protocol, 0u);
  ASSERT_EQ(size, sizeof(float));
  float v;
  std::memcpy(&v, buffer, sizeof v);
  host->writes.push_back({port, v});
  const LilvPort* p = lilv_plugin_get_port_by_index(host->mPlugin->Plugin(), port);
  ASSERT_NE(p, nullptr);
  host->mPlugin->Control(lilv_node_as_string(lilv_port_get_symbol(host->mPlugin->Plugin(), p))) = v;
}

bool UiHost::OpenUi(unsigned long parent, UiFeatures f) {
  if (!mDescriptor) return false;
  UridMap& urids = LilvHost::Get().Urids();
  // Static, so the structure outlives this call if the interface keeps the pointer. Its handle
  // names the host that opened last, as does that of touch below.
  static LV2UI_Resize resize{nullptr, nullptr};
  resize.handle = this;
  resize.ui_resize = [](LV2UI_Feature_Handle h, int w, int hgt) {
    static_cast<UiHost*>(h)->resizedW = w;
    static_cast<UiHost*>(h)->resizedH = hgt;
    return 0;
  };
  static LV2UI_Touch touch{nullptr, nullptr};
  touch.handle = this;
  touch.touch = [](LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
    static_cast<UiHost*>(h)->touches.emplace_back(port, grabbed);
  };
  std::vector<LV2_Options_Option> options;
  if (f.scale > 0.0f)
    options.push_back({LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_UI__scaleFactor), sizeof(float),
                       urids.Map(LV2_ATOM__Float), &f.scale});
  if (f.sampleRate > 0.0f)
    options.push_back({LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_PARAMETERS__sampleRate), sizeof(float),
                       urids.Map(LV2_ATOM__Float), &f.sampleRate});
  options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
  // The parent window's id travels as the pointer itself, and the options have to be complete
  // before their data pointer is taken here.
  std::vector<LV2_Feature> features = {
      {LV2_UI__parent, reinterpret_cast<void*>(parent)},
      {LV2_UI__resize, &resize},
      {LV2_UI__touch, &touch},
      {LV2_UI__idleInterface, nullptr},
      {LV2_URID__map, urids.MapFeatureData()},
      {LV2_OPTIONS__options, options.data()},
  };
  if (f.instanceAccess) features.push_back({LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(mPlugin->Instance())});
  std::vector<const LV2_Feature*> list;
  // The list points into features, so nothing may be added to features after this; instance access
  // goes in before it.
  for (const LV2_Feature& x : features) list.push_back(&x);
  list.push_back(nullptr);
  LV2UI_Widget widget = nullptr;
  mUi = mDescriptor->instantiate(mDescriptor, kStereoUri.c_str(), OLVENNA_LV2_DIR "/Olvenna.lv2/", &Write, this,
                                 &widget, list.data());
  if (!mUi) return false;
  mWidget = reinterpret_cast<unsigned long>(widget);
  mIdle = static_cast<const LV2UI_Idle_Interface*>(mDescriptor->extension_data(LV2_UI__idleInterface));
  EXPECT_NE(mIdle, nullptr);
  return true;
}

void UiHost::CloseUi() {
  // Makes a second call do nothing, such as the destructor's after a test has closed the interface
  // itself.
  if (!mUi) return;
  mDescriptor->cleanup(mUi);
  mUi = nullptr;
  mWidget = 0;
}

void UiHost::SendAllPortEvents() {
  const LilvPlugin* p = mPlugin->Plugin();
  for (uint32_t i = 0; i < lilv_plugin_get_num_ports(p); ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(p, i);
    // Only control inputs are sent; audio ports and control outputs such as the latency are passed
    // over.
    if (!lilv_port_is_a(p, port, LilvHost::Get().Node(LV2_CORE__ControlPort)) ||
        !lilv_port_is_a(p, port, LilvHost::Get().Node(LV2_CORE__InputPort)))
      continue;
    const float v = mPlugin->Control(lilv_node_as_string(lilv_port_get_symbol(p, port)));
    mDescriptor->port_event(mUi, i, sizeof v, 0, &v);
  }
}

// Runs one block and one idle call, then sleeps at least 15 ms, so Idle(60) makes at most four
// rounds. Without an open interface only the audio runs.
void UiHost::Idle(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    Process();
    if (mUi && mIdle) {
      // A value other than 0 would mean that the interface has been closed.
      EXPECT_EQ(mIdle->idle(mUi), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
}

}  // namespace olvenna::test
