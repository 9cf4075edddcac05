// A music video in the started program: dropped on deck A and played, its
// pictures reach the output's frame texture in step with the deck position.
#include <gtest/gtest.h>
#include <wx/dataobj.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "common/QVPreferences.h"
#include "library/CQVDropTarget.h"
#include "skin/controls/CQVButton.h"
#include "support/AnsweringDialogGateway.h"
#include "support/NumberedVideo.h"
#include "video/QVTexture.h"
#include "video/VideoSourceRenderer.h"

namespace {

using namespace std::chrono_literals;

class VideoSourceProgramTest : public hmtest::StartedProgramFixture {};

TEST_F(VideoSourceProgramTest, AVideoOnDeckAShowsItsPicturesInStepWithTheDeck) {
  const std::string clip = FMusic / "clip.avi";
  ASSERT_TRUE(hmtest::WriteNumberedVideo(clip, 64, 32, 8.0, 0));
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);

  // Dropped on deck A's song name as the toolkit hands it over.
  QVCustomControl* name = FindSkinControl("deck_songname", 0);
  ASSERT_NE(name, nullptr);
  auto* target = dynamic_cast<CQVDropTarget*>(name->GetDropTarget());
  ASSERT_NE(target, nullptr);
  wxFileDataObject files;
  files.AddFile(wxString::FromUTF8(clip));
  std::vector<char> bytes(files.GetDataSize());
  ASSERT_TRUE(files.GetDataHere(bytes.data()));
  ASSERT_TRUE(target->Data()->SetData(wxDataFormat(wxDF_FILENAME), bytes.size(), bytes.data()));
  target->Deliver(5, 5, wxDragCopy);
  CSoundSource* deck = g_decks[0];
  ASSERT_TRUE(RunUntil([&] { return deck->IsSongReady() != 0; }, 60s));

  auto* play = FindSkinControlAs<CQVButton>("deck_play_pause", 0);
  ASSERT_NE(play, nullptr);
  PressAndRelease(play);
  CVideoSourceRenderer* renderer = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        renderer = GetVideoSourceRenderer(0);
        return renderer && renderer->IsStarted() && renderer->GetShownTime() >= 1.0;
      },
      60s))
      << "deck A's pictures reach the output";
  // The render thread shows the picture nearest the position of its frame;
  // the position read here is at most a few frames apart from it.
  int inStep = 0;
  int samples = 0;
  double last = -1.0;
  for (; samples < 20 && deck->GetPosition() < 6 * kSourceRate; ++samples) {
    const auto next = std::chrono::steady_clock::now() + 100ms;
    RunUntil([&] { return std::chrono::steady_clock::now() >= next; }, 5s);
    const double position = static_cast<double>(deck->GetPosition()) / kSourceRate;
    const double shown = renderer->GetShownTime();
    if (std::fabs(shown - position) <= 0.2) ++inStep;
    EXPECT_GE(shown, last) << "pictures go forward with the deck";
    last = shown;
  }
  EXPECT_GE(inStep, samples * 3 / 4) << inStep << " of " << samples << " samples in step";
  EXPECT_GT(last, 1.5);
}

}  // namespace
