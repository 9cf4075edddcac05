// The venue edition in the started program, started as its entry starts it
// (--venue SYSTEM CORE): its cores file gives the command server its loopback
// port, shared token and media folder and names the scheduling service (a
// stand-in here). The edition reaches the service, fills the zone's lists and
// shows them; a local client's requests move the crossfader, play a file,
// edit the zone view and change the zone's routing, each carried out on the
// GUI thread once command event 128 arrives; the decks' play changes are
// reported back.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/StartedProgramFixture.h"
#include "app/main/ProgramOptions.h"
#include "app/main/VenueEdition.h"
#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "channel/ChannelCommandServer.h"
#include "channel/ChannelCoresValues.h"
#include "channel/ChannelZones.h"
#include "channel/CoresFile.h"
#include "channel/LHUrlText.h"
#include "channel/EditionSettings.h"
#include "channel/SchedulerRequests.h"
#include "common/QVPreferences.h"
#include "library/CQVAbstractList.h"
#include "library/CQVPlaylist.h"
#include "library/TQVListElement.h"
#include "skin/controls/CQVSlider.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/windows/SkinControlTable.h"
#include "video/OverlayPagesOutput.h"
#include "support/FfmpegTool.h"
#include "support/FakeHttpService.h"
#include "support/LogCapture.h"
#include "support/LoopbackPeer.h"

namespace {

using namespace std::chrono_literals;

class CommandServerProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void SetUp() override {
    hmtest::StartedProgramFixture::SetUp();
    // The stand-in service answers on a machine as busy as it may be.
    SetSchedulerTimeLimits(10000, 60000);
  }
  void TearDown() override {
    StopOverlayPages();
    hmtest::StartedProgramFixture::TearDown();
    ClearVenueStart();
    SetSchedulerTimeLimits(0, 0);
    LHDeInitChannels();
    ResetSchedulerZones();
    SetChannelCoresValues(TChannelCoresValues());
    ResetZoneRoutingBlocks();
    ResetEditionSettings();
    SetLHSystemsRoot("/opt/lumenharbor/systems");
  }
  // The installation's cores file with the command server on a free port
  // (token "t0k", the music folder as media folder) and the scheduling
  // service at servicePort; then the program, started as the venue edition.
  QVMainWindow* StartEdition(int servicePort) {
    FPort = hmtest::FreeLoopbackPort();
    SetLHSystemsRoot(FHome / "systems");
    const std::string service = std::to_string(servicePort);
    hmtest::TempFolder::WriteFile(
        FHome / "systems/1/config/lh/3/cores.xml",
        "<?xml version=\"1.0\"?><LhCores><LhCore ID=\"1\" APPLICATION=\"halvorsmere\"><Programs>"
        "<Program CmdLine=\"C:\\lh\\halvorsmere.exe\"><Settings>"
        "<Config Audio=\"yes\" Video=\"no\" Skin=\"vorlentix_vj7.xml\"/>"
        "<CommandServer port=\"" + std::to_string(FPort) + "\" token=\"t0k\">"
        "<MediaFolder path=\"" + FMusic.Path() + "\"/></CommandServer>"
        "<SchedulerService ip=\"127.0.0.1\" port=\"" + service + "\" mailslotport=\"" + service + "\"/>"
        "</Settings></Program></Programs></LhCore></LhCores>");
    const char* argv[] = {"halvorsmere", "--venue", "1", "-1"};
    TProgramOptions options;
    std::string error;
    if (!ParseProgramOptions(4, argv, &options, &error) || !options.venue) return nullptr;
    SetVenueStart(options.systemNumber, options.coreId);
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

// Nothing at all: the service answers every request with an empty list.
std::string EmptyLists(const std::string&) { return "<MEDIA-CLIP-PLAYLIST/>"; }

int Pref(const char* name) {
  int value = -99;
  return g_preferences->GetInt(name, &value) ? value : -99;
}

TEST_F(CommandServerProgramTest, CoresFileStartsTheServerWhoseRequestsPlayAndRoute) {
  const std::string song = FMusic / "remote tone.wav";
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20",
                                 "-ac", "2", "-c:a", "pcm_s16le", song}));
  hmtest::FakeHttpService service(&EmptyLists);
  ASSERT_NE(StartEdition(service.Port()), nullptr);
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
  // The cores file switched automix on (its audio is on); the service
  // switches it off: nothing crossfades by itself any more.
  ASSERT_EQ(Pref("AutoMixOn"), 1);
  Ask("/mailslot?token=t0k&FunctionName=MixerControl&Cmd=AutoMix&Channel=Channel1&Value=0");
  ASSERT_TRUE(RunUntil([] { return Pref("AutoMixOn") == 0; }, 10s));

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
  // The stand-in scheduling service answers zone 0's track list.
  const std::string playlist =
      "<MEDIA-CLIP-PLAYLIST><MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"" + song +
      "\" START=\"0\" FINISH=\"2000\"/></PLAY><INFO ARTIST=\"Band\" NAME=\"Tune\" GENRE1=\"17\" "
      "COLOR=\"255\"/></MEDIA-CLIP><MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"" + song +
      "\"/></PLAY></MEDIA-CLIP></MEDIA-CLIP-PLAYLIST>";
  hmtest::FakeHttpService service([&playlist](const std::string& path) {
    return path == "/playlist.xml" ? playlist : EmptyLists(path);
  });
  ASSERT_NE(StartEdition(service.Port()), nullptr);
  CQVAbstractList* automix = GetZoneList(kZoneAutomixSlot, 0);
  ASSERT_NE(automix, nullptr);
  ASSERT_EQ(automix->GetCount(), 0);

  const std::string answer =
      AskOnceListening("/mailslot?token=t0k&FunctionName=TrackList&Cmd=Read&Channel=Channel1&Clear=yes&Aux=0");
  EXPECT_NE(answer.find("OK (track list)"), std::string::npos) << answer;
  ASSERT_TRUE(RunUntil([&] { return automix->GetCount() > 0; }, 60s));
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

// The edition as a venue starts it: it reaches the scheduling service, shows
// the zone's library (read from the service) in the playlist view and its
// automix list in the zone view, which the service's track list fills and
// its edits rearrange; "/playnow" plays a file of the media folder, the
// deck's play changes go back to the service and into the zone's history,
// which is saved at exit. Files the documents name outside the media folder
// are left out.
TEST_F(CommandServerProgramTest, VenueStartReachesTheServiceShowsTheZonesListsAndReportsPlay) {
  const std::string song = FMusic / "remote tone.wav";
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=60",
                                 "-ac", "2", "-c:a", "pcm_s16le", song}));
  for (const char* name : {"first.wav", "second.wav"})
    std::filesystem::copy_file(song, FMusic / name);
  const std::string outside = FHome / "outside.wav";
  std::filesystem::copy_file(song, outside);
  auto clip = [](const std::string& file, const std::string& info) {
    return "<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"" + file + "\"/></PLAY><INFO " + info + "/></MEDIA-CLIP>";
  };
  const std::string library = "<MEDIA-CLIP-PLAYLIST>" + clip("first.wav", "GENRE1=\"17\"") +
                              clip(outside, "") + "</MEDIA-CLIP-PLAYLIST>";
  const std::string trackList = "<MEDIA-CLIP-PLAYLIST MPEG-CLIPS-PATH=\"" + FMusic.Path() + "/\">" +
                                clip("first.wav", "") + clip("second.wav", "") + clip(outside, "") +
                                "</MEDIA-CLIP-PLAYLIST>";
  hmtest::FakeHttpService service([&](const std::string& path) {
    if (path == "/mediaclips.xml") return library;
    if (path == "/playlist.xml") return trackList;
    return EmptyLists(path);
  });
  ASSERT_NE(StartEdition(service.Port()), nullptr);
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);

  // The start-up pulse and the registrations reached the service.
  for (const char* message : {"FunctionName=AppRunning&Command=Pulse", "Request=Register&FunctionName=TrackList",
                              "Request=Register&FunctionName=MediaClipList",
                              "Request=Register&FunctionName=MusicProfiles"})
    EXPECT_NE(service.PathWith(message), "") << message;
  // The library shows in the playlist view; the clip outside is left out.
  CQVAbstractList* zoneLibrary = GetZoneList(kZoneLibrarySlot, 0);
  ASSERT_NE(zoneLibrary, nullptr);
  ASSERT_EQ(zoneLibrary->GetCount(), 1);
  EXPECT_EQ(zoneLibrary->GetElement(0)->GetPath().utf8_string(), FMusic / "first.wav");
  EXPECT_EQ(FindSkinControlAs<CQVPlaylist>("playlist", -1)->GetList(), zoneLibrary);
  EXPECT_EQ(GetLHGenresUsed(), 1);
  // The zone view shows the automix list.
  CQVAbstractList* automix = GetZoneList(kZoneAutomixSlot, 0);
  auto* zoneView = FindSkinControlAs<CQVPlaylist>("lh_playlist", -1);
  ASSERT_NE(zoneView, nullptr);
  EXPECT_TRUE(zoneView->IsShown());
  EXPECT_EQ(zoneView->GetList(), automix);
  // The default skin lays it over the right part of the tabbed area: it
  // lies on the library page, above the page's other lists.
  wxWindow* page = g_mainGroup->GetPanel(0);
  EXPECT_EQ(zoneView->GetParent(), page);
  const wxSize area = page->GetClientSize();
  EXPECT_EQ(zoneView->GetRect(), wxRect(area.x - 420, 0, 420, area.y));
  EXPECT_EQ(page->GetChildren().GetLast()->GetData(), static_cast<wxWindow*>(zoneView));

  AskOnceListening("/mailslot?token=t0k&FunctionName=TrackList&Cmd=Read&Channel=Channel1&Clear=yes&Aux=0");
  ASSERT_TRUE(RunUntil([&] { return zoneView->GetElementCount() == 2; }, 60s));
  EXPECT_EQ(automix->GetElement(0)->GetPath().utf8_string(), FMusic / "first.wav");
  Ask("/mailslot?token=t0k&FunctionName=SemiAutomatic&Cmd=MoveDown&Channel=Channel1&Index=0&Steps=1");
  EXPECT_TRUE(RunUntil([&] { return automix->GetElement(0)->GetPath().EndsWith("second.wav"); }, 30s));

  // Automix off, then a file of the media folder played at once on deck A.
  Ask("/mailslot?token=t0k&FunctionName=MixerControl&Cmd=AutoMix&Channel=Channel1&Value=0");
  ASSERT_TRUE(RunUntil([] { return Pref("AutoMixOn") == 0; }, 30s));
  Ask("/mailslot?token=t0k&FunctionName=MixerControl&Cmd=Crossfader&Channel=Channel1&Value=0");
  auto* crossfader = FindSkinControlAs<CQVSlider>("crossfader", -1);
  ASSERT_TRUE(RunUntil([&] { return crossfader->GetValue() == 0; }, 30s));
  Ask("/playnow?token=t0k&file=" + FMusic.Path() + "/remote%20tone.wav");
  CSoundSource* deck = g_decks[0];
  ASSERT_TRUE(RunUntil([&] { return deck->IsPlaying() != 0; }, 60s)) << "deck A plays";
  // The new file is reported and goes into the zone's history.
  ASSERT_TRUE(RunUntil([&] { return !service.PathWith("Command=ClipPlayed").empty(); }, 60s));
  const std::string played = service.PathWith("Command=ClipPlayed");
  EXPECT_NE(played.find("&FileName=" + LHUrlEncode(song) + "&"), std::string::npos) << played;
  EXPECT_NE(played.find("&Finished=NO&"), std::string::npos) << played;
  CQVAbstractList* history = GetZoneList(kZoneHistorySlot, 0);
  ASSERT_EQ(history->GetCount(), 1);
  EXPECT_EQ(history->GetElement(0)->GetPath().utf8_string(), song);

  // The audible deck goes half-way into its song.
  ASSERT_TRUE(RunUntil([&] { return deck->IsSongReady() != 0; }, 60s));
  SeekCurrentZone(50);
  EXPECT_TRUE(RunUntil([&] { return std::abs(deck->GetPlayPosition() - deck->GetLength() / 2.0) < 5 * 44100; }, 30s))
      << deck->GetPlayPosition() << " of " << deck->GetLength();
  // Stopped: reported as finished.
  Ask("/mailslot?token=t0k&FunctionName=PlayerControl&Cmd=Stop&Channel=Channel1&Value=0");
  EXPECT_TRUE(RunUntil([&] { return !service.PathWith("&Finished=YES&").empty(); }, 60s));

  // Overlay pages in place read their schedule again when the service asks.
  hmtest::TempFolder::WriteFile(FMusic / "overlays.xml", "<overlay><pages/></overlay>");
  ASSERT_EQ(StartOverlayPages((FMusic / "overlays.xml").c_str(), FMusic.Path().c_str()), 1);
  {
    hmtest::LogCapture log;
    Ask("/mailslot?token=t0k&FunctionName=Marketing&Cmd=Schedule&Channel=Channel1&clear=yes");
    EXPECT_TRUE(RunUntil([&] { return log.Contains("overlay pages: schedule read again"); }, 30s));
  }
  StopOverlayPages();

  // At exit the zone's history is saved.
  const wxString saved = GetPlaylistsFolder() + "channelZone1/history.lhl";
  g_mainWindow->Close(true);
  ProcessEvents();
  EXPECT_NE(hmtest::TempFolder::ReadFile(saved.utf8_string()).find("remote tone.wav"), std::string::npos);
}

// The program's entry takes the venue edition's two values and says how;
// without them it starts as the standard edition: no zone, no zone view, no
// server.
TEST_F(CommandServerProgramTest, TheEntryTakesTheVenueOptionsAndStartsPlainWithoutThem) {
  const struct {
    const char* arguments;
    int exitCode;
    const char* says;
  } runs[] = {
      {"--help", 0, "--venue SYSTEM CORE"},
      {"-h", 0, "standard edition"},
      {"--venue 2", 2, "needs the system number and the core id"},
      {"--venue -3 1", 2, "the system number must be a whole number from 0 up, not '-3'"},
      {"--venue 2 x", 2, "the core id must be a whole number from -1 up, not 'x'"},
  };
  for (const auto& run : runs) {
    const std::string command = std::string(HM_BINARY_DIR) + "/halvorsmere " + run.arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe)) output += chunk;
    const int status = pclose(pipe);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, run.exitCode) << run.arguments;
    EXPECT_NE(output.find(run.says), std::string::npos) << run.arguments << ": " << output;
  }
  const char* argv[] = {"halvorsmere", "--sync", "--venue", "4", "-1"};
  TProgramOptions options;
  std::string error;
  ASSERT_EQ(ParseProgramOptions(5, argv, &options, &error), 1) << error;
  EXPECT_EQ(options.venue, 1);
  EXPECT_EQ(options.systemNumber, 4);
  EXPECT_EQ(options.coreId, -1);

  ASSERT_NE(StartApplication(), nullptr);
  EXPECT_EQ(IsVenueEditionRunning(), 0);
  EXPECT_EQ(IsChannelCommandServerRunning(), 0);
  EXPECT_EQ(GetZoneList(kZoneAutomixSlot, 0), nullptr);
  auto* zoneView = FindSkinControlAs<CQVPlaylist>("lh_playlist", -1);
  ASSERT_NE(zoneView, nullptr);
  EXPECT_FALSE(zoneView->IsShown());
}

}  // namespace
