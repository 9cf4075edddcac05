// The program's start and stop as its entry runs them, with HOME in a
// temporary folder and the build folder as the install folder (it holds the
// shipped skins and languages).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/snglinst.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppFolders.h"
#include "audio/FakeAudioBackends.h"
#include "dialogs/DialogModal.h"
#include "app/handlers/BackgroundAnalysis.h"
#include "app/handlers/DeckLoading.h"
#include "app/handlers/LibraryHandlers.h"
#include "library/PlaylistCoreHooks.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppLanguage.h"
#include "app/startup/ApplicationCore.h"
#include "app/startup/HalvorsmereApp.h"
#include "app/core/SkinControlAccess.h"
#include "app/main/SubsystemHooks.h"
#include "library/BrowserFileRecords.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/CQVDropTarget.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/devices/QVAudioRouter.h"
#include "common/LanguageTexts.h"
#include "common/QVPreferences.h"
#include "common/SongDatabase.h"
#include "platform/UserFolders.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/panels/CQVSamplerSlotPanel.h"
#include "skin/loading/QVSkinCatalogue.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/panels/TQVEffectPanel.h"
#include "skin/vocabulary/SkinActions.h"
#include "support/AnsweringDialogGateway.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "app/StartedProgramFixture.h"
#include "support/WxTestApp.h"

namespace {

using hmtest::AnsweringDialogGateway;
using hmtest::LogCapture;
using hmtest::TempFolder;

int FolderMode(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return -1;
  return st.st_mode & 0777;
}

class ApplicationStartTest : public hmtest::StartedProgramFixture {
 protected:
  std::string Data(const std::string& name) const { return FHome / ("Documents/Vorlentix7/" + name); }

  // Runs events until the GUI tick ran at least twice.
  static void RunTicks() {
    const int first = g_guiTickCounter;
    for (int i = 0; i < 200 && g_guiTickCounter == first; ++i) {
      ProcessEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
};

TEST_F(ApplicationStartTest, StartsRunsAndStopsWritingItsFilesAndReadsThemBack) {
  AnsweringDialogGateway gateway;
  {
    LogCapture log;
    QVMainWindow* main = StartApplication();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(g_mainWindow, main);
    EXPECT_TRUE(main->IsShown()) << "the default skin shows the main window";
    const char* marks[] = {"dbg01", "dbg02", "dbg1",  "dbg11", "dbg12", "dbg2", "dbg3", "dbg5",
                           "dbg6",  "dbg7",  "dbg8",  "dbg9",  "dbg10", "dbg11", "dbg12",
                           "dbg13 (init finished ok)"};
    std::size_t next = 0;
    for (const std::string& line : log.Messages())
      if (next < std::size(marks) && line == marks[next]) ++next;
    EXPECT_EQ(next, std::size(marks)) << "marks in order";
    EXPECT_TRUE(log.Contains("no sound card found: playing to the virtual device") ||
                !log.Contains("(virtual)"));
    for (int d = 0; d < kDeckCount; ++d) EXPECT_NE(g_decks[d], nullptr);
    for (CSamplerPlayer* pad : g_samplers) EXPECT_NE(pad, nullptr);
    EXPECT_NE(g_mixer, nullptr);
    EXPECT_EQ(g_mixer->GetChannelCount(), 13) << "4 decks, pre-listen, 8 pads";
    EXPECT_NE(g_audioRouter, nullptr);
    EXPECT_NE(g_preferences, nullptr);
    EXPECT_NE(g_analysisThread, nullptr);
    EXPECT_TRUE(gateway.FCalls.empty()) << "no box on a normal start";
    for (const char* folder : {"", "Stripes", "Database", "Settings", "Playlists", "Controllers",
                               "Skins", "Samples"})
      EXPECT_EQ(FolderMode(Data(folder)), 0700) << folder;
    EXPECT_FALSE(wxDirExists(Data("Effects")));
    EXPECT_EQ(FolderMode(FHome / "Documents"), 0755) << "an existing folder is not changed";
    RunTicks();

    TQVSongRecord record;
    InitSongRecord(record);
    record.FName = "kept.mp3";
    record.FCues[0] = 12345;
    ASSERT_TRUE(StoreSongRecord(record));

    main->Close();  // the confirmation is answered OK
    ProcessEvents();
    EXPECT_EQ(g_mainWindow, nullptr);
    EXPECT_EQ(g_mixer, nullptr);
    EXPECT_EQ(g_decks[0], nullptr);
    EXPECT_TRUE(log.Contains("UninitializeApplication finished ok"));
    log.Clear();
    UninitializeApplication(-1, -1, -1);
    EXPECT_FALSE(log.Contains("UninitializeApplication finished ok")) << "a second close does nothing";
    EndApplication();
  }
  EXPECT_TRUE(wxFileExists(Data("Database/db.zrx")));
  EXPECT_TRUE(wxFileExists(Data("Settings/preferences.xml")));
  EXPECT_TRUE(wxFileExists(Data("Settings/language.xml")));

  // The next start reads what the last one wrote.
  ASSERT_NE(StartApplication(), nullptr);
  TQVSongRecord back;
  ASSERT_TRUE(GetSongRecord("kept.mp3", back));
  EXPECT_EQ(back.FCues[0], 12345);
  char device[kPrefTextSize] = {};
  EXPECT_TRUE(g_preferences->GetString("AudioDevice", device));
}

TEST_F(ApplicationStartTest, DamagedFilesAreToldAtStartAndFailedSavesAtStop) {
  AnsweringDialogGateway gateway;
  const std::string backup =
      "<songdatabase version=\"100\">\n<song name=\"kept.mp3\" cue1=\"12345\" />\n</songdatabase>\n";
  TempFolder::WriteFile(Data("Database/db.zrx"), "<songdatabase version=\"100\">\n<song na");
  TempFolder::WriteFile(Data("Database/db.zrx.bak"), backup);
  TempFolder::WriteFile(Data("Database/lists.zrx"), "<lists version=\"100\"><list");
  const std::string warmUp = "<list version=\"100\">\n<song file=\"/m/a.mp3\" title=\"A\" />\n</list>\n";
  TempFolder::WriteFile(Data("Playlists/Warm-up.zrl"), warmUp);
  QVMainWindow* main = StartApplication();
  ASSERT_NE(main, nullptr);
  TQVSongRecord back;
  ASSERT_TRUE(GetSongRecord("kept.mp3", back));
  EXPECT_EQ(back.FCues[0], 12345);
  // One message at the end of start-up names what was damaged, where it
  // went and what came back.
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  const wxString told = gateway.FCalls[0].message;
  EXPECT_EQ(gateway.FCalls[0].kind, AnsweringDialogGateway::Kind::Message);
  EXPECT_NE(told.Find("db.zrx' could not be read. It was set aside as '"), wxNOT_FOUND) << told;
  EXPECT_NE(told.Find("db.zrx.bak' (1 songs)"), wxNOT_FOUND) << told;
  EXPECT_NE(told.Find("lists.zrx' could not be read. It was set aside as '"), wxNOT_FOUND) << told;
  EXPECT_NE(told.Find("The lists were rebuilt from their files: 1 playlists"), wxNOT_FOUND) << told;
  auto* browser = FindSkinControlAs<CQVBrowser>("browser", -1);
  ASSERT_NE(browser, nullptr);
  bool found = false;
  for (int slot = 0; slot < kBrowserSlotCount; ++slot)
    if (CQVAbstractList* list = browser->GetSlotList(slot)) found = found || list->GetName() == "Warm-up";
  EXPECT_TRUE(found);
  RunTicks();
  {
    // A full disk: no save gets through, and one message lists them.
    hmtest::FileSizeLimit full(16);
    main->Close();
    ProcessEvents();
  }
  EXPECT_EQ(g_mainWindow, nullptr);
  EndApplication();
  ASSERT_GE(gateway.FCalls.size(), 2u);
  const AnsweringDialogGateway::Call& last = gateway.FCalls.back();
  EXPECT_EQ(last.kind, AnsweringDialogGateway::Kind::Message);
  EXPECT_TRUE(last.message.StartsWith("Some files could not be saved:")) << last.message;
  EXPECT_NE(last.message.Find("Database/db.zrx' could not be saved ("), wxNOT_FOUND) << last.message;
  EXPECT_NE(last.message.Find("The previous file was kept."), wxNOT_FOUND) << last.message;
  // The backup is never replaced by what a failed load left, the list files
  // stay as they were, and the next start restores the songs again.
  EXPECT_EQ(TempFolder::ReadFile(Data("Database/db.zrx.bak")), backup);
  EXPECT_EQ(TempFolder::ReadFile(Data("Playlists/Warm-up.zrl")), warmUp);
  EXPECT_FALSE(wxFileExists(Data("Database/db.zrx")));
  ASSERT_NE(StartApplication(), nullptr);
  ASSERT_TRUE(GetSongRecord("kept.mp3", back));
  EXPECT_EQ(back.FCues[0], 12345);
}

TEST_F(ApplicationStartTest, CancelOnTheExitQuestionKeepsEverythingRunning) {
  AnsweringDialogGateway gateway;
  QVMainWindow* main = StartApplication();
  ASSERT_NE(main, nullptr);
  gateway.FConfirmAnswer = 0;
  LogCapture log;
  main->Close();
  ProcessEvents();
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(gateway.FCalls[0].message, GetLanguageText(GetTextIdByName("txt_confirm_exit")));
  EXPECT_EQ(g_mainWindow, main);
  EXPECT_NE(g_mixer, nullptr);
  EXPECT_FALSE(log.Contains("UninitializeApplication"));
  RunTicks();
  gateway.FConfirmAnswer = 1;
  main->Close();
  ProcessEvents();
  EXPECT_EQ(g_mainWindow, nullptr);
}

// With the advice at start on (a user at the screen): a run whose master
// plays to the virtual device says so once, naming the button that leads to
// the choice of a card; a run with a card says nothing.
TEST_F(ApplicationStartTest, NoSoundCardIsToldOnceAtStartWithTheWayToSettings) {
  for (const bool card : {false, true}) {
    std::optional<hmtest::FakeAudioBackends> cards;
    if (card) cards.emplace();  // device 0 plays like a card
    AnsweringDialogGateway gateway;
    SetStartupGreetingEnabled(1);
    SetDialogModalRunner([](wxDialog&) { return 5101; });  // the add-files offer: Cancel
    ASSERT_NE(StartApplication(), nullptr) << card;
    RunTicks();
    g_audioRouter->ReopenDevices();
    RunTicks();
    std::vector<wxString> told;
    for (const auto& call : gateway.FCalls)
      if (call.message.Contains("sound card")) told.push_back(call.message);
    if (card) {
      EXPECT_TRUE(told.empty()) << told.front();
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_NE(told[0].Find("No sound card is open"), wxNOT_FOUND) << told[0];
      EXPECT_NE(told[0].Find("Press 'Settings' and choose a card on the Audio page."), wxNOT_FOUND) << told[0];
    }
    g_mainWindow->Close(true);
    ProcessEvents();
    EndApplication();
    // The next run chooses its device afresh.
    std::remove(Data("Settings/preferences.xml").c_str());
  }
}

TEST_F(ApplicationStartTest, SmallScreenStopsAfterTheScreenCheck) {
  AnsweringDialogGateway gateway;
  SetScreenSizeProbe([] { return wxSize(1024, 576); });
  LogCapture log;
  StartApplication();
  ProcessEvents();
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(gateway.FCalls[0].message, GetLanguageText(GetTextIdByName("txt_screenres_low")));
  EXPECT_EQ(g_mainWindow, nullptr);
  EXPECT_EQ(g_mixer, nullptr);
  EXPECT_EQ(g_decks[0], nullptr);
  EXPECT_FALSE(log.Contains("dbg01"));
}

TEST_F(ApplicationStartTest, SecondInstanceIsRefused) {
  AnsweringDialogGateway gateway;
  wxSingleInstanceChecker first;
  ASSERT_TRUE(first.Create("QDL-" + wxString::FromUTF8(platform::GetUserLoginName()),
                           platform::GetUserHomeFolder()));
  // The lock file names another live process: this one's parent.
  const std::string lock = FHome / ("QDL-" + platform::GetUserLoginName());
  TempFolder::WriteFile(lock, std::to_string(getppid()));
  EXPECT_EQ(StartApplication(), nullptr);
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(gateway.FCalls[0].message, GetLanguageText(GetTextIdByName("txt_app_already_started")));
  EXPECT_EQ(g_mixer, nullptr);
}

TEST_F(ApplicationStartTest, DamagedLanguageFileIsReplacedSilently) {
  AnsweringDialogGateway gateway;
  CreateApplicationFolders();
  const std::string target = Data("Settings/language.xml");
  TempFolder::WriteFile(target, "<languagestrings targetversion=\"9");
  EXPECT_EQ(SelectAndLoadLanguage(), 1);
  EXPECT_TRUE(gateway.FCalls.empty());
  EXPECT_EQ(TempFolder::ReadFile(target),
            TempFolder::ReadFile(std::string(HM_BINARY_DIR) + "/languages/language.xml"));
}

TEST_F(ApplicationStartTest, SamplesAreCopiedOnlyIntoANewFolderAndInstallFolderIgnoresTheWorkingDirectory) {
  TempFolder install;
  TempFolder::WriteFile(install / "samples/kick.wav", "RIFF");
  SetInstallFolderOverride(install.Path());
  CreateApplicationFolders();
  EXPECT_EQ(GetInstallFolder().utf8_string(), install.Path());
  EXPECT_EQ(TempFolder::ReadFile(Data("Samples/kick.wav")), "RIFF");
  ASSERT_EQ(std::remove(Data("Samples/kick.wav").c_str()), 0);
  CreateApplicationFolders();
  EXPECT_FALSE(wxFileExists(Data("Samples/kick.wav"))) << "an existing Samples folder is not refilled";

  SetInstallFolderOverride(wxString());
  const std::string cwd = wxGetCwd().utf8_string();
  ASSERT_EQ(chdir(install.Path().c_str()), 0);
  const wxString found = FindInstallFolder();
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_NE(found.utf8_string(), install.Path());
  const std::string exe = platform::GetExecutablePath();
  EXPECT_EQ(found.utf8_string(), exe.substr(0, exe.rfind('/')));
}

// What start-up adds once the lists, panels and chains exist, and what
// shutdown writes of them: the browser's lists come back at the next start,
// the sampler panels live from start to stop, the effect chains are written,
// files dropped on the main window reach the library handlers, and the
// window buttons are wired.
TEST_F(ApplicationStartTest, ListsPanelsAndEffectChainsLiveFromStartToStop) {
  AnsweringDialogGateway gateway;
  QVMainWindow* main = StartApplication();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(g_effectPanelParent, main);
  for (int pad = 0; pad < kSamplerPanelCount; ++pad) {
    EXPECT_NE(g_samplerSlotPanels[pad], nullptr) << pad;
    EXPECT_EQ(g_samplerPanels[pad].load(), g_samplerSlotPanels[pad]) << "registered for the GUI tick";
  }
  // Start values shown without the user-change slot: the pre-listen mix and
  // the deck's effect sliders from its channel (the range is the mixer
  // handlers' to set).
  auto* mix = FindSkinControlAs<CQVSlider>("cue_pfl_mix", -1);
  ASSERT_NE(mix, nullptr);
  EXPECT_EQ(mix->GetValue(), std::clamp(63, mix->GetMin(), mix->GetMax()));
  for (int d = 0; d < kDeckCount; ++d) {
    auto* wet = FindSkinControlAs<CQVSlider>("deck_fx_echo_drywet", d);
    ASSERT_NE(wet, nullptr);
    const int shown = static_cast<int>(g_deckChannels[d]->GetEffectMix(9) * 1000.0f);
    EXPECT_EQ(wet->GetValue(), std::clamp(shown, wet->GetMin(), wet->GetMax())) << d;
  }
  auto* drop = dynamic_cast<MyFileDropTarget*>(main->GetDropTarget());
  ASSERT_NE(drop, nullptr) << "files dropped on the main window";
  EXPECT_NE(drop->FFilesCallback, nullptr);
  // The playlist's context menu reaches the core's handlers.
  const TPlaylistCoreHooks& menu = GetPlaylistCoreHooks();
  EXPECT_EQ(menu.loadSelectedItemIntoDeck, &LoadSelectedItemIntoDeck);
  EXPECT_EQ(menu.queueSelectedForAnalysis, &QueueSelectedForAnalysis);
  EXPECT_EQ(menu.queueAllForAnalysis, &QueueAllForAnalysis);
  EXPECT_EQ(menu.onSearchStopPress, &OnSearchStopPress);
  auto* close = FindSkinControlAs<CQVButton>("close", -1);
  ASSERT_NE(close, nullptr);
  EXPECT_NE(close->FReleaseCallback, nullptr) << "the skin's close button closes";
  auto* browser = FindSkinControlAs<CQVBrowser>("browser", -1);
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->FRememberHistory, 1) << "RememberHistory's default: on";
  int node = -1;
  ASSERT_GE(browser->NewPlaylist("Kept list", &node), 0);
  RunTicks();

  main->Close();
  ProcessEvents();
  ASSERT_EQ(g_mainWindow, nullptr);
  for (CQVSamplerSlotPanel* panel : g_samplerSlotPanels) EXPECT_EQ(panel, nullptr);
  EXPECT_EQ(g_effectPanelParent, nullptr);
  for (const char* chain : {"fx_decka.zfx", "fx_deckb.zfx", "fx_deckc.zfx", "fx_deckd.zfx", "fx_mic.zfx",
                            "fx_master.zfx"})
    EXPECT_TRUE(wxFileExists(Data(std::string("Settings/") + chain))) << chain;
  EXPECT_FALSE(wxFileExists(Data("Settings/fx_sampler.zfx"))) << "no sampler effect channel";
  EXPECT_TRUE(wxFileExists(Data("Database/lists.zrx")));
  EndApplication();
  // The closed window goes before the next one fills the control table.
  wxTheApp->ProcessIdle();

  ASSERT_NE(StartApplication(), nullptr);
  browser = FindSkinControlAs<CQVBrowser>("browser", -1);
  ASSERT_NE(browser, nullptr);
  bool found = false;
  for (int slot = 0; slot < kBrowserSlotCount; ++slot) {
    CQVAbstractList* list = browser->GetSlotList(slot);
    if (list && list->GetName() == "Kept list") found = true;
  }
  EXPECT_TRUE(found) << "the list made before closing is back";
}

// A list nobody changed is left as its file holds it at the stop; a changed
// one is written.
TEST_F(ApplicationStartTest, OnlyChangedListsAreWrittenAtStop) {
  AnsweringDialogGateway gateway;
  // Starts the program and adds a row to the "Warm-up" playlist and, with
  // database, to the Database list.
  auto startAndAdd = [&](bool database) {
    if (!StartApplication()) return false;
    auto* browser = FindSkinControlAs<CQVBrowser>("browser", -1);
    if (!browser) return false;
    int playlist = -1;
    for (int slot = 0; slot < kBrowserSlotCount; ++slot)
      if (CQVAbstractList* list = browser->GetSlotList(slot); list && list->GetName() == "Warm-up") playlist = slot;
    if (playlist < 0) playlist = browser->NewPlaylist("Warm-up", nullptr);
    std::vector<CQVAbstractList*> lists = {browser->GetSlotList(playlist)};
    if (database) lists.push_back(browser->GetSlotList(browser->FSlotDatabase));
    for (CQVAbstractList* list : lists) {
      if (!list) return false;
      TQVListElement row;
      row.SetText(kColumnTitle, wxString::Format("Song %d", list->GetCount() + 1));
      row.SetText(kColumnFileName, wxString::Format("/music/song%d.mp3", list->GetCount() + 1));
      list->InsertElement(row, -1, "");
    }
    RunTicks();
    return true;
  };
  auto stop = [&] {
    g_mainWindow->Close();
    ProcessEvents();
    EndApplication();
    wxTheApp->ProcessIdle();
  };
  // Marks a file without a change of its size or time: a save that writes
  // it takes the mark away.
  auto mark = [](const std::string& path) {
    const auto changed = std::filesystem::last_write_time(path);
    std::string text = TempFolder::ReadFile(path);
    const std::size_t at = text.find("Halvorsmere data file");
    if (at == std::string::npos) return false;
    text[at + 10] = 'x';
    TempFolder::WriteFile(path, text);
    std::filesystem::last_write_time(path, changed);
    return true;
  };
  const std::string database = Data(std::string("Database/") + BuiltInListFileName(1) + ".zrl");
  const std::string warmUp = Data("Playlists/Warm-up.zrl");

  // Rows go into both lists; a second start changes the playlist alone.
  ASSERT_TRUE(startAndAdd(true));
  stop();
  ASSERT_TRUE(mark(database));
  ASSERT_TRUE(mark(warmUp));
  ASSERT_TRUE(startAndAdd(false));
  stop();
  EXPECT_NE(TempFolder::ReadFile(database).find("Halvorsmerx"), std::string::npos) << "left as it was";
  const std::string written = TempFolder::ReadFile(warmUp);
  EXPECT_EQ(written.find("Halvorsmerx"), std::string::npos) << "written";
  EXPECT_NE(written.find("Song 2"), std::string::npos);
}

}  // namespace

// The skin's Reload button loads the skin again over the running program:
// the controls keep their handlers and the panels built in code stay on
// their page.
TEST_F(ApplicationStartTest, ReloadingTheSkinKeepsControlsAndSamplerPanels) {
  AnsweringDialogGateway gateway;
  QVMainWindow* main = StartApplication();
  ASSERT_NE(main, nullptr);
  auto* play = FindSkinControlAs<CQVButton>("deck_play_pause", 0);
  ASSERT_NE(play, nullptr);
  const auto pressBefore = play->FPressCallback;
  ASSERT_NE(g_samplerSlotPanels[0], nullptr);
  wxWindow* page = g_samplerSlotPanels[0]->FParent;
  wxWindowList before = page->GetChildren();
  const std::size_t childrenBefore = before.GetCount();
  ASSERT_GT(childrenBefore, 0u);

  OnReloadSkin(0, -1, -1);
  RunTicks();
  RunTicks();
  EXPECT_EQ(g_mainWindow, main);
  EXPECT_EQ(play->FPressCallback, pressBefore);
  EXPECT_TRUE(main->IsShown());
  EXPECT_EQ(page->GetChildren().GetCount(), childrenBefore) << "the sampler columns stay on their page";
}
