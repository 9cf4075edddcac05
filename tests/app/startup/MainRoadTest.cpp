// The main road through the started program: a song file dropped on deck A
// loads, the play button plays it through the mixer and the sound device
// (the virtual one, captured), the deck names the song by its tags and the
// History list remembers it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/dataobj.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/startup/ApplicationCore.h"
#include "app/startup/HalvorsmereApp.h"
#include "app/core/SkinControlAccess.h"
#include "app/main/SubsystemHooks.h"
#include "audio/deck/SoundSource.h"
#include "common/QVPreferences.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/CQVDropTarget.h"
#include "platform/SoundDevice.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/loading/QVMainWindow.h"
#include "support/AnsweringDialogGateway.h"
#include "support/FfmpegTool.h"
#include "support/TempFolder.h"
#include "app/StartedProgramFixture.h"
#include "support/WxTestApp.h"

#include <taglib/id3v2tag.h>
#include <taglib/wavfile.h>

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int kSongFrames = 3 * kRate;

// A song the capture can be matched against: noise whose loudness swells
// and fades, at a different pace on each channel, never silent.
std::vector<int16_t> MakeSong() {
  std::vector<int16_t> song(2 * static_cast<std::size_t>(kSongFrames));
  const double periods[2] = {5000.0, 7919.0};
  uint32_t state = 12345;
  for (int f = 0; f < kSongFrames; ++f) {
    for (int c = 0; c < 2; ++c) {
      const double envelope = 0.05 + 0.15 * (1.0 + std::sin(f * 2.0 * M_PI / periods[c] + c));
      state = state * 1664525u + 1013904223u;
      const double noise = static_cast<int32_t>(state >> 8) / 8388608.0 - 1.0;
      song[2 * f + c] = static_cast<int16_t>(std::lrint(noise * envelope * 32767.0));
    }
  }
  return song;
}

// The song as a WAV file with its artist and title as tags.
bool WriteTaggedWav(const std::string& folder, const std::vector<int16_t>& song, const std::string& wav) {
  const std::string raw = folder + "/song.raw";
  FILE* file = std::fopen(raw.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(song.data(), sizeof(int16_t), song.size(), file) == song.size();
  std::fclose(file);
  if (!written || !hmtest::RunFfmpeg({"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", raw, "-metadata",
                                      "artist=Road Artist", "-metadata", "title=Road Title", "-c:a", "pcm_s16le",
                                      wav}))
    return false;
  // The tag reader takes a WAV's names from its ID3 chunk; ffmpeg writes
  // only the RIFF list, so the ID3 tag is added here.
  TagLib::RIFF::WAV::File tagged(wav.c_str());
  if (!tagged.isValid()) return false;
  tagged.ID3v2Tag()->setArtist("Road Artist");
  tagged.ID3v2Tag()->setTitle("Road Title");
  return tagged.save();
}

// The loudness of channel c in blocks of 441 frames, from frame first on.
std::vector<double> Loudness(const std::vector<int16_t>& frames, int c, int first, int blocks) {
  std::vector<double> out(static_cast<std::size_t>(blocks));
  for (int b = 0; b < blocks; ++b) {
    double sum = 0;
    for (int f = 0; f < 441; ++f) {
      const double x = frames[2 * static_cast<std::size_t>(first + 441 * b + f) + c];
      sum += x * x;
    }
    out[static_cast<std::size_t>(b)] = std::sqrt(sum / 441);
  }
  return out;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= static_cast<double>(a.size());
  mb /= static_cast<double>(b.size());
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

class MainRoadTest : public hmtest::StartedProgramFixture {};

TEST_F(MainRoadTest, ADroppedSongPlaysThroughTheDeviceNamedAndRemembered) {
  const std::vector<int16_t> song = MakeSong();
  const std::string wav = FMusic / "road.wav";
  ASSERT_TRUE(WriteTaggedWav(FMusic.Path(), song, wav));

  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  // The virtual device, whatever cards the machine has.
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);
  CQVBrowser* browser = GetBrowser();
  ASSERT_NE(browser, nullptr);
  CQVAbstractList* history = browser->GetSlotList(browser->FSlotHistory);
  ASSERT_NE(history, nullptr);
  const int historyRows = history->GetCount();

  // Drop the file on deck A's song name as the toolkit hands it over.
  QVCustomControl* name = FindSkinControl("deck_songname", 0);
  ASSERT_NE(name, nullptr);
  auto* target = dynamic_cast<CQVDropTarget*>(name->GetDropTarget());
  ASSERT_NE(target, nullptr) << "deck A's song name takes drops";
  wxFileDataObject files;
  files.AddFile(wxString::FromUTF8(wav));
  std::vector<char> bytes(files.GetDataSize());
  ASSERT_TRUE(files.GetDataHere(bytes.data()));
  ASSERT_TRUE(target->Data()->SetData(wxDataFormat(wxDF_FILENAME), bytes.size(), bytes.data()));
  target->Deliver(5, 5, wxDragCopy);

  auto* label = FindSkinControlAs<CQVStaticText>("deck_songname", 0);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(RunUntil([&] { return label->GetText() == "Road Artist - Road Title"; }, 30s))
      << "the song name shows \"" << label->GetText() << "\"";
  // The GUI tick collects what the list loaders read every tenth tick;
  // collecting here too keeps the wait short.
  EXPECT_TRUE(RunUntil(
      [&] {
        browser->CollectLoaderResults();
        return history->GetCount() == historyRows + 1;
      },
      30s))
      << "History has " << history->GetCount() << " rows";
  CSoundSource* deck = g_decks[0];
  // Loaded whole and analysed, so no gain changes while it plays.
  ASSERT_TRUE(RunUntil([&] { return deck->GetLength() == kSongFrames && deck->FLoadState.load() == kDeckLoadAnalysed; },
                       60s));

  // Press play as a controller or shortcut would, and capture what the
  // device plays: the whole song and some time before it.
  const int captureFrames = kSongFrames + 2 * kRate;
  const std::size_t captureBytes = 4 * static_cast<std::size_t>(captureFrames);
  platform::StartVirtualSoundCapture(captureBytes);
  auto* play = FindSkinControlAs<CQVButton>("deck_play_pause", 0);
  ASSERT_NE(play, nullptr);
  PressAndRelease(play);
  EXPECT_TRUE(RunUntil([] { return platform::GetVirtualSoundCaptureSize() >= captureBytes; }, 60s));
  const std::vector<uint8_t> captured = platform::TakeVirtualSoundCapture();
  std::vector<int16_t> out(captured.size() / 2);
  std::memcpy(out.data(), captured.data(), out.size() * sizeof(int16_t));
  const int frames = static_cast<int>(out.size() / 2);
  ASSERT_GT(frames, kSongFrames);
#if defined(__SANITIZE_THREAD__)
  // Instrumented, the program's audio path cannot keep real time on a busy
  // machine: here its threads are checked, the sound in the other builds.
  return;
#endif

  // The song starts where the capture first leaves silence. The channel's
  // equaliser shifts phases even when flat, so the shape compared is the
  // loudness of each channel over time, which gains and phase leave alone
  // but a wrong song, speed, position or channel, or a gap, would not.
  int start = 0;
  while (start < frames && std::abs(out[2 * static_cast<std::size_t>(start)]) < 64) ++start;
  ASSERT_LT(start, frames - kSongFrames / 2) << "the song never shows in the capture";
  const int blocks = (std::min(kSongFrames, frames - start - 200) - 200) / 441;
  ASSERT_GT(blocks, kSongFrames / 441 / 2) << "the capture holds most of the song";
  for (int c = 0; c < 2; ++c) {
    const std::vector<double> expected = Loudness(song, c, 0, blocks);
    double best = -1;
    for (int offset = std::max(0, start - 200); offset <= start + 200; offset += 4)
      best = std::max(best, Correlation(Loudness(out, c, offset, blocks), expected));
    EXPECT_GT(best, 0.98) << "channel " << c << " follows the song";
  }
}

}  // namespace
