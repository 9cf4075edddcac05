/*
 * Checks the single index space laid over three kinds of back end, with fakes that offer three
 * sound cards at 0 to 2, two ASIO drivers at 3 and 4 and two WASAPI devices at 5 and 6. Names,
 * channels, searches and CQVAudioDevice::Open all take these indices. The back ends are installed
 * globally, so each test sets up its own before it asks for a device.
 */
#include "audio/devices/AudioDeviceIndex.h"

#include <gtest/gtest.h>

#include <cstring>

#include "audio/devices/QVAudioDevice.h"
#include "support/AnsweringDialogGateway.h"
#include "audio/FakeAudioBackends.h"

namespace {

TEST(AudioDeviceIndex, BackEndsInOneIndexSpace) {
  hmtest::FakeAudioBackends backends;
  EXPECT_EQ(GetAudioDeviceCount(0, 0), 3);  // the BCD device is not offered
  EXPECT_EQ(GetAudioDeviceCount(1, 0), 5);
  EXPECT_EQ(GetAudioDeviceCount(1, 1), 7);
  // The flags add the ASIO and the WASAPI devices to the count without renumbering anything: the
  // count here is 5, yet the WASAPI devices stay at 5 and 6.
  EXPECT_EQ(GetAudioDeviceCount(0, 1), 5);
  char name[kAudioDeviceNameSize];
  const struct {
    int index;
    int ok;
    const char* name;
    int inputs;
    int outputs;
  } cases[] = {
      {0, 1, "Speakers (Alpha)", 0, 2}, {1, 1, "Line Out (Beta)", 0, 2}, {2, 1, "Gamma Card", 0, 2},
      {3, 1, "ASIO Delta", 2, 3},       {4, 1, "ASIO Epsilon", 4, 4},    {5, 1, "Zeta (WASAPI)", 2, 2},
      {6, 1, "Eta (WASAPI)", 2, 2},     {7, 0, "", 0, 0},                {-1, 0, "", 0, 0},
  };
  for (const auto& c : cases) {
    // Shows that a failed lookup empties the buffer instead of leaving the old name.
    std::strcpy(name, "stale");
    EXPECT_EQ(GetAudioDeviceName(c.index, name), c.ok) << c.index;
    EXPECT_STREQ(name, c.name) << c.index;
    EXPECT_EQ(GetAudioDeviceInputChannels(c.index), c.inputs) << c.index;
    EXPECT_EQ(GetAudioDeviceOutputChannels(c.index), c.outputs) << c.index;
  }
  EXPECT_EQ(GetAudioDeviceName(0, nullptr), 0);
  // A name cut to the buffer stays whole characters.
  char small[6];
  // Six bytes hold five characters and the terminator. A shortened name still counts as success.
  EXPECT_EQ(GetAudioDeviceName(3, small, sizeof small), 1);
  EXPECT_STREQ(small, "ASIO ");
}

TEST(AudioDeviceIndex, ChannelNamesAndFinding) {
  hmtest::FakeAudioBackends backends;
  char name[kAudioDeviceNameSize];
  // The first argument is 1 for outputs and 0 for inputs. A sound card channel is valid but
  // nameless, so success comes with an empty string.
  EXPECT_EQ(GetAudioDeviceChannelName(1, 0, 0, name), 1);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(GetAudioDeviceChannelName(1, 3, 2, name), 1);
  EXPECT_STREQ(name, "Out 3");
  EXPECT_EQ(GetAudioDeviceChannelName(0, 3, 1, name), 1);
  EXPECT_STREQ(name, "In 2");
  EXPECT_EQ(GetAudioDeviceChannelName(1, 3, 3, name), 0);
  // The WASAPI device at 5 has two outputs but offers no channel names, so this fails although the
  // channel exists.
  EXPECT_EQ(GetAudioDeviceChannelName(1, 5, 0, name), 0);
  EXPECT_EQ(GetAudioDeviceChannelName(1, 9, 0, name), 0);

  // With 0 the whole name must match, with 1 a part is enough; both ignore case and the lowest
  // matching index wins.
  EXPECT_EQ(FindAudioDevice("line out (beta)", 0), 1);
  EXPECT_EQ(FindAudioDevice("Eta (WASAPI)", 0), 6);
  EXPECT_EQ(FindAudioDevice("asio epsilon", 0), 4);
  EXPECT_EQ(FindAudioDevice("Eta", 0), -1);
  EXPECT_EQ(FindAudioDevice("ETA", 1), 1);      // "Line Out (Beta)"
  EXPECT_EQ(FindAudioDevice("ETA (", 1), 5);  // "Zeta (WASAPI)" before "Eta (WASAPI)"
  EXPECT_EQ(FindAudioDevice("asio", 1), 3);
  EXPECT_EQ(FindAudioDevice("BCD3000", 1), -1);
  EXPECT_EQ(FindAudioDevice("nothing", 1), -1);
  EXPECT_EQ(FindAudioDevice(nullptr, 1), -1);
}

TEST(AudioDeviceIndex, OpenClampsTheIndexAndReportsAFailedStream) {
  hmtest::FakeAudioBackends backends;
  hmtest::AnsweringDialogGateway gateway;
  CQVAudioDevice device;
  // Index 99 is clamped to the last device, 6, whose stream fails to open. The kind stays set
  // after the failure, so it does not tell whether sound is running; the latency of 0 does differ.
  device.Open(99, nullptr, nullptr, 2048, nullptr, nullptr, 0);
  EXPECT_EQ(device.GetIndex(), 6);
  EXPECT_EQ(device.GetKind(), CQVAudioDevice::kKindPortAudio);
  EXPECT_EQ(hmtest::FakeAudioBackends::sPortAudioOpened, 1);
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(gateway.FCalls[0].message, "Can not open this audio device. Please try another one.");
  EXPECT_EQ(gateway.FCalls[0].caption, "Audio Device Error");
  EXPECT_EQ(device.GetOutputLatency(), 0);

  // Opened without a Close in between, so a failed open does not block the next one.
  device.Open(4, nullptr, nullptr, 2048, nullptr, nullptr, 0);
  EXPECT_EQ(device.GetKind(), CQVAudioDevice::kKindAsio);
  EXPECT_EQ(hmtest::FakeAudioBackends::sAsioOpened, 1);
  EXPECT_EQ(device.GetOutputLatency(), 512);
  EXPECT_EQ(device.GetOutputChannels(), 4);
  device.Close();
  EXPECT_EQ(hmtest::FakeAudioBackends::sAsioClosed, 1);
  EXPECT_EQ(device.GetOutputLatency(), 0);

  device.Open(-4, nullptr, nullptr, 2048, nullptr, nullptr, 0);
  EXPECT_EQ(device.GetIndex(), 0);
  EXPECT_EQ(device.GetKind(), CQVAudioDevice::kKindDirectSound);
  // The sound card reports the requested 2048 frames, whereas the ASIO device above reported 512
  // despite the same request.
  EXPECT_EQ(device.GetOutputLatency(), 2048);
  device.Close();
  // Still the one dialog from the failed stream: neither clamping nor a successful open shows a
  // message.
  EXPECT_EQ(gateway.FCalls.size(), 1u);
}

TEST(AudioDeviceIndex, NothingOpensWithoutDevices) {
  // Starts from the default table and replaces the listing and counting entries, so all three
  // kinds come up empty.
  TQVAudioBackends none = DefaultAudioBackends();
  none.ListSoundDevices = [] { return std::vector<platform::TSoundDeviceInfo>(); };
  none.BuildAsioDriverList = [] { return 0; };
  none.GetAsioDriverCount = [] { return 0; };
  none.EnumeratePortAudioDevices = [] {};
  none.GetPortAudioDeviceCount = [] { return 0; };
  SetAudioBackends(&none);
  InitAudioDevices();
  EXPECT_EQ(GetAudioDeviceCount(1, 1), 0);
  CQVAudioDevice device;
  // With no devices there is no index to clamp to, so even 0 opens nothing and Close must cope
  // with that.
  device.Open(0, nullptr, nullptr, 2048, nullptr, nullptr, 0);
  EXPECT_EQ(device.GetKind(), CQVAudioDevice::kKindNone);
  EXPECT_EQ(device.GetOutputChannels(), 0);
  device.Close();
  ExitAudioDevices();
  // Comes after ExitAudioDevices, so that the shutdown still runs with the replaced table, and
  // before the local table goes out of scope.
  SetAudioBackends(nullptr);
}

}  // namespace
