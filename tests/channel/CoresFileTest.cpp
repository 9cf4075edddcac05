// The cores file: which configuration folder holds it, which entries are
// this program's, and what their settings override.
#include "channel/CoresFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel/ChannelCoresValues.h"
#include "channel/ChannelServices.h"
#include "channel/ChannelZones.h"
#include "channel/EditionSettings.h"
#include "common/QVPreferences.h"
#include "support/TempFolder.h"

namespace {

QVPreferences* g_coresStore = nullptr;
// The last volume set for each deck, indexed by deck number. The value -1 means that no volume was
// set.
int g_deckVolume[2] = {-1, -1};

class CoresFile : public ::testing::Test {
 protected:
  void SetUp() override {
    g_coresStore = &FStore;
    g_deckVolume[0] = g_deckVolume[1] = -1;
    TChannelServices services;
    services.preferences = [] { return g_coresStore; };
    services.setDeckVolume = [](int deck, int value) { g_deckVolume[deck] = value; };
    SetChannelServices(&services);
  }
  // The zone flag, the routing blocks, the edition settings and the cores values are not part of
  // the fixture object, so a test that loads a file would otherwise pass them on to the next one.
  void TearDown() override {
    SetChannelServices(nullptr);
    SetZoneAutoMix(0);
    ResetZoneRoutingBlocks();
    ResetEditionSettings();
    SetChannelCoresValues(TChannelCoresValues());
  }

  // A cores file with one core per (application, id, program settings).
  std::string Write(const std::string& cores) {
    // The name is the same each time, so a second Write in a test replaces the first file.
    const std::string path = FFolder / "cores.xml";
    hmtest::TempFolder::WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LhCores>" + cores +
                                            "</LhCores>\n");
    return path;
  }
  static std::string Core(const std::string& attributes, const std::string& cmdLine,
                          const std::string& settings) {
    // The arguments go into the XML as they are, without escaping, so callers must pass attributes
    // and elements that are already well formed.
    return "<LhCore " + attributes + "><Programs><Program CmdLine=\"" + cmdLine + "\"><Params/><Settings>" +
           settings + "</Settings></Program></Programs></LhCore>";
  }
  // Returns -99 for a key that is not stored. It cannot be -1, because -1 is a value the loader
  // really stores, for missing routes.
  static int Pref(const char* name) {
    int value = -99;
    return g_coresStore->GetInt(name, &value) ? value : -99;
  }

  hmtest::TempFolder FFolder;
  QVPreferences FStore{nullptr, nullptr};
};

TEST_F(CoresFile, TheNumericallyGreatestConfigurationFolderIsChosen) {
  // The root is a process-wide setting that TearDown does not reset, so the test itself sets it
  // again at its end.
  SetLHSystemsRoot(FFolder.Path());
  std::string path;
  GetLHCoresFilePath(3, path);
  EXPECT_EQ(path, "");  // no systems folder
  const std::string lh = FFolder / "3/config/lh";
  // Only the leading number counts: 0011x reads as 11 and beats 10, although in text order 9 would
  // come after both. The name old has no number and does not win.
  for (const char* name : {"2", "9", "10", "old", "0011x"}) hmtest::TempFolder::WriteFile(lh + "/" + name + "/f", "");
  // 99 would be the greatest number, but it is a plain file and is passed over.
  hmtest::TempFolder::WriteFile(lh + "/99", "a file, not a folder");
  GetLHCoresFilePath(3, path);
  EXPECT_EQ(path, lh + "/0011x/cores.xml");
  hmtest::TempFolder::WriteFile(lh + "/12/f", "");
  GetLHCoresFilePath(3, path);
  EXPECT_EQ(path, lh + "/12/cores.xml");
  SetLHSystemsRoot("/opt/lumenharbor/systems");
}

TEST_F(CoresFile, MatchingCoresAndProgramsAreReadAndTheLastConfigWins) {
  // With core id -1 the core is matched by its application name, otherwise by its ID. The program
  // is matched without its folder and without .exe, for Windows and Linux paths alike. Volumes are
  // percentages of 127, so 50 becomes 64. In the first case both cores match and the second one's
  // 100 replaces it with 127.
  const struct {
    const char* what;
    std::string cores;
    int coreId;
    int expectedVolume;  // -1: no matching Config
  } cases[] = {
      {"by name, two cores", Core("ID=\"1\" APPLICATION=\"tarnik\"", "C:\\lh\\halvorsmere.exe", "<Config Audio=\"1\" InitialVolume=\"50\"/>") +
           Core("ID=\"2\" APPLICATION=\"tarnik\"", "halvorsmere.exe", "<Config Audio=\"1\" InitialVolume=\"100\"/>"),
       -1, 127},
      {"name is case-sensitive", Core("ID=\"1\" APPLICATION=\"Tarnik\"", "halvorsmere.exe", "<Config InitialVolume=\"50\"/>"), -1, -1},
      {"by id", Core("ID=\"1\"", "halvorsmere.exe", "<Config InitialVolume=\"50\"/>") +
                    Core("ID=\"2\"", "halvorsmere.exe", "<Config InitialVolume=\"20\"/>"),
       1, 64},
      {"other program", Core("ID=\"1\"", "C:\\x\\other.exe", "<Config InitialVolume=\"50\"/>"), 1, -1},
      {"Linux program name", Core("ID=\"1\"", "/usr/bin/halvorsmere", "<Config InitialVolume=\"0\"/>"), 1, 0},
  };
  for (const auto& c : cases) {
    // Reset in each round, or the volume of an earlier case would hide that the current one set
    // none.
    g_deckVolume[0] = g_deckVolume[1] = -1;
    // The return value tells that the file could be read, not that something matched: it is 1 in
    // the cases without a matching Config as well.
    EXPECT_EQ(loadLHCoresXmlSettings(Write(c.cores).c_str(), c.coreId), 1) << c.what;
    EXPECT_EQ(g_deckVolume[0], c.expectedVolume) << c.what;
    EXPECT_EQ(g_deckVolume[1], c.expectedVolume) << c.what;
  }
}

TEST_F(CoresFile, ConfigOverridesTheSettingsAndMissingAttributesTakeTheCommonDefaults) {
  // Flags may be spelled in several ways: yes, TRUE, y and ok are read as 1, no and 0 as 0.
  // VideoY, the skin and others are left out on purpose to show their defaults.
  const std::string cores = Core(
      "ID=\"4\"", "halvorsmere.exe",
      "<Config Audio=\"yes\" Video=\"no\" BeatMatch=\"TRUE\" VolumeLeveling=\"0\" VolumeLevelingGain=\"-3\" "
      "TimecodeEngine=\"2\" VideoX=\"10\"/>"
      "<gfxscheduler ip=\"10.0.0.2\" port=\"8080\" gfxchannel=\"3\"/>"
      "<KaraokeButton enabled=\"y\" window=\"Sing\" exename=\"sing.exe\"/>"
      "<AudioRoutingManual RoutingInMicrophone=\"4\" DisableCrossfaderAndVolumes=\"ok\"/>"
      "<AudioRoutingAuto RoutingInDeckA=\"2\"/>");
  // Set before the load, so that the load finds the zone flag on and applies the manual routing
  // block.
  SetZoneAutoMix(1);
  ASSERT_EQ(loadLHCoresXmlSettings(Write(cores).c_str(), 4), 1);
  const TLHConfig& c = GetLHConfig();
  EXPECT_EQ(c.audio, 1);
  EXPECT_EQ(c.video, 0);
  EXPECT_EQ(c.videoY, -1);
  EXPECT_EQ(c.skin, "");
  EXPECT_EQ(c.openGL, 0);
  EXPECT_EQ(IsVideoOutputDisabledByEdition(), 1);
  EXPECT_EQ(EditionGainOffsetDb(), -3.0);
  // Some settings are stored under a name that differs from the attribute: TimecodeEngine becomes
  // TimecodeType, and VolumeLeveling becomes UseAutoGain.
  EXPECT_EQ(Pref("TimecodeType"), 2);
  EXPECT_EQ(Pref("BeatMatchingWhenAutoMix"), 1);
  EXPECT_EQ(Pref("UseAutoGain"), 0);
  EXPECT_EQ(Pref("VideoEnabled"), 0);
  EXPECT_EQ(Pref("VideoX"), 10);
  // Neither this key nor SearchAllLists has an attribute in the file, and their defaults differ: 1
  // here and 0 there.
  EXPECT_EQ(Pref("VideoFullScreen"), 1);
  EXPECT_EQ(Pref("SearchAllLists"), 0);
  // Zone automix on: AutoMixOn ends at 0 though Audio is set; the manual
  // block is in force, its missing routes -1.
  EXPECT_EQ(Pref("AutoMixOn"), 0);
  EXPECT_EQ(Pref("RoutingInMicrophone"), 4);
  EXPECT_EQ(Pref("RoutingInDeckA"), -1);
  EXPECT_EQ(Pref("DisableCrossfaderAndVolumes"), 1);
  // The automatic block is filled from the file too, although it is not in force. Its 2 therefore
  // appears here and not in the RoutingInDeckA preference, which stays -1.
  EXPECT_EQ(GetZoneRoutingBlock(0).FValues[0], 2);
  std::string host, path;
  int port = 0;
  GetGfxSchedulerSettings(&host, &path, &port);
  EXPECT_EQ(host, "10.0.0.2");
  EXPECT_EQ(port, 8080);
  // The channel number from the file becomes a query parameter at the end of a fixed path.
  EXPECT_EQ(path, "/marketingSchedule.xml?gfxchannel=3");
  EXPECT_EQ(GetEditionSettings().karaokeEnabled, 1);
  EXPECT_EQ(GetEditionSettings().karaokeWindow, "Sing");
  char text[kPrefTextSize];
  // ASSERT is needed because the buffer has no contents to compare unless the call succeeds. The
  // file names no second audio device, so the text is a default.
  ASSERT_TRUE(g_coresStore->GetString("AudioDevice2", text));
  EXPECT_STREQ(text, "NO AUDIO");
}

TEST_F(CoresFile, CommandServerAndSchedulerValuesAreHandedOver) {
  const std::string cores = Core(
      "APPLICATION=\"halvorsmere\"", "halvorsmere",
      "<CommandServer port=\"11600\" token=\"s3cret\"><MediaFolder path=\"/srv/a\"/>"
      "<MediaFolder path=\"\"/><MediaFolder path=\"/srv/b\"/></CommandServer>"
      "<SchedulerService ip=\"\" port=\"70000\" mailslotport=\"3100\"/>");
  ASSERT_EQ(loadLHCoresXmlSettings(Write(cores).c_str(), -1), 1);
  TChannelCoresValues v = GetChannelCoresValues();
  EXPECT_EQ(v.commandServerPort, 11600);
  EXPECT_EQ(v.sharedToken, "s3cret");
  // Three folders are listed but only two arrive: the one with an empty path is skipped.
  EXPECT_EQ(v.mediaRoots, (std::vector<std::string>{"/srv/a", "/srv/b"}));
  // An empty host and a port out of range keep their defaults.
  EXPECT_EQ(v.schedulerHost, "localhost");
  // 70000 is above 65535, the highest port there is. The attributes are judged one by one, so the
  // mailslot port of the same element is still taken.
  EXPECT_EQ(v.schedulerBasePort, 1000);
  EXPECT_EQ(v.mailslotPort, 3100);
  // A file that fails keeps them; one without the elements resets them.
  EXPECT_EQ(loadLHCoresXmlSettings((FFolder / "missing.xml").c_str(), -1), 0);
  EXPECT_EQ(GetChannelCoresValues().commandServerPort, 11600);
  ASSERT_EQ(loadLHCoresXmlSettings(Write(Core("APPLICATION=\"halvorsmere\"", "halvorsmere",
                                              "<CommandServer port=\"0\"/>"))
                                        .c_str(),
                                    -1),
            1);
  v = GetChannelCoresValues();
  // Port 0 is taken as a valid value here. The token and the folders left out of the element
  // become empty, and the mailslot port returns to 3002 because the scheduler element is absent.
  EXPECT_EQ(v.commandServerPort, 0);
  EXPECT_EQ(v.sharedToken, "");
  EXPECT_TRUE(v.mediaRoots.empty());
  EXPECT_EQ(v.mailslotPort, 3002);
}

TEST_F(CoresFile, BadFilesFailAndKeepTheSettings) {
  // An empty file, a root that is never closed, a root with another name, and a document that
  // declares an external entity.
  const char* const bad[] = {
      "", "<LhCores>", "<Other/>",
      // An entity is not expanded and nothing is fetched.
      "<?xml version=\"1.0\"?><!DOCTYPE LhCores [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
      "<LhCores><LhCore APPLICATION=\"&e;\"/></LhCores>",
  };
  for (const char* text : bad) {
    const std::string path = FFolder / "bad.xml";
    hmtest::TempFolder::WriteFile(path, text);
    EXPECT_EQ(loadLHCoresXmlSettings(path.c_str(), -1), 0) << text;
  }
  EXPECT_EQ(loadLHCoresXmlSettings("", -1), 0);
  EXPECT_EQ(loadLHCoresXmlSettings(nullptr, -1), 0);
  // The store still has no AutoMixOn key, so none of the failed loads got as far as writing that
  // setting.
  EXPECT_EQ(Pref("AutoMixOn"), -99);
  // No core matched: the defaults are applied all the same.
  ASSERT_EQ(loadLHCoresXmlSettings(Write("").c_str(), -1), 1);
  EXPECT_EQ(Pref("AutoMixOn"), 1);
  EXPECT_EQ(Pref("UseAutoGain"), 1);
  EXPECT_EQ(IsVideoOutputDisabledByEdition(), 0);
}

}  // namespace
