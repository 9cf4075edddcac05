// The tempo dialog in the started program: deck A's edit button opens it,
// two taps on its Tap button half a second apart and OK set the deck's tempo
// to the tapped one.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/DeckLoading.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "common/QVPreferences.h"
#include "dialogs/BpmDialog.h"
#include "dialogs/CCatchEventsDialog.h"
#include "skin/controls/CQVButton.h"
#include "support/FfmpegTool.h"

namespace {

using namespace std::chrono_literals;

class TempoDialogProgramTest : public hmtest::StartedProgramFixture {};

// Clicks a button of the dialog as the mouse does.
void Click(int id) {
  auto* button = wxDynamicCast(g_bpmDialog->FindWindow(id), wxButton);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent click(wxEVT_BUTTON, id);
  button->Command(click);
}

TEST_F(TempoDialogProgramTest, TappingATempoSetsDeckAsTempo) {
  // A kick drum at 90 BPM, twenty seconds.
  const std::string song = FMusic / "kick90.wav";
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i",
                                 "aevalsrc=0.8*exp(-30*mod(t\\,2/3))*sin(2*PI*60*mod(t\\,2/3)):s=44100:d=20",
                                 "-ac", "2", "-c:a", "pcm_s16le", song}));
  ASSERT_NE(StartApplication(), nullptr);
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);
  ASSERT_EQ(LoadFileIntoDeck(wxString::FromUTF8(song), nullptr, 0), 1);
  CSoundSource* deck = g_decks[0];
  ASSERT_TRUE(RunUntil([&] { return deck->FLoadState.load() == kDeckLoadAnalysed; }, 60s));
  const float measured = deck->GetBPM();
  EXPECT_NEAR(measured, 90.0f, 1.5f);

  // The edit button acts on its release, as a mouse click ends.
  auto* edit = FindSkinControlAs<CQVButton>("deck_edit_bpm", 0);
  ASSERT_NE(edit, nullptr);
  PressAndRelease(edit);
  ASSERT_TRUE(RunUntil([] { return IsBpmDialogOpen() == 1; }, 5s));
  EXPECT_EQ(g_bpmDialog->FDeck, 0);

  Click(kBpmTapId);
  std::this_thread::sleep_for(500ms);
  Click(kBpmTapId);
  auto* field = wxDynamicCast(g_bpmDialog->FindWindow(kBpmFieldId), wxTextCtrl);
  ASSERT_NE(field, nullptr);
  const double tapped = std::stod(field->GetValue().utf8_string());
  ASSERT_GT(tapped, 100.0);
  ASSERT_LT(tapped, 121.0);

  Click(wxID_OK);
  EXPECT_TRUE(RunUntil([] { return IsBpmDialogOpen() == 0; }, 5s));
  // The deck analyses again around the tapped tempo.
  EXPECT_TRUE(RunUntil([&] { return deck->FLoadState.load() == kDeckLoadAnalysed && std::fabs(deck->GetBPM() - tapped) <= 1.5; },
                       60s))
      << "deck A reads " << deck->GetBPM() << " BPM after tapping " << tapped;
}

}  // namespace
