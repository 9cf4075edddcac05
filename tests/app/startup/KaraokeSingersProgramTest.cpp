// The karaoke singers list in the started program: the skin's button opens
// it, a track dropped from a list is given a singer's name and shows on the
// video output, "Load next singer" puts the karaoke zip on deck A, and the
// close box only hides the list; shutdown takes it away.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/weakref.h>

#include <chrono>
#include <string>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "common/QVPreferences.h"
#include "dialogs/KaraokeSingersListFrame.h"
#include "library/CQVDropTarget.h"
#include "skin/loading/QVMainWindow.h"
#include "library/TQVListElement.h"
#include "support/AnsweringDialogGateway.h"
#include "support/CdgWriter.h"
#include "support/FfmpegTool.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"
#include "video/VideoTextItems.h"

namespace {

using namespace std::chrono_literals;

class KaraokeSingersProgramTest : public hmtest::StartedProgramFixture {};

TEST_F(KaraokeSingersProgramTest, ADroppedTrackShowsOnTheOutputAndLoadsIntoDeckA) {
  const std::string mp3 = FMusic / "song.mp3";
  const std::string cdg = FMusic / "song.cdg";
  const std::string zip = FMusic / "song.zip";
  ASSERT_TRUE(hmtest::WriteCdg(cdg, 3.0));
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=3", "-c:a", "libmp3lame", mp3}));
  ASSERT_TRUE(hmtest::WriteZip(zip, {{"song.mp3", hmtest::TempFolder::ReadFile(mp3)},
                                     {"song.cdg", hmtest::TempFolder::ReadFile(cdg)}}));
  ASSERT_NE(StartApplication(), nullptr);
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);

  QVCustomControl* button = FindSkinControl("karaoke_singers", -1);
  ASSERT_NE(button, nullptr);
  PressAndRelease(button);
  QVKaraokeSingersListFrame* frame = GetKaraokeSingersListFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsShown());

  // A track dragged from a playlist arrives at the list's drop target.
  auto* target = dynamic_cast<CQVDropTarget*>(frame->GetListView()->GetDropTarget());
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target->FElementCallback, nullptr);
  TQVListElement track;
  track.SetText(kColumnFileName, wxString::FromUTF8(zip));
  track.SetText(kColumnArtist, "Artist");
  track.SetText(kColumnTitle, "Song");
  hmtest::AnsweringDialogGateway answers;
  answers.FTextAnswer = "Ann";
  target->FElementCallback(&track, target->FWindow, target->FId, 0, 0, 0, nullptr);
  ASSERT_EQ(frame->GetQueue().GetCount(), 1);
  EXPECT_TRUE(RunUntil([] { return GetAdoptedVideoTextItemCount() == 2; }, 30s))
      << "the output draws the heading and the singer";

  auto* load = dynamic_cast<wxButton*>(frame->FindWindow(QVKaraokeSingersListFrame::kIdLoadNext));
  ASSERT_NE(load, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, QVKaraokeSingersListFrame::kIdLoadNext);
  load->Command(click);
  EXPECT_EQ(frame->GetQueue().GetCount(), 0) << "deck A accepted the load";
  CSoundSource* deck = g_decks[0];
  EXPECT_TRUE(RunUntil(
      [&] {
        const int state = deck->FLoadState.load();
        return state >= kDeckLoadOpened && state != kDeckLoadFailed;
      },
      60s))
      << "the karaoke zip opens on deck A";
  EXPECT_TRUE(RunUntil([] { return GetAdoptedVideoTextItemCount() == 0; }, 30s)) << "no one is waiting";

  EXPECT_FALSE(frame->Close(false));
  EXPECT_FALSE(frame->IsShown());
  PressAndRelease(button);
  EXPECT_EQ(GetKaraokeSingersListFrame(), frame) << "the same list is shown again";
  EXPECT_TRUE(frame->IsShown());

  // Shutdown takes the list with the main window.
  wxWeakRef<QVMainWindow> mainWindow(g_mainWindow);
  g_mainWindow->Close(true);
  ASSERT_TRUE(RunUntil(
      [&] {
        wxTheApp->ProcessIdle();
        return !mainWindow;
      },
      30s));
  EndApplication();
  EXPECT_EQ(GetKaraokeSingersListFrame(), nullptr);
}

}  // namespace
