// A generated WAV file plays on deck A through its mixer channel, the mixer
// and the router to the virtual sound device through the eight-segment pump;
// what the device captured is the file's signal as the deck scales it
// (0.00003 per step) and the pump converts it (32,000 for full scale).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "analysis/KeySignals.h"
#include "audio/devices/AudioDeviceIndex.h"
#include "audio/devices/QVAudioDevice.h"
#include "audio/devices/QVAudioRouter.h"
#include "audio/DeckOnMixer.h"
#include "platform/SoundDevice.h"
#include "support/FullScaleNoise.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int kSongFrames = 3 * kRate;
constexpr int kCaptureFrames = 2 * kRate;  // two seconds through the device
constexpr int kRampFrames = 100;       // the channel's gain glides in

// Noise, different on each channel: unlike a tone it never repeats, so the
// song's start in the capture is found at exactly one offset.
std::vector<short> Song() {
  const std::vector<float> noise = FullScaleNoise(kSongFrames, 63);
  std::vector<short> s(noise.size());
  for (std::size_t i = 0; i < noise.size(); ++i) s[i] = static_cast<short>(std::lrint(15000 * noise[i]));
  return s;
}

int Expected(short sample) { return static_cast<int>(std::lrint(sample * 0.00003f * 32000.0f)); }

}  // namespace

TEST(RouterEndToEnd, DeckThroughMixerAndRouterToTheVirtualDevice) {
  hmtest::TempFolder folder;
  const std::vector<short> song = Song();
  ASSERT_TRUE(keytest::WriteWav(folder / "song.wav", song, 2, kRate));

  audiotest::DeckOnMixer played(folder.Path());
  ASSERT_TRUE(played.Load(folder / "song.wav"));
  CSoundSource& deck = played.Deck();

  InitAudioDevices();
  const int device = FindAudioDevice("Null output (virtual)", 0);
  ASSERT_GE(device, 0);
  CQVAudioRouter router(&played.Mixer(), nullptr, nullptr, 0);
  const std::size_t bytes = 4 * static_cast<std::size_t>(kCaptureFrames);
  platform::StartVirtualSoundCapture(bytes);
  // Segments of 2,048 frames leave the pump slack on a loaded machine.
  router.OpenDevices(device, -1, 16384, nullptr, 0);
  ASSERT_EQ(router.GetMainDevice()->GetKind(), CQVAudioDevice::kKindDirectSound);
  for (int d = 0; d < 4; ++d) router.SetDeckOutput(d, 1);
  router.SetSamplerMicOutput(1);
  EXPECT_EQ(router.GetMasterMode(), 1);
  deck.PlayPause(1);
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (platform::GetVirtualSoundCaptureSize() < bytes && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(5ms);
  router.Close();
  ExitAudioDevices();
  const std::vector<uint8_t> captured = platform::TakeVirtualSoundCapture();
  ASSERT_EQ(captured.size(), bytes);
  std::vector<int16_t> out(captured.size() / 2);
  std::memcpy(out.data(), captured.data(), captured.size());

  // The device plays silence until the deck's sound reaches it, and the
  // song's first frames may be cut or glide in there: find the capture's first
  // sound, then the one song frame that carries on from it on both channels.
  int first = 0;
  while (first < kCaptureFrames / 2 && out[2 * first] == 0 && out[2 * first + 1] == 0) ++first;
  ASSERT_LT(first, kCaptureFrames / 2) << "the song never shows in the capture";
  const int from = first + kRampFrames;
  auto matchesAt = [&](int songFrame) {
    for (int i = 0; i < 2 * 500; ++i)
      if (std::abs(out[2 * from + i] - Expected(song[2 * songFrame + i])) > 1) return false;
    return true;
  };
  int start = 0;  // the song frame at capture frame `from`
  while (start < kSongFrames - kCaptureFrames && !matchesAt(start)) ++start;
  ASSERT_LT(start, kSongFrames - kCaptureFrames) << "the capture does not carry the song";
  for (int f = from; f < kCaptureFrames; ++f) {
    const int g = start + f - from;
    ASSERT_NEAR(out[2 * f], Expected(song[2 * g]), 1) << f;
    ASSERT_NEAR(out[2 * f + 1], Expected(song[2 * g + 1]), 1) << f;
  }
  deck.PlayPause(0);
}
