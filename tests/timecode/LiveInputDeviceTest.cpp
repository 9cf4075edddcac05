// End to end: a generated timecode signal on the virtual device's line input
// reaches the live input through the audio router and steers the deck.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"
#include "audio/devices/AudioDeviceIndex.h"
#include "audio/devices/QVAudioRouter.h"
#include "platform/SoundDevice.h"
#include "timecode/CLiveInputSource.h"
#include "timecode/TimecodeSignals.h"

namespace {

// The virtual device alone, without ASIO or PortAudio.
std::vector<platform::TSoundDeviceInfo> VirtualOnly() { return {platform::ListSoundDevices().back()}; }
// Returns zero for three entries of the table: the ASIO list, the ASIO count and the PortAudio
// count.
int NoDrivers() { return 0; }
void Nothing() {}

// The router keeps raw pointers to the lines and the microphone, so it is declared last and
// destroyed first.
class LiveInputDeviceTest : public ::testing::Test {
 protected:
  LiveInputDeviceTest() {
    // The default table is the starting point, so entries not replaced below keep their real
    // functions. It is installed by address and before the devices are initialised, and the member
    // must live until the destructor installs nullptr again.
    FTable = DefaultAudioBackends();
    FTable.ListSoundDevices = &VirtualOnly;
    FTable.BuildAsioDriverList = &NoDrivers;
    FTable.GetAsioDriverCount = &NoDrivers;
    FTable.EnumeratePortAudioDevices = &Nothing;
    FTable.TerminatePortAudio = &Nothing;
    FTable.GetPortAudioDeviceCount = &NoDrivers;
    SetAudioBackends(&FTable);
    InitAudioDevices();
    InstallLiveInputHook();
    FDeck = std::make_unique<CSoundSource>(0, wxString("/nonexistent/"),
                                           std::make_unique<decktest::FakeDeckReader>(120 * 44100), 0);
    FDeck->LoadSong(wxString("song.fake"), 0, nullptr, 0);
    FDeck->LoaderTick();
    FDeck->SetExternalControl(1);
    FLine = std::make_unique<CLiveInputSource>(FDeck.get(), 4410);
    FLines[0] = FLine.get();
    // Slot 0 of FOthers stays empty, because FLines[0] is the line that has the deck. The other
    // three have no deck to steer.
    for (int d = 1; d < 4; ++d) {
      FOthers[d] = std::make_unique<CLiveInputSource>(nullptr, 4410);
      FLines[d] = FOthers[d].get();
    }
    FMic = std::make_unique<CLiveInputSource>(nullptr, 4410);
    FRouter = std::make_unique<CQVAudioRouter>(nullptr, FLines, FMic.get(), 0);
    FRouter->SetBusRenderer(&RenderLine, FLine.get());
  }
  ~LiveInputDeviceTest() override {
    // The router closes while the line its renderer draws on still exists, and before the device
    // list and the backend table are taken away.
    FRouter->Close();
    platform::SetVirtualSoundInput({}, 0);
    ExitAudioDevices();
    SetAudioBackends(nullptr);
  }
  // Deck A's bus is what its line input renders: the steered deck.
  static void RenderLine(void* line, float* deckBuses[4], float*, float*, float*, int frames) {
    // Only the first bus is written; the pointer comes back as the context given to
    // SetBusRenderer.
    static_cast<CLiveInputSource*>(line)->Render(deckBuses[0], frames);
  }

  TQVAudioBackends FTable{};
  std::unique_ptr<CSoundSource> FDeck;
  std::unique_ptr<CLiveInputSource> FLine;
  std::unique_ptr<CLiveInputSource> FOthers[4];
  CLiveInputSource* FLines[4] = {};
  std::unique_ptr<CLiveInputSource> FMic;
  std::unique_ptr<CQVAudioRouter> FRouter;
};

TEST_F(LiveInputDeviceTest, TimecodeOnTheVirtualLineInputSteersTheDeckRate) {
  ASSERT_EQ(GetAudioDeviceInputChannels(0), platform::kVirtualSoundInputChannels);
  FRouter->OpenDevices(0, -1, 2048, nullptr, 0);
  FRouter->SetDeckInput(0, 1);  // channels 1/2
  const struct {
    int type;
    double speed;
  } cases[] = {{0, 0.8}, {1, 0.8}, {1, -1.1}};
  for (const auto& c : cases) {
    if (c.type == 0) {
      platform::SetVirtualSoundInput(tctest::NativeLoop16(c.speed, 8.0, 4480.0 * 20 + 0.25), 2);
    } else {
      platform::SetVirtualSoundInput(tctest::PilotLoop16(c.speed, 400), 2);
    }
    FLine->SetTimecodeType(c.type);
    FLine->SetTimecodeControl(1);
    // Held for a quarter of a second, within 1 %.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int held = 0;
    // One reading outside the tolerance sets the count back to 0, so a rate that merely passes
    // through the target does not count. At speed 0.8 the rate must lie between 0.792 and 0.808
    // for 25 polls of 10 ms in a row. The deadline ends a case that never settles, and the count
    // then falls short of 25.
    while (held < 25 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // The tolerance takes the absolute speed: for -1.1 it is 0.011, where a signed one would be
      // negative and never met.
      held = std::fabs(FDeck->GetTargetRate() - c.speed) < 0.01 * std::fabs(c.speed) ? held + 1 : 0;
    }
    EXPECT_EQ(held, 25) << "type " << c.type << " speed " << c.speed << ": rate " << FDeck->GetTargetRate();
  }
}

}  // namespace
