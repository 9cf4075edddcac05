// The venue edition in the started program: its cores file, read before the
// application starts, switches the zone automix on and video off and sets
// the gain offset; while the zone automix runs a list's new first row loads
// nothing, and once it is off the row goes to the idle deck.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/handlers/LibraryHandlers.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "channel/ChannelZones.h"
#include "channel/CoresFile.h"
#include "channel/EditionSettings.h"
#include "common/QVPreferences.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/TQVListElement.h"
#include "support/WavFile.h"

namespace {

using namespace std::chrono_literals;

class ChannelZoneProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void TearDown() override {
    hmtest::StartedProgramFixture::TearDown();
    SetZoneAutoMix(0);
    LHDeInitChannels();
    ResetZoneRoutingBlocks();
    ResetEditionSettings();
    SetLHSystemsRoot("/opt/lumenharbor/systems");
  }
};

int Pref(const char* name) {
  int value = -99;
  return g_preferences->GetInt(name, &value) ? value : -99;
}

TEST_F(ChannelZoneProgramTest, CoresFileSwitchesTheZoneOnAndAListsFirstRowWaitsForIt) {
  // The installation's cores file, in its newest configuration folder.
  SetLHSystemsRoot(FHome / "systems");
  hmtest::TempFolder::WriteFile(FHome / "systems/1/config/lh/9/cores.xml", "<LhCores/>");
  hmtest::TempFolder::WriteFile(
      FHome / "systems/1/config/lh/10/cores.xml",
      "<?xml version=\"1.0\"?><LhCores><LhCore ID=\"1\" APPLICATION=\"halvorsmere\"><Programs>"
      "<Program CmdLine=\"C:\\lh\\halvorsmere.exe\"><Settings>"
      "<Config Audio=\"yes\" Video=\"no\" VolumeLevelingGain=\"-4\"/>"
      "<AudioRoutingManual RoutingInMicrophone=\"2\"/>"
      "</Settings></Program></Programs></LhCore></LhCores>");
  std::string cores;
  GetLHCoresFilePath(1, cores);
  ASSERT_EQ(cores, FHome / "systems/1/config/lh/10/cores.xml");
  ASSERT_EQ(loadLHCoresXmlSettings(cores.c_str(), -1), 1);
  SetZoneAutoMix(1);

  const std::string song = FMusic / "tone.wav";
  ASSERT_TRUE(hmtest::WriteWav16(song, std::vector<int16_t>(2 * 8 * 44100, 1000), 2, 44100));
  ASSERT_NE(StartApplication(), nullptr);
  const TAppSubsystemHooks& hooks = GetAppSubsystemHooks();
  ASSERT_NE(hooks.isZoneAutoMixOn, nullptr);
  EXPECT_EQ(hooks.isZoneAutoMixOn(), 1);
  EXPECT_EQ(hooks.isVideoOutputDisabled(), 1);
  EXPECT_EQ(hooks.editionGainOffsetDb(), -4.0);
  EXPECT_EQ(g_videoWindow, nullptr);

  // With the settings in place the zone's block reaches them.
  ApplyZoneRouting();
  EXPECT_EQ(Pref("RoutingInMicrophone"), 2);

  CQVBrowser* browser = GetBrowser();
  ASSERT_NE(browser, nullptr);
  CQVAbstractList* list = browser->GetShownList();
  ASSERT_NE(list, nullptr);
  TQVListElement row;
  row.SetText(kColumnFileName, wxString::FromUTF8(song));
  list->InsertElement(row, 0, wxString());

  // The crossfader stands left of the middle: the pair's idle deck is B.
  FList_FirstItemChanged(list, 0);
  RunUntil([] { return false; }, 1s);
  EXPECT_EQ(g_decks[1]->GetFilePath(), "");

  SetZoneAutoMix(0);
  EXPECT_EQ(Pref("AutoMixOn"), 1);
  FList_FirstItemChanged(list, 0);
  EXPECT_TRUE(RunUntil([] { return g_decks[1]->GetFilePath().EndsWith("tone.wav"); }, 30s));

  // The zone's automix list empties while the main window is up.
  AddZoneList("automix", 0, 0, kZoneAutomixSlot);
  GetZoneList(kZoneAutomixSlot, 0)->InsertElement(row, -1, wxString());
  ClearZoneList();
  EXPECT_EQ(GetZoneList(kZoneAutomixSlot, 0)->GetCount(), 0);
}

}  // namespace
