// The karaoke singers list in the started program: the skin's button opens
// it, tracks dropped from a list are given singers' names and show on the
// video output, "Load next singer" puts the karaoke zip on deck A, whose
// CD+G picture then plays on the output under the next singer's name, and
// the close box only hides the list; shutdown takes it away.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/X11WindowImage.h"
#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "common/QVPreferences.h"
#include "dialogs/KaraokeSingersListFrame.h"
#include "library/CQVDropTarget.h"
#include "platform/NativeWindow.h"
#include "skin/controls/CQVButton.h"
#include "skin/loading/QVMainWindow.h"
#include "library/TQVListElement.h"
#include "support/AnsweringDialogGateway.h"
#include "support/CdgWriter.h"
#include "support/FfmpegTool.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"
#include "video/QVGLCanvas.h"
#include "video/QVVideoPreviewFrame.h"
#include "video/VideoSourceRenderer.h"
#include "video/VideoTextItems.h"
#include "video/VideoWindow.h"

namespace {

using namespace std::chrono_literals;

// Colour table of the karaoke picture: black, red, green.
constexpr int kCdgPalette[8] = {0x000, 0xF00, 0x0F0};
// A red and a green block side by side in the lower half, clear of the
// singers' texts; where their centres and the black gap between them fall,
// as fractions of the picture.
const std::vector<hmtest::TCdgBlock> kCdgBlocks = {{1, 8, 10, 9, 5}, {2, 33, 10, 9, 5}};
constexpr double kBlockCentreY = (10 + 2.5) * hmtest::kCdgTileHeight / hmtest::kCdgHeight;
constexpr double kRedCentreX = (8 + 4.5) * hmtest::kCdgTileWidth / hmtest::kCdgWidth;
constexpr double kGreenCentreX = (33 + 4.5) * hmtest::kCdgTileWidth / hmtest::kCdgWidth;

// The mean colour of a 5 x 5 patch at (x, y) in fractions of the image.
wxColour PatchAt(const wxImage& image, double x, double y) {
  const int cx = static_cast<int>(x * image.GetWidth()), cy = static_cast<int>(y * image.GetHeight());
  int sum[3] = {0, 0, 0}, count = 0;
  for (int py = cy - 2; py <= cy + 2; ++py)
    for (int px = cx - 2; px <= cx + 2; ++px) {
      if (px < 0 || py < 0 || px >= image.GetWidth() || py >= image.GetHeight()) continue;
      sum[0] += image.GetRed(px, py);
      sum[1] += image.GetGreen(px, py);
      sum[2] += image.GetBlue(px, py);
      ++count;
    }
  if (!count) return wxColour(0, 0, 0);
  return wxColour(sum[0] / count, sum[1] / count, sum[2] / count);
}

bool IsColour(const wxColour& c, int r, int g, int b) {
  return std::abs(c.Red() - r) < 60 && std::abs(c.Green() - g) < 60 && std::abs(c.Blue() - b) < 60;
}

// Light blue text pixels (the heading's colour) in a band of rows given as
// fractions from the top.
int HeadingPixels(const wxImage& image, double from, double to) {
  int lit = 0;
  for (int y = static_cast<int>(from * image.GetHeight()); y < static_cast<int>(to * image.GetHeight()); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetBlue(x, y) > 120 && image.GetBlue(x, y) > image.GetRed(x, y) + 20 &&
          image.GetGreen(x, y) < image.GetBlue(x, y) - 20)
        ++lit;
  return lit;
}

std::string Describe(const wxColour& c) {
  return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue());
}

class KaraokeSingersProgramTest : public hmtest::StartedProgramFixture {};

TEST_F(KaraokeSingersProgramTest, DroppedTracksShowOnTheOutputAndTheNextPlaysOnDeckA) {
  const std::string mp3 = FMusic / "song.mp3";
  const std::string cdg = FMusic / "song.cdg";
  const std::string zip = FMusic / "song.zip";
  ASSERT_TRUE(hmtest::WriteCdgBlocks(cdg, 10.0, kCdgPalette, kCdgBlocks));
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=10", "-c:a", "libmp3lame", mp3}));
  ASSERT_TRUE(hmtest::WriteZip(zip, {{"song.mp3", hmtest::TempFolder::ReadFile(mp3)},
                                     {"song.cdg", hmtest::TempFolder::ReadFile(cdg)}}));
  ASSERT_NE(StartApplication(), nullptr);
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);
  SetVideoCrossfader(0.0f);

  QVCustomControl* button = FindSkinControl("karaoke_singers", -1);
  ASSERT_NE(button, nullptr);
  PressAndRelease(button);
  QVKaraokeSingersListFrame* frame = GetKaraokeSingersListFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsShown());

  // Tracks dragged from a playlist arrive at the list's drop target; each
  // is given the name the dialog answers.
  auto* target = dynamic_cast<CQVDropTarget*>(frame->GetListView()->GetDropTarget());
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target->FElementCallback, nullptr);
  TQVListElement track;
  track.SetText(kColumnFileName, wxString::FromUTF8(zip));
  track.SetText(kColumnArtist, "Artist");
  track.SetText(kColumnTitle, "Song");
  hmtest::AnsweringDialogGateway answers;
  for (const char* singer : {"Ann", "Bob"}) {
    answers.FTextAnswer = singer;
    target->FElementCallback(&track, target->FWindow, target->FId, 0, 0, 0, nullptr);
  }
  ASSERT_EQ(frame->GetQueue().GetCount(), 2);
  EXPECT_TRUE(RunUntil([] { return GetAdoptedVideoTextItemCount() == 3; }, 30s))
      << "the output draws the heading and both singers";

  auto* load = dynamic_cast<wxButton*>(frame->FindWindow(QVKaraokeSingersListFrame::kIdLoadNext));
  ASSERT_NE(load, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, QVKaraokeSingersListFrame::kIdLoadNext);
  load->Command(click);
  EXPECT_EQ(frame->GetQueue().GetCount(), 1) << "deck A accepted the load";
  CSoundSource* deck = g_decks[0];
  ASSERT_TRUE(RunUntil([&] { return deck->IsSongReady() != 0; }, 60s)) << "the karaoke zip opens on deck A";
  EXPECT_TRUE(RunUntil([] { return GetAdoptedVideoTextItemCount() == 2; }, 30s)) << "Bob is next";

  // Played, the CD+G picture reaches the output under the heading.
  auto* play = FindSkinControlAs<CQVButton>("deck_play_pause", 0);
  ASSERT_NE(play, nullptr);
  PressAndRelease(play);
  ASSERT_TRUE(RunUntil(
      [] {
        CVideoSourceRenderer* renderer = GetVideoSourceRenderer(0);
        return renderer && renderer->IsStarted() && renderer->GetShownTime() >= 0.5;
      },
      60s))
      << "deck A's CD+G pictures reach the output";
  QVVideoPreviewFrame* output = GetVideoFrame();
  ASSERT_TRUE(output && output->GetCanvas());
  const unsigned long window = platform::X11WindowIdOf(output->GetCanvas()->GetHandle());
  wxImage shown;
  auto drawn = [&] {
    shown = hmtest::ReadX11Window(window);
    return shown.IsOk() && IsColour(PatchAt(shown, kRedCentreX, kBlockCentreY), 255, 0, 0) &&
           IsColour(PatchAt(shown, kGreenCentreX, kBlockCentreY), 0, 255, 0) &&
           IsColour(PatchAt(shown, 0.5, kBlockCentreY), 0, 0, 0) && HeadingPixels(shown, 0.1, 0.3) > 20;
  };
  const bool wasDrawn = RunUntil(drawn, 10s);
  ASSERT_TRUE(shown.IsOk()) << "the output shows frames";
  EXPECT_TRUE(wasDrawn) << "red block " << Describe(PatchAt(shown, kRedCentreX, kBlockCentreY)) << ", green block "
                        << Describe(PatchAt(shown, kGreenCentreX, kBlockCentreY)) << ", gap "
                        << Describe(PatchAt(shown, 0.5, kBlockCentreY)) << ", heading pixels "
                        << HeadingPixels(shown, 0.1, 0.3) << " in " << shown.GetWidth() << "x" << shown.GetHeight();
  if (const char* folder = std::getenv("HM_SCREENSHOT_DIR")) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    shown.SaveFile(wxString::FromUTF8(std::string(folder) + "/karaoke-output.png"), wxBITMAP_TYPE_PNG);
  }

  // Deck A is busy: the last singer goes to deck B, and no one is waiting.
  load->Command(click);
  EXPECT_EQ(frame->GetQueue().GetCount(), 0);
  EXPECT_TRUE(RunUntil([] { return g_decks[1]->IsSongReady() != 0; }, 60s));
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
