// The command server in the started program: the edition's start-up reads
// its cores file, which gives the server its loopback port, shared token and
// media folder; a local client's requests move the crossfader to deck A's
// side, play a file there and change the zone's routing, each carried out on
// the GUI thread once command event 128 arrives.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "channel/ChannelCoresValues.h"
#include "channel/ChannelZones.h"
#include "channel/CoresFile.h"
#include "channel/EditionSettings.h"
#include "channel/SchedulerRequests.h"
#include "common/QVPreferences.h"
#include "library/CQVAbstractList.h"
#include "library/TQVListElement.h"
#include "skin/controls/CQVSlider.h"
#include "support/FfmpegTool.h"
#include "support/LoopbackPeer.h"

namespace {

using namespace std::chrono_literals;

class CommandServerProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void TearDown() override {
    hmtest::StartedProgramFixture::TearDown();
    LHDeInitChannels();
    SetChannelCoresValues(TChannelCoresValues());
    ResetZoneRoutingBlocks();
    ResetEditionSettings();
    SetLHSystemsRoot("/opt/lumenharbor/systems");
  }
  // The installation's cores file with the command server on a free port
  // (token "t0k", the music folder as media folder) and extra settings;
  // then the edition's start-up and the program.
  QVMainWindow* StartEdition(const std::string& settings) {
    FPort = hmtest::FreeLoopbackPort();
    SetLHSystemsRoot(FHome / "systems");
    hmtest::TempFolder::WriteFile(
        FHome / "systems/1/config/lh/3/cores.xml",
        "<?xml version=\"1.0\"?><LhCores><LhCore ID=\"1\" APPLICATION=\"halvorsmere\"><Programs>"
        "<Program CmdLine=\"C:\\lh\\halvorsmere.exe\"><Settings>"
        "<Config Audio=\"yes\" Video=\"no\" Skin=\"vorlentix_vj7.xml\"/>"
        "<CommandServer port=\"" + std::to_string(FPort) + "\" token=\"t0k\">"
        "<MediaFolder path=\"" + FMusic.Path() + "\"/></CommandServer>" + settings +
        "</Settings></Program></Programs></LhCore></LhCores>");
    LHStartup(1, -1);
    return StartApplication();
  }
  // Asks until the server's worker listens (it starts within its period).
  std::string AskOnceListening(const std::string& path) {
    std::string answer;
    RunUntil([&] {
      answer = Ask(path);
      return !answer.empty();
    }, 20s);
    return answer;
  }
  std::string Ask(const std::string& path) {
    return hmtest::RoundTrip(FPort, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
  }
  int FPort = -1;
};

int Pref(const char* name) {
  int value = -99;
  return g_preferences->GetInt(name, &value) ? value : -99;
}

TEST_F(CommandServerProgramTest, CoresFileStartsTheServerWhoseRequestsPlayAndRoute) {
  const std::string song = FMusic / "remote tone.wav";
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20",
                                 "-ac", "2", "-c:a", "pcm_s16le", song}));
  ASSERT_NE(StartEdition("<SchedulerService mailslotport=\"" + std::to_string(hmtest::FreeLoopbackPort()) +
                         "\"/>"),
            nullptr);
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);
  auto* crossfader = FindSkinControlAs<CQVSlider>("crossfader", -1);
  ASSERT_NE(crossfader, nullptr);
  crossfader->SetValue(127, 1);

  std::string answer =
      AskOnceListening("/mailslot?token=t0k&FunctionName=MixerControl&Cmd=Crossfader&Channel=Channel1&Value=0");
  EXPECT_NE(answer.find("OK (mixer control)"), std::string::npos) << answer;
  ASSERT_TRUE(RunUntil([&] { return crossfader->GetValue() == 0; }, 10s));
  // Without the cores file's token nothing is done.
  answer = Ask("/mailslot?FunctionName=MixerControl&Cmd=Crossfader&Channel=Channel1&Value=127");
  EXPECT_EQ(answer.rfind("HTTP/1.0 403", 0), 0u) << answer;

  answer = Ask("/playnow?token=t0k&file=" + FMusic.Path() + "/remote%20tone.wav");
  EXPECT_NE(answer.find("OK (playing file '"), std::string::npos) << answer;
  CSoundSource* deck = g_decks[0];
  EXPECT_TRUE(RunUntil([&] { return deck->IsPlaying() != 0; }, 30s)) << "deck A plays";
  EXPECT_EQ(deck->GetFilePath().utf8_string(), song);
  EXPECT_EQ(g_decks[1]->IsPlaying(), 0);
  EXPECT_EQ(crossfader->GetValue(), 0);

  // A file outside the media folders is refused and nothing changes.
  answer = Ask("/playnow?token=t0k&file=/etc/passwd");
  EXPECT_NE(answer.find("error"), std::string::npos);

  // The routing command becomes the zone's routing settings.
  answer = Ask("/mailslot?token=t0k&FunctionName=AudioControl&Cmd=Routing&Channel=Channel1&InDeckA=3&"
               "InDeckB=4&InMicrophone=2&OutDeckA=1&OutDeckB=1&OutHeadphones=2&OutSamplerMic=1&"
               "OutZone2=0&OutZone3=0&OutZone4=0&OutZone5=0&DisableCrossfaderAndVolumes=yes");
  EXPECT_NE(answer.find("OK (audio control)"), std::string::npos) << answer;
  EXPECT_TRUE(RunUntil([] { return Pref("RoutingInDeckA") == 3; }, 10s));
  EXPECT_EQ(Pref("RoutingInDeckB"), 4);
  EXPECT_EQ(Pref("RoutingInMicrophone"), 2);
  EXPECT_EQ(Pref("RoutingOutZone2"), 0);
  EXPECT_EQ(Pref("DisableCrossfaderAndVolumes"), 1);
}

TEST_F(CommandServerProgramTest, SchedulerTrackListFillsTheZonesAutomixList) {
  const std::string song = FMusic / "scheduled.wav";
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=2", "-ac",
                                 "2", "-c:a", "pcm_s16le", song}));
  // The stand-in scheduling service answers zone 0's track list once.
  const std::string playlist =
      "<MEDIA-CLIP-PLAYLIST><MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"" + song +
      "\" START=\"0\" FINISH=\"2000\"/></PLAY><INFO ARTIST=\"Band\" NAME=\"Tune\" GENRE1=\"17\" "
      "COLOR=\"255\"/></MEDIA-CLIP><MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"" + song +
      "\"/></PLAY></MEDIA-CLIP></MEDIA-CLIP-PLAYLIST>";
  hmtest::LoopbackPeer service("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n" + playlist);
  ASSERT_NE(StartEdition("<SchedulerService ip=\"127.0.0.1\" port=\"" + std::to_string(service.Port()) +
                         "\" mailslotport=\"" + std::to_string(hmtest::FreeLoopbackPort()) + "\"/>"),
            nullptr);
  for (int slot : {kZoneLibrarySlot, kZoneTemporarySlot, kZoneAutomixSlot})
    ASSERT_EQ(AddZoneList("zone", 0, 0, slot), slot);

  const std::string answer =
      AskOnceListening("/mailslot?token=t0k&FunctionName=TrackList&Cmd=Read&Channel=Channel1&Clear=yes&Aux=0");
  EXPECT_NE(answer.find("OK (track list)"), std::string::npos) << answer;
  CQVAbstractList* automix = GetZoneList(kZoneAutomixSlot, 0);
  ASSERT_TRUE(RunUntil([&] { return automix->GetCount() > 0; }, 10s));
  EXPECT_EQ(service.Request().rfind("POST /playlist.xml", 0), 0u);
  // The second element names the same file without allowing duplicates.
  ASSERT_EQ(automix->GetCount(), 1);
  const TQVListElement* row = automix->GetElement(0);
  EXPECT_EQ(row->GetPath().utf8_string(), song);
  EXPECT_EQ(row->GetText(kColumnArtist), "Band");
  EXPECT_EQ(row->GetText(kColumnTitle), "Tune");
  EXPECT_EQ(row->GetText(kColumnGenre), "Rock");
  EXPECT_EQ(row->FRowColour, wxColour(255, 0, 0));
  EXPECT_EQ(GetZoneList(kZoneTemporarySlot, 0)->GetCount(), 0);
}

}  // namespace
