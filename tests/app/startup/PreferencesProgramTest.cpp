// The preferences dialog in the started program: the skin's Settings button
// opens it, another sound device chosen there reopens the devices, and
// "Remember History" switched on there keeps the History list across a
// restart. A latency in the file beyond what the dialog offers opens the
// device with the longest latency offered.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/combobox.h>

#include <chrono>
#include <string>

#include "app/StartedProgramFixture.h"
#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/devices/QVAudioDevice.h"
#include "audio/devices/QVAudioRouter.h"
#include "common/QVPreferences.h"
#include "common/QVPreferencesDialog.h"
#include "dialogs/PreferencePages.h"
#include "dialogs/PreferencesSetup.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/MediaFixtures.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/loading/QVMainWindow.h"
#include "support/AnsweringDialogGateway.h"
#include "support/ControlEvents.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

// The tests write preferences.xml into the fixture's home before StartApplication, so that
// start-up itself reads the values. They then check the running objects (audio router, browser,
// sliders) as well as the preferences read back. Two of them drive the real dialog through its
// controls, while the latency test needs the start-up alone.
class PreferencesProgramTest : public hmtest::StartedProgramFixture {
 protected:
  // The ASSERT macros need a function that returns void. A failure in here ends this helper, not
  // the test that called it.
  static void OpenSettings() {
    // Controls that belong to no deck are looked up with -1, those of a deck with 0 to 3.
    auto* cfg = FindSkinControlAs<CQVButton>("cfg", -1);
    ASSERT_NE(cfg, nullptr) << "the default skin has the Settings button";
    PressAndRelease(cfg);
    ASSERT_NE(g_preferencesDialog, nullptr);
    EXPECT_TRUE(g_preferencesDialog->IsShown());
  }
};

TEST_F(PreferencesProgramTest, SettingsButtonOpensTheDialogWhereADeviceChoiceReopensTheDevices) {
  // Each value has its check below: AutoMixOn 1 gives button state 1, PitchRange 6 gives -5000 to
  // 5000, and CutoffFilter 1 gives -64 to 0.
  hmtest::TempFolder::WriteFile(FHome / "Documents/Vorlentix7/Settings/preferences.xml",
                                "<preferences version=\"100\">\n"
                                "\t<pref name=\"AutoMixOn\" value=\"1\" type=\"1\" />\n"
                                "\t<pref name=\"CutoffFilter\" value=\"1\" type=\"1\" />\n"
                                "\t<pref name=\"PitchRange\" value=\"6\" type=\"1\" />\n"
                                "</preferences>\n");
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  ASSERT_NE(g_audioRouter, nullptr);
  // Automix switched on at the last run: its button shows it (the start-up
  // transition found nothing to load yet).
  auto* autodj = FindSkinControlAs<CQVButton>("autodj", -1);
  ASSERT_NE(autodj, nullptr);
  EXPECT_EQ(autodj->GetState(), 1);
  // The ranges the stored settings give hold once the skin is loaded.
  for (int deck = 0; deck < 4; ++deck) {
    auto* pitch = FindSkinControlAs<CQVSlider>("deck_pitch", deck);
    auto* cutoff = FindSkinControlAs<CQVSlider>("deck_cutoff_filter", deck);
    ASSERT_NE(pitch, nullptr);
    ASSERT_NE(cutoff, nullptr);
    EXPECT_EQ(pitch->GetMin(), -5000) << deck;
    EXPECT_EQ(pitch->GetMax(), 5000) << deck;
    EXPECT_EQ(cutoff->GetMin(), -64) << deck;
    EXPECT_EQ(cutoff->GetMax(), 0) << deck;
  }
  OpenSettings();
  EXPECT_EQ(g_preferencesDialog->GetParent(), g_mainWindow);

  // No audio, then the last device of the list.
  ASSERT_TRUE(hmtest::PickComboEntry(g_preferencesDialog, kPrefDeviceListId, 0));
  // Entry 0 of the list stands for no device, so the router's index is always one less than the
  // entry: entry 0 gives -1, entry 1 gives device 0.
  EXPECT_EQ(g_audioRouter->GetMainIndex(), -1);
  auto* list = wxDynamicCast(g_preferencesDialog->FindWindow(kPrefDeviceListId), wxComboBox);
  // The count is unsigned. Cast before the subtraction, an empty list gives -1 and fails the check
  // below instead of wrapping to a huge index.
  const int last = static_cast<int>(list->GetCount()) - 1;
  // With entry 0 alone the second pick would choose "no audio" again and prove nothing about
  // reopening.
  ASSERT_GE(last, 1) << "the virtual device is always there";
  ASSERT_TRUE(hmtest::PickComboEntry(g_preferencesDialog, kPrefDeviceListId, last));
  // With three entries, last is 2 and the router must report device 1.
  EXPECT_EQ(g_audioRouter->GetMainIndex(), last - 1);
  char stored[kPrefTextSize];
  // The preference holds the device's name as UTF-8, not its place in the list, so it is compared
  // with the entry's text.
  ASSERT_TRUE(g_preferences->GetString("AudioDevice", stored));
  EXPECT_EQ(wxString::FromUTF8(stored), list->GetString(static_cast<unsigned>(last)));

  // The main window's menu command opens the same dialog again; its close
  // box only hides it.
  g_preferencesDialog->Close();
  ProcessEvents();
  EXPECT_FALSE(g_preferencesDialog->IsShown());
  wxCommandEvent command(wxEVT_MENU, 5022);
  // ProcessEvent runs the handler before it returns, so the dialog can be checked without another
  // turn of the event loop.
  g_mainWindow->GetEventHandler()->ProcessEvent(command);
  EXPECT_TRUE(g_preferencesDialog->IsShown());
}

TEST_F(PreferencesProgramTest, RememberHistorySwitchedOnKeepsHistoryAcrossARestart) {
  // Starting from 0 makes the test meaningful: a 1 found after the restart can only come from the
  // click in the dialog.
  hmtest::TempFolder::WriteFile(FHome / "Documents/Vorlentix7/Settings/preferences.xml",
                                "<preferences version=\"100\">\n"
                                "\t<pref name=\"RememberHistory\" value=\"0\" type=\"1\" />\n"
                                "</preferences>\n");
  const std::string song = hmtest::WriteSilentMp3(FMusic / "Kept.mp3");
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  auto* browser = FindSkinControlAs<CQVBrowser>("browser", -1);
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->FRememberHistory, 0) << "the file switched it off";

  OpenSettings();
  // "Remember History"
  ASSERT_TRUE(hmtest::ClickCheckBox(g_preferencesDialog, kPrefFirstCheckBoxId + 5, true));
  // The browser follows the check box at once, while the dialog is still open.
  EXPECT_EQ(browser->FRememberHistory, 1);
  CQVAbstractList* history = browser->GetSlotList(browser->FSlotHistory);
  ASSERT_NE(history, nullptr);
  // Counted before the song is added, so the test does not depend on an empty History. If it held
  // 0 rows, both runs must end with 1.
  const int rows = history->GetCount();
  history->AddFile(wxString::FromUTF8(song), 1, wxString());
  // AddFile does not promise the row on return. It appears once the loader's results are
  // collected, so each poll collects them before counting.
  ASSERT_TRUE(RunUntil(
      [&] {
        browser->CollectLoaderResults();
        return history->GetCount() == rows + 1;
      },
      30s));

  // Closing comes first, then the end of the application. The idle pass last lets wxWidgets delete
  // the closed top-level window, so the second start does not meet the first run's window and
  // controls.
  g_mainWindow->Close();
  ProcessEvents();
  EndApplication();
  wxTheApp->ProcessIdle();

  ASSERT_NE(StartApplication(), nullptr);
  // The browser and list pointers of the first run belong to the closed window, so both are looked
  // up again before use.
  browser = FindSkinControlAs<CQVBrowser>("browser", -1);
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->FRememberHistory, 1) << "the switch was saved";
  history = browser->GetSlotList(browser->FSlotHistory);
  ASSERT_NE(history, nullptr);
  // The same total as before the restart is expected, now without any AddFile: the row has to come
  // from what the first run saved.
  EXPECT_TRUE(RunUntil(
      [&] {
        browser->CollectLoaderResults();
        return history->GetCount() == rows + 1;
      },
      30s))
      << "History has " << history->GetCount() << " rows";
}

TEST_F(PreferencesProgramTest, ALatencyBeyondTheSliderOpensTheDeviceWithTheLongestOffered) {
  hmtest::TempFolder::WriteFile(FHome / "Documents/Vorlentix7/Settings/preferences.xml",
                                "<preferences version=\"100\">\n"
                                "\t<pref name=\"ALatency\" value=\"1000000\" type=\"1\" />\n"
                                "</preferences>\n");
  hmtest::AnsweringDialogGateway gateway;
  // Created before the start, because the message about the latency is written while the program
  // starts.
  hmtest::LogCapture log;
  ASSERT_NE(StartApplication(), nullptr);
  ASSERT_NE(g_audioRouter, nullptr);
  ASSERT_NE(g_audioRouter->GetMainDevice(), nullptr) << "the virtual device is always there";
  // The device reports its latency in frames while the setting is in milliseconds, so the longest
  // offered value is converted before the two are compared.
  EXPECT_EQ(g_audioRouter->GetMainDevice()->GetOutputLatency(), LatencyToBufferFrames(kPrefLatencyMaxMs));
  int stored = 0;
  ASSERT_TRUE(g_preferences->GetInt("ALatency", &stored));
  // The limited value is also what the preferences return, not just what the device was opened
  // with.
  EXPECT_EQ(stored, kPrefLatencyMaxMs);
  // The 90 in this text is kPrefLatencyMaxMs written out. If the dialog's range changes, this line
  // has to change with it.
  EXPECT_TRUE(log.Contains("setting ALatency=1000000 is outside 1 to 90, 90 is used"));
}

}  // namespace
