// What a host learns from the module before it creates anything: exported
// entry points, factory and class information, and the instance's
// interfaces and reference counting.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "vst3_host/hosted_plugin.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(Vst3Module, ExportsTheEntryPoints) {
  using BoolProc = bool (*)();
  for (const char* name : {"InitDll", "ExitDll"}) {  // on every platform; the exact sets: exports tests
    auto proc = reinterpret_cast<BoolProc>(Module().Symbol(name));
    ASSERT_NE(proc, nullptr) << name;
  }
  EXPECT_TRUE(reinterpret_cast<BoolProc>(Module().Symbol("InitDll"))());
  EXPECT_TRUE(reinterpret_cast<BoolProc>(Module().Symbol("ExitDll"))());
  // The factory is made once: every call hands out the same object.
  auto getFactory = reinterpret_cast<GetFactoryProc>(Module().Symbol("GetPluginFactory"));
  IPluginFactory* again = getFactory();
  EXPECT_EQ(again, Module().Factory());
  again->release();
}

TEST(Vst3Module, FactoryAndClassInformation) {
  IPluginFactory* factory = Module().Factory();
  ASSERT_NE(factory, nullptr);
  PFactoryInfo info;
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_EQ(info.flags, 16);
  EXPECT_STRNE(info.vendor, "");
  EXPECT_STRNE(info.url, "");
  EXPECT_STRNE(info.email, "");
  ASSERT_EQ(factory->countClasses(), 1);

  PClassInfo c1;
  ASSERT_EQ(factory->getClassInfo(0, &c1), kResultOk);
  const unsigned char expectedId[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                        0x00, 0x00, 0x54, 0x77, 0x7A, 0x4F, 0x6C, 0x76};
  EXPECT_EQ(std::memcmp(c1.cid, expectedId, 16), 0);
  EXPECT_EQ(c1.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(c1.category, "Audio Module Class");
  EXPECT_STREQ(c1.name, "Olvenna");
  EXPECT_NE(factory->getClassInfo(1, &c1), kResultOk);

  void* obj = nullptr;
  ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid, &obj), kResultOk);
  auto* f3 = static_cast<IPluginFactory3*>(obj);
  PClassInfo2 c2;
  ASSERT_EQ(f3->getClassInfo2(0, &c2), kResultOk);
  EXPECT_EQ(std::memcmp(c2.cid, expectedId, 16), 0);
  EXPECT_EQ(c2.classFlags, 2u);
  EXPECT_STREQ(c2.subCategories, "Fx|Reverb");
  EXPECT_STREQ(c2.vendor, "");
  EXPECT_STREQ(c2.version, "1.0.0");
  EXPECT_STREQ(c2.sdkVersion, "VST 3.6.6");
  EXPECT_STREQ(c2.name, "Olvenna");

  PClassInfoW cw;
  ASSERT_EQ(f3->getClassInfoUnicode(0, &cw), kResultOk);
  EXPECT_EQ(std::memcmp(cw.cid, expectedId, 16), 0);
  EXPECT_EQ(Narrow(cw.name), "Olvenna");
  EXPECT_EQ(Narrow(cw.version), "1.0.0");
  EXPECT_EQ(Narrow(cw.sdkVersion), "VST 3.6.6");
  EXPECT_EQ(Narrow(cw.vendor), "");
  EXPECT_STREQ(cw.category, "Audio Module Class");
  EXPECT_EQ(cw.classFlags, 2u);
  f3->release();
}

TEST(Vst3Module, CreateInstanceRefusesWhatItDoesNotMake) {
  IPluginFactory* factory = Module().Factory();
  ASSERT_NE(factory, nullptr);
  void* obj = reinterpret_cast<void*>(1);
  TUID otherClass = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_NE(factory->createInstance(otherClass, IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  // Our class, but an interface it does not have: built, refused, destroyed.
  obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->createInstance(PluginClassId(), IPluginFactory::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  // Hosts may ask for the processor directly.
  ASSERT_EQ(factory->createInstance(PluginClassId(), IAudioProcessor::iid, &obj), kResultOk);
  EXPECT_EQ(static_cast<IAudioProcessor*>(obj)->release(), 0u);
}

TEST(Vst3Module, OneObjectBehindEveryInterface) {
  HostedPlugin plugin;
  ASSERT_NE(plugin.Component(), nullptr);
  // Every interface answers every other one, and FUnknown is always the
  // same pointer: the object's identity.
  FUnknown* ifaces[] = {plugin.Component(), plugin.Processor(), plugin.Controller(), plugin.Units()};
  const FUID* iids[] = {&FUnknown::iid,        &IPluginBase::iid,     &IComponent::iid,
                        &IAudioProcessor::iid, &IEditController::iid, &IUnitInfo::iid};
  void* identity = nullptr;
  ASSERT_EQ(plugin.Component()->queryInterface(FUnknown::iid, &identity), kResultOk);
  for (FUnknown* from : ifaces) {
    for (const FUID* iid : iids) {
      void* obj = nullptr;
      ASSERT_EQ(from->queryInterface(*iid, &obj), kResultOk);
      ASSERT_NE(obj, nullptr);
      if (iid == &FUnknown::iid) {
        EXPECT_EQ(obj, identity);
      }
      static_cast<FUnknown*>(obj)->release();
    }
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(from->queryInterface(IPluginFactory::iid, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
  }
  static_cast<FUnknown*>(identity)->release();
  // The harness holds four references; each query above was released.
  EXPECT_EQ(plugin.Component()->addRef(), 5u);
  EXPECT_EQ(plugin.Component()->release(), 4u);
  // The single component has no separate controller class.
  TUID controllerId;
  EXPECT_NE(plugin.Component()->getControllerClassId(controllerId), kResultOk);
  // The editor is the one view; any other name has none.
  IPlugView* view = plugin.Controller()->createView(ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->release(), 0u);
  EXPECT_EQ(plugin.Controller()->createView("wizard"), nullptr);
  EXPECT_EQ(plugin.Controller()->createView(nullptr), nullptr);
}

TEST(Vst3Module, TerminateReleasesTheHostsObjects) {
  HostedPlugin plugin;
  ASSERT_NE(plugin.Component(), nullptr);
  EXPECT_GT(plugin.Handler().RefCount(), 1u);  // the plug-in holds it
  plugin.Component()->terminate();
  EXPECT_EQ(plugin.Handler().RefCount(), 1u);
  // A second initialise/terminate pair, as from a host that initialises the
  // controller side separately, is fine too.
  ASSERT_EQ(plugin.Controller()->initialize(nullptr), kResultOk);
}

}  // namespace
}  // namespace olvenna::test
