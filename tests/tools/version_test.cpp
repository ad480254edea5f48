// One version for everything: `olvenna --version` prints the version the
// plug-in reports to hosts (the VST3 class takes the same string; see
// tests/vst3/factory_test.cpp).

#include <gtest/gtest.h>

#include "olvenna_version.h"
#include "plugin/olvenna.h"
#include "tools/command_line.h"

using namespace olvenna;

TEST(Version, CommandLineAndPlugInAgree) {
  Olvenna plug;
  EXPECT_EQ(plug.GetVersionString(), kVersionString);
  const char* argv[] = {"olvenna", "--version"};
  testing::internal::CaptureStdout();
  const int rc = cli::RunCommandLine(2, argv);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("olvenna ") + kVersionString + "\n");
  EXPECT_EQ(rc, 0);
}
