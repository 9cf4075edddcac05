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
  // Runs the application's pending events and those of the X connection that
  // an active event loop would dispatch.
  static void ProcessEvents();
  // Also runs the toolkit's own main-loop work while no event loop is
  // active (the tests run none): without it windows shown, moved or sized
  // after start-up keep the native size they were realised with.
  static void ProcessToolkitEvents();
};

}  // namespace hmtest
