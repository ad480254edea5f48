// Many instances coming and going, some while an impulse response is being
// computed for them, and instances built from two threads at once. Run
// under AddressSanitizer too (make test-asan).

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/default_setup.h"
#include "plugin/param_table.h"
#include "support/sanitizer_build.h"
#include "vst3_host/hosted_plugin.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(Vst3Lifecycle, InstancesComeAndGoEvenWhileComputing) {
  constexpr int kInstances = 20;
  for (int i = 0; i < kInstances; ++i) {
    SCOPED_TRACE(i);
    HostedPlugin plugin;
    ASSERT_NE(plugin.Component(), nullptr);
    if (i % 4 == 3) continue;  // never set up
    ASSERT_EQ(plugin.Prepare(kDefaultSampleRate, kDefaultBlockSize),
              kResultOk);  // the constructor's: no recomputation
    std::vector<std::vector<double>> in(2, std::vector<double>(512, 0.1)), out = in;
    ParamChanges changes;
    changes.Add(kHighDecay, 0.05 + 0.01 * i);                      // shapes the response
    ASSERT_EQ(plugin.Process(in, out, 512, &changes), kResultOk);  // launches the computation
    if (i % 2 == 0) {
      // Torn down at once, with the launch still pending, or a moment later
      // with the computation running (it takes a good tenth of a second).
      if (i % 4 == 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      plugin.Destroy();
      continue;
    }
    for (int k = 0; k < 3; ++k) ASSERT_EQ(plugin.Process(in, out, 512), kResultOk);
  }
}

// A host scanning its plug-ins, or opening a large project: a hundred
// instances made and let go in a row, half of them set up and activated.
TEST(Vst3Lifecycle, AHundredInstancesInARow) {
  if (BuiltWithThreadSanitizer())
    GTEST_SKIP() << "a hundred instances made one after the other on one thread: minutes under ThreadSanitizer";
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    HostedPlugin plugin;
    ASSERT_NE(plugin.Component(), nullptr);
    ASSERT_EQ(plugin.Controller()->getParameterCount(), 48);
    if (i % 2 == 1) {
      ASSERT_EQ(plugin.Prepare(44100, 512), kResultOk);
    }
  }
}

TEST(Vst3Lifecycle, InstancesBuiltFromTwoThreads) {
  auto build = [] {
    for (int i = 0; i < 2; ++i) {
      HostedPlugin plugin;
      EXPECT_NE(plugin.Component(), nullptr);
      EXPECT_EQ(plugin.Controller()->getParameterCount(), 48);
    }
  };
  Module();  // loaded once, before the threads race for it
  std::thread a(build), b(build);
  a.join();
  b.join();
}

}  // namespace
}  // namespace olvenna::test
