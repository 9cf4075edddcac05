// A HID controller in the started program: the script the user dropped into
// the Controllers folder defines its pages at start, a report from the
// device moves deck B's volume fader through the script's `call`, and the
// light the script sets in answer goes out on the next controller tick.
#include <gtest/gtest.h>

#include <chrono>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "controllers/ControllerTestSupport.h"
#include "skin/controls/CQVSlider.h"
#include "skin/loading/QVMainWindow.h"

namespace {

using namespace std::chrono_literals;

class HidProgramTest : public hmtest::StartedProgramFixture {
 protected:
  // Installed before the program starts; it outlives the program's close,
  // which closes the controllers.
  hmtest::FakeHidBackend FHid;
};

TEST_F(HidProgramTest, AReportFromTheDeviceMovesADeckFader) {
  hmtest::TempFolder::WriteFile(
      FHome / "Documents/Vorlentix7/Controllers/pad.js",
      "function getLanguageVersion() { return 1; }\n"
      "function getControllerType() { return 'hid'; }\n"
      "function getSupportedHidDeviceVID() { return 0x0ABC; }\n"
      "function getSupportedHidDevicePID() { return 0x0DEF; }\n"
      "function controllerInit(id) {\n"
      "  defineHidPage(id, 'knobs', 1);\n"
      "  defineHidPageDetect(id, 'knobs', 'ubyte', 0, 1, 1);\n"
      "  defineHidPageAction(id, 'knobs', 'volume', 1, 'ubyte', 1);\n"
      "  defineHidPage(id, 'leds', 0);\n"
      "  defineHidPageDetect(id, 'leds', 'byte', -1, 1, 2);\n"
      "  defineHidPageAction(id, 'leds', 'volume', 1, 'ubyte', 0);\n"
      "}\n"
      "function actionReceived(id, name, deck, v) {\n"
      "  call('setDeckVolume', deck, Math.round(v * 127));\n"
      "  callHidPageAction(id, name, deck, v * 255);\n"
      "}\n"
      "function timerTick(id) {}\n"
      "function notificationReceived(id, name, deck, i, v, t) {}\n");
  FHid.Add("/dev/hidraw0", 0x0ABC, 0x0DEF, "Test Knobs");
  ASSERT_NE(StartApplication(), nullptr);
  ASSERT_EQ(FHid.FOpenedPaths.size(), 1u);
  hmtest::FakeHidDevice* device = FHid.FOpened["/dev/hidraw0"];
  auto* fader = FindSkinControlAs<CQVSlider>("deck_volume", 1);
  ASSERT_NE(fader, nullptr);
  ASSERT_EQ(fader->GetValue(), 127);
  const float before = g_mixer->GetChannelVolumeDb(1);

  device->FReports.push_back({1, 0});
  ASSERT_TRUE(RunUntil([&] { return fader->GetValue() == 0; }, 10s)) << "the fader moves";
  EXPECT_LT(g_mixer->GetChannelVolumeDb(1), before) << "deck B's channel follows";
  EXPECT_EQ(FindSkinControlAs<CQVSlider>("deck_volume", 0)->GetValue(), 127) << "deck A's stays";
  const auto& written = FHid.FWritten["/dev/hidraw0"];
  ASSERT_TRUE(RunUntil([&] { return !written.empty(); }, 10s)) << "the light goes out on a tick";
  EXPECT_EQ(written.front(), (std::vector<uint8_t>{2, 0}));

  device->FReports.push_back({1, 255});
  ASSERT_TRUE(RunUntil([&] { return fader->GetValue() == 127; }, 10s));
  ASSERT_TRUE(RunUntil([&] { return written.size() == 2; }, 10s));
  EXPECT_EQ(written.back(), (std::vector<uint8_t>{2, 255}));
}

}  // namespace
