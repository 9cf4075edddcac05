// Controllers whose devices stop taking output, in the started program: a
// HID device whose writes hang and a MIDI output whose receiver reads
// nothing never hold the GUI thread; each stall is logged once, its output
// dropped, and output goes on when the device takes it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/StartedProgramFixture.h"
#include "app/startup/HalvorsmereApp.h"
#include "controllers/ControllerHost.h"
#include "controllers/ControllerTestSupport.h"
#include "controllers/MidiDevices.h"
#include "platform/MidiBackendVirtual.h"
#include "support/LogCapture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One test runs two scripted controllers, one HID and one MIDI, against fake backends that can be
// stalled and released while the program runs. It waits for normal output, stalls both, measures
// how long the GUI thread is held while ticks continue, then releases them and waits for fresh
// output. The backends belong to the fixture, so TearDown can release a stall even when the test
// ended early.
class StalledOutputProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void SetUp() override {
    StartedProgramFixture::SetUp();
    platform::SetMidiBackend(&FMidi);
  }
  // The order matters. Both stalls are lifted first, so that a hanging write can return before the
  // program is closed. The device lists are freed while the backend is still installed, and the
  // backend is uninstalled before FMidi is destroyed.
  void TearDown() override {
    FHid.FGate.Open();
    FMidi.SetOutputsStalled(false);
    StartedProgramFixture::TearDown();
    FreeMidiDeviceLists();
    platform::SetMidiBackend(nullptr);
  }
  // Installed before the program starts; they outlive its close.
  hmtest::FakeHidBackend FHid;
  platform::VirtualMidiBackend FMidi;
};

TEST_F(StalledOutputProgramTest, StalledDevicesNeverHoldTheGuiThread) {
  const std::string folder = FHome / "Documents/Vorlentix7/Controllers/";
  // Both scripts send on every tick: lights that follow a counter.
  hmtest::TempFolder::WriteFile(folder + "pad.js",
                                "function getLanguageVersion() { return 1; }\n"
                                "function getControllerType() { return 'hid'; }\n"
                                "function getSupportedHidDeviceVID() { return 0x0ABC; }\n"
                                "function getSupportedHidDevicePID() { return 0x0DEF; }\n"
                                "function controllerInit(id) {\n"
                                "  defineHidPage(id, 'leds', 0);\n"
                                "  defineHidPageDetect(id, 'leds', 'byte', -1, 1, 2);\n"
                                "  defineHidPageAction(id, 'leds', 'level', 0, 'ubyte', 0);\n"
                                "}\n"
                                "var n = 0;\n"
                                "function timerTick(id) { callHidPageAction(id, 'level', 0, ++n % 256); }\n"
                                "function notificationReceived(id, name, deck, i, v, t) {}\n");
  // The counter runs on across notes and ticks, so there is always something new to send: the
  // first tick gives notes 0 to 19 the values 1 to 20, the second gives them 21 to 40.
  hmtest::TempFolder::WriteFile(folder + "keys.js",
                                "function getLanguageVersion() { return 1; }\n"
                                "function getSupportedMidiDeviceVID() { return 0x1234; }\n"
                                "function getSupportedMidiDevicePID() { return 0x0001; }\n"
                                "function controllerInit(id) {}\n"
                                "var n = 0;\n"
                                "function timerTick(id) {\n"
                                "  for (var i = 0; i < 20; ++i) sendMidi(id, 0x90, 0, i, ++n % 128);\n"
                                "}\n"
                                "function notificationReceived(id, name, deck, i, v, t) {}\n");
  // The vendor and product numbers here and in the MIDI ids below repeat those the scripts return.
  // That match ties each script to its device.
  FHid.Add("/dev/hidraw0", 0x0ABC, 0x0DEF, "Test Lights");
  FMidi.AddInput("hm keys", "usb#vid_1234&pid_0001");
  const int output = FMidi.AddOutput("hm keys", "usb#vid_1234&pid_0001");
  hmtest::LogCapture log;
  ASSERT_NE(StartApplication(), nullptr);
  const auto& written = FHid.FWritten["/dev/hidraw0"];
  // Both devices must have taken output before the stall, so that it hits working connections and
  // not ones still being opened.
  ASSERT_TRUE(RunUntil([&] { return !written.empty() && !FMidi.Sent(output).empty(); }, 10s));

  FHid.FGate.Close();
  FMidi.SetOutputsStalled(true);
  const char* hidStall = "HID device 'Test Lights' takes no reports";
  const char* midiStall = "MIDI output 'hm keys' takes no messages";
  const int tick = GetControllerTickCounter();
  int ticks = 0;
  Clock::time_point last = Clock::now();
  Clock::duration longest{};
  const bool wentOn = RunUntil(
      [&] {
        const Clock::time_point now = Clock::now();
        // The longest gap between two polls shows how long anything kept the GUI thread from
        // getting back to this loop.
        longest = std::max(longest, now - last);
        last = now;
        // The counter wraps at 16, so from 14 to 3 counts as (3 - 14 + 16) % 16 = 5 ticks. When it
        // meets its starting value again, the last count is kept instead of falling to 0.
        if (GetControllerTickCounter() != tick) ticks = (GetControllerTickCounter() - tick + 16) % 16;
        return log.Contains(hidStall) && log.Contains(midiStall) && ticks >= 10;
      },
      20s);
  // Printed before the checks, so the figure is there even when one of them fails.
  std::printf("longest hold of the GUI thread while both devices stalled: %lld ms\n",
              (long long)std::chrono::duration_cast<std::chrono::milliseconds>(longest).count());
  ASSERT_TRUE(wentOn) << "the ticks go on";
  EXPECT_LT(longest, 1s);
  // Contains only proves that a line exists. Counting the messages proves that each stall was
  // logged once, although the scripts kept sending on every tick.
  int hidLines = 0, midiLines = 0;
  for (const std::string& m : log.Messages()) {
    hidLines += m.find(hidStall) != std::string::npos;
    midiLines += m.find(midiStall) != std::string::npos;
  }
  EXPECT_EQ(hidLines, 1);
  EXPECT_EQ(midiLines, 1);

  // Taking output again, both get the lights' latest state.
  FHid.FGate.Open();
  FMidi.SetOutputsStalled(false);
  const size_t midiSent = FMidi.Sent(output).size();
  ASSERT_TRUE(RunUntil([&] { return log.Contains("HID device 'Test Lights' takes reports again"); }, 10s));
  ASSERT_TRUE(RunUntil([&] { return log.Contains("MIDI output 'hm keys' takes messages again"); }, 10s));
  // Read after both devices are reported as working again. More than two further reports are asked
  // for, so 40 must become at least 43: a single held-back report is not enough, the output has to
  // keep flowing.
  const size_t hidWritten = written.size();
  ASSERT_TRUE(RunUntil([&] { return written.size() > hidWritten + 2 && FMidi.Sent(output).size() > midiSent; }, 10s));
}

}  // namespace
