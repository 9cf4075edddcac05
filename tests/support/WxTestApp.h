#pragma once
// Fixture for tests that need the toolkit's application object. The toolkit is
// started once per test program and never shut down before exit. The test
// command runs everything under Xvfb when no display is set.
#include <gtest/gtest.h>

namespace hmtest {

class WxAppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  // Runs pending toolkit events.
  static void ProcessEvents();
};

}  // namespace hmtest
