#include "common/ScreenSaver.h"

#include <gtest/gtest.h>

#include "platform/ScreenSaver.h"

TEST(ScreenSaver, DisableThenRestorePutsTheOldStateBack) {
  bool before = false;
  if (!platform::QueryScreenSaverActive(&before)) {
    // No display: both calls must simply do nothing.
    DisableScreenSaver();
    RestoreScreenSaver();
    GTEST_SKIP() << "no X display reachable";
  }
  // Start from an active screen saver so that the switch is seen.
  ASSERT_TRUE(platform::SetScreenSaverActive(true));
  DisableScreenSaver();
  bool active = true;
  ASSERT_TRUE(platform::QueryScreenSaverActive(&active));
  EXPECT_FALSE(active);
  TickHook();
  RestoreScreenSaver();
  ASSERT_TRUE(platform::QueryScreenSaverActive(&active));
  EXPECT_TRUE(active);
  platform::SetScreenSaverActive(before);
}
