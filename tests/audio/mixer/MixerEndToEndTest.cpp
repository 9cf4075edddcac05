// A generated 10-second WAV file played by deck A through its mixer channel
// and the mixer, rendered in 4,410-frame pieces like a device callback, with
// the master bus written by the WAV writer: the file written holds the file
// read, scaled as the deck scales 16-bit samples and glided in by the
// channel's gain ramp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/codecs/CodecChain.h"
#include "audio/codecs/DecoderWAV.h"
#include "audio/DeckOnMixer.h"
#include "support/TempFolder.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 10 * kRate;
constexpr int kPiece = 4410;
constexpr float kDeckScale = 0.00003f;  // what the deck makes of a 16-bit sample
constexpr int kRampFrames = 100;

std::vector<short> Song() {
  std::vector<short> s(2 * static_cast<size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    s[2 * i] = static_cast<short>(std::lrint(12000 * std::sin(2 * M_PI * 220 * t) + 6000 * std::sin(2 * M_PI * 3100 * t)));
    s[2 * i + 1] = static_cast<short>(std::lrint(-9000 * std::sin(2 * M_PI * 555 * t * (1 + t / 20))));
  }
  return s;
}

bool WriteWav(const std::string& path, const void* frames, int count, int bits) {
  CDecoderWAV writer(kCodecOwnerAnalyzer);
  TQVAudioFormat format;
  format.FSampleRate = kRate;
  format.FChannels = 2;
  format.FContainerBits = format.FSampleBits = bits;
  if (!writer.Open(wxString::FromUTF8(path), &format, 1)) return false;
  const bool ok = writer.Write(frames, count) == count;
  writer.Close();
  return ok;
}

}  // namespace

TEST(MixerEndToEnd, DeckThroughChannelAndMixerToAWavFile) {
  hmtest::TempFolder folder;
  const std::vector<short> song = Song();
  ASSERT_TRUE(WriteWav(folder / "song.wav", song.data(), kFrames, 16));

  audiotest::DeckOnMixer played(folder.Path());
  ASSERT_TRUE(played.Load(folder / "song.wav"));
  CSoundSource& deck = played.Deck();
  CQVAudioMixer& mixer = played.Mixer();
  ASSERT_EQ(deck.GetLength(), kFrames);

  deck.PlayPause(1);
  std::vector<float> master(2 * static_cast<size_t>(kFrames));
  std::vector<float> deckA(2 * kPiece), sampler(2 * kPiece), cue(2 * kPiece);
  float* decks[4] = {deckA.data(), nullptr, nullptr, nullptr};
  for (int done = 0; done < kFrames; done += kPiece) {
    float* at = master.data() + 2 * static_cast<size_t>(done);
    mixer.Render(decks, sampler.data(), cue.data(), at, kPiece);
    // Master gain 1: deck bus A is the master, but for the master's flush of
    // the channel's 1e-25 guard values.
    for (int v = 0; v < 2 * kPiece; ++v) ASSERT_NEAR(deckA[v], at[v], 1e-20) << done + v / 2;
  }
  ASSERT_TRUE(WriteWav(folder / "master.wav", master.data(), kFrames, 32));

  const std::string bytes = hmtest::TempFolder::ReadFile(folder / "master.wav");
  ASSERT_EQ(bytes.size(), CDecoderWAV::kHeaderBytes + sizeof(float) * 2 * kFrames);
  std::vector<float> written(2 * static_cast<size_t>(kFrames));
  std::memcpy(written.data(), bytes.data() + CDecoderWAV::kHeaderBytes, sizeof(float) * written.size());

  // The gain glides in over the first 100 frames, then the output is the
  // input itself (the deck's interpolation delay at rate 1 is 0 frames).
  for (int f = 0; f < kRampFrames; ++f) {
    const double g = std::pow(2.0, (f + 1) / 100.0) - 1.0;
    ASSERT_NEAR(written[2 * f], song[2 * f] * kDeckScale * g, 1e-6) << f;
  }
  // The deck fades out its last frames at the song end. Silent samples keep
  // a trace (1e-25) of the denormal guards.
  for (int f = kRampFrames; f < kFrames - kPiece; ++f) {
    ASSERT_NEAR(written[2 * f], song[2 * f] * kDeckScale, 1e-20) << f;
    ASSERT_NEAR(written[2 * f + 1], song[2 * f + 1] * kDeckScale, 1e-20) << f;
  }
  float l, r;
  mixer.GetMasterVU(&l, &r);
  EXPECT_NEAR(l, 20 * std::log10(std::sqrt((12000.0 * 12000 + 6000.0 * 6000) / 2) * kDeckScale), 0.2);
  deck.PlayPause(0);
}
