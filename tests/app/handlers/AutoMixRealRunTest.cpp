// One real run of the started program: three generated tracks are analysed
// by the background worker, then automix plays them one after the other on
// decks B, A and B, crossfading between them, out of the virtual device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/startup/ApplicationCore.h"
#include "app/handlers/AutoMix.h"
#include "app/handlers/BackgroundAnalysis.h"
#include "app/startup/HalvorsmereApp.h"
#include "app/core/SkinControlAccess.h"
#include "app/main/SubsystemHooks.h"
#include "audio/deck/SoundSource.h"
#include "common/QVPreferences.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"
#include "platform/SoundDevice.h"
#include "skin/controls/CQVSlider.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/loading/QVMainWindow.h"
#include "support/AnsweringDialogGateway.h"
#include "support/TempFolder.h"
#include "app/BeatTrack.h"
#include "app/StartedProgramFixture.h"
#include "support/WxTestApp.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int kTrackSeconds = 6;
constexpr std::size_t kCaptureBytes = 4u * kRate * 3;  // three seconds

// A drum-like track at 120 BPM: a decaying low thump on every beat over a
// quiet hum whose pitch tells the tracks apart.
bool WriteTrack(const std::string& path, double humHz) {
  return hmtest::WriteBeatTrack(path, 120.0, humHz, kTrackSeconds);
}

class AutoMixRealRunTest : public hmtest::StartedProgramFixture {};

TEST_F(AutoMixRealRunTest, ThreeAnalysedTracksPlayThroughWithCrossfades) {
  const std::vector<std::string> tracks = {FMusic / "first.wav", FMusic / "second.wav", FMusic / "third.wav"};
  const double hums[] = {220.0, 330.0, 440.0};
  for (std::size_t i = 0; i < tracks.size(); ++i) ASSERT_TRUE(WriteTrack(tracks[i], hums[i]));

  hmtest::AnsweringDialogGateway gateway;  // answers OK to "analyse all"
  ASSERT_NE(StartApplication(), nullptr);
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);
  g_preferences->SetInt("AutoMixFadeTime", 10, 0, 0);
  CQVBrowser* browser = GetBrowser();
  ASSERT_NE(browser, nullptr);
  CQVAbstractList* automix = browser->GetSlotList(browser->FSlotAutomix);
  ASSERT_NE(automix, nullptr);
  for (const std::string& track : tracks) automix->AddFile(wxString::FromUTF8(track), 0, wxString());
  ASSERT_EQ(automix->GetCount(), 3);

  // The playlist's "analyse all" on the automix list; the worker takes one
  // file per wake-up and the GUI tick hands the results to the list.
  auto* view = FindSkinControlAs<CQVPlaylist>("playlist", -1);
  ASSERT_NE(view, nullptr);
  view->SetList(automix, 1);
  QueueAllForAnalysis(-1, -1, -1);
  auto waveformOf = [](const std::string& track) {
    return GetStripesFolder().utf8_string() + track.substr(track.rfind('/') + 1) + ".zs2";
  };
  auto analysed = [&] {
    for (int i = 0; i < automix->GetCount(); ++i) {
      wxString time;
      automix->GetElementText(i, kColumnTime, time);
      struct stat st{};
      if (time != "00:06" || stat(waveformOf(tracks[static_cast<std::size_t>(i)]).c_str(), &st) != 0) return false;
    }
    return true;
  };
  ASSERT_TRUE(RunUntil(analysed, 30s)) << "every track has its waveform file and its row the analysed length";

  // Automix from the crossfader's middle: deck B takes the first track.
  g_preferences->SetInt("AutoMixOn", 1, 0, 0);
  auto* crossfader = FindSkinControlAs<CQVSlider>("crossfader", -1);
  ASSERT_NE(crossfader, nullptr);
  crossfader->SetMin(0);
  crossfader->SetMax(127);
  crossfader->SetValue(63, 0);
  AutoMixSkip(0, 0, -1);

  // Record which track each deck plays as automix goes on.
  std::vector<std::string> played;
  int fades = 0, wasFading = g_autoMixFading;
  auto follow = [&] {
    for (int deck = 0; deck < 2; ++deck) {
      CSoundSource* source = g_decks[deck];
      if (!source || !source->IsPlaying()) continue;
      const std::string path = source->GetFilePath().utf8_string();
      // A deck told to play while its song still loads has no path yet.
      if (path.empty() || std::find(played.begin(), played.end(), path) != played.end()) continue;
      played.push_back(path);
      // Deck A's track: what the device plays from here on is captured.
      if (deck == 0) platform::StartVirtualSoundCapture(kCaptureBytes);
    }
    if (wasFading && !g_autoMixFading) ++fades;
    wasFading = g_autoMixFading;
    return fades == 3;
  };
  ASSERT_TRUE(RunUntil(follow, 60s)) << fades << " fades, " << played.size() << " tracks";
  EXPECT_EQ(played, tracks);
  EXPECT_EQ(automix->GetCount(), 0);
  EXPECT_EQ(crossfader->GetValue(), 127) << "the third fade ends on deck B";
  EXPECT_EQ(g_decks[1]->GetFilePath().utf8_string(), tracks[2]);
  EXPECT_TRUE(g_decks[1]->IsPlaying());

  // The device played deck A's track, not silence. (The mixer follows the
  // crossfader slider through the mixer handlers, which this test leaves
  // out: it stays on deck A's side.)
  EXPECT_TRUE(RunUntil([] { return platform::GetVirtualSoundCaptureSize() >= kCaptureBytes; }, 20s));
  const std::vector<uint8_t> captured = platform::TakeVirtualSoundCapture();
  int loud = 0;
  for (std::size_t i = 0; i + 1 < captured.size(); i += 2)
    if (std::abs(static_cast<int16_t>(captured[i] | (captured[i + 1] << 8))) > 1000) ++loud;
  EXPECT_GT(loud, 1000);
}

}  // namespace
