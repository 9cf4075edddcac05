#pragma once
// Fixture for tests that start the whole program as its entry does: HOME in
// a temporary folder (so the data folder is fresh), the build folder as the
// install folder (it holds the shipped skins and languages), and the
// subsystems' hooks installed. Tear-down closes the program if it still runs.
#include <chrono>
#include <functional>
#include <string>

#include "support/TempFolder.h"
#include "support/WxTestApp.h"

class QVCustomControl;

namespace hmtest {

class StartedProgramFixture : public WxAppTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the program's events until done() holds; false when time ran out.
  static bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit);
  // The same with the toolkit's own work as well (layout and native window
  // sizes of windows placed after start-up).
  static bool RunToolkitUntil(const std::function<bool()>& done, std::chrono::seconds limit);
  // Presses and releases a skin control as a controller's note or a shortcut
  // does (note on, then note off), so the control's own callbacks run.
  static void PressAndRelease(QVCustomControl* control);

  TempFolder FHome;
  TempFolder FMusic;  // for the songs a test makes
  std::string FOldHome;
};

}  // namespace hmtest
