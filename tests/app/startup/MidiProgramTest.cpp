// MIDI in the started program: a port present at start-up is listed, and a
// note a device plays on it reaches the GUI thread through the main window's
// command event and the queue's drain.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/startup/HalvorsmereApp.h"
#include "controllers/CQVMidiIn.h"
#include "controllers/MidiDevices.h"
#include "controllers/MidiQueue.h"
#include "platform/MidiBackendVirtual.h"
#include "skin/loading/QVMainWindow.h"
#include "support/LogCapture.h"

namespace {

using namespace std::chrono_literals;

std::vector<TMIDIQueueMessage> g_drained;
std::atomic<bool> g_drainedOnOtherThread{false};
std::thread::id g_guiThread;

void Record(const TMIDIQueueMessage& m) {
  if (std::this_thread::get_id() != g_guiThread) g_drainedOnOtherThread.store(true);
  g_drained.push_back(m);
}

// What a controller slot's input callback does.
void PushNote(void*, int status, int channel, int data1, int data2, int time) {
  PushMidiQueueMessage(nullptr, status, channel, data1, data2, time);
}

class MidiProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void SetUp() override {
    StartedProgramFixture::SetUp();
    FMidi.AddInput("hm pad", "usb#vid_1234&pid_abcd");
    platform::SetMidiBackend(&FMidi);
    g_drained.clear();
    g_guiThread = std::this_thread::get_id();
    SetMidiQueueRoutes({nullptr, &Record});
  }
  void TearDown() override {
    StartedProgramFixture::TearDown();
    SetMidiQueueRoutes({});
    FreeMidiDeviceLists();
    platform::SetMidiBackend(nullptr);
  }
  platform::VirtualMidiBackend FMidi;
};

TEST_F(MidiProgramTest, ANotePlayedOnAPortReachesTheDrainOnTheGuiThread) {
  ASSERT_NE(StartApplication(), nullptr);
  ASSERT_EQ(GetMidiInDeviceCount(), 1);
  EXPECT_EQ(FindMidiInput("hm pad"), 0);
  int vid = 0, pid = 0;
  ASSERT_EQ(GetMidiInVidPid(0, &vid, &pid), 1);
  EXPECT_EQ(vid, 0x1234);
  EXPECT_EQ(pid, 0xABCD);

  auto input = std::make_unique<CQVMidiIn>(0, &PushNote, nullptr, nullptr);
  ASSERT_TRUE(input->IsOpen());
  std::thread device([this] { FMidi.Play(0, {0xF8, 0x92, 64, 127, 0xFE, 0x82, 64, 0}, 7); });
  device.join();
  ASSERT_TRUE(RunUntil([] { return g_drained.size() >= 2; }, 10s));
  EXPECT_FALSE(g_drainedOnOtherThread.load());
  EXPECT_EQ(g_drained[0].status, 0x90);
  EXPECT_EQ(g_drained[0].channel, 2);
  EXPECT_EQ(g_drained[0].data1, 64);
  EXPECT_EQ(g_drained[0].data2, 127);
  EXPECT_EQ(g_drained[0].timestamp, 7);
  EXPECT_EQ(g_drained[1].status, 0x80);
  EXPECT_EQ(g_midiQueuePending.load(), 0);
  input.reset();

  // After shutdown nothing is posted to the gone window.
  g_mainWindow->Close(true);
  RunUntil([] { return g_mainWindow == nullptr; }, 10s);
  ASSERT_EQ(g_mainWindow, nullptr);
  PushMidiQueueMessage(nullptr, 0x90, 0, 1, 1, 0);
  EXPECT_EQ(g_midiQueuePending.load(), 0);
  TMIDIQueueMessage left;
  while (PopMidiQueueMessage(&left)) {
  }
}

// A device whose identity reply follows a system-exclusive message cut
// short by a note: the cut message is dropped, the reply arrives alone and
// binds the script that names the device's identity.
TEST_F(MidiProgramTest, AnIdentityReplyAfterACutMessageBindsItsScript) {
  FMidi.AddInput("hm synth");
  FMidi.AddOutput("hm synth");
  hmtest::TempFolder::WriteFile(FHome / "Documents/Vorlentix7/Controllers/synth.js",
                                "function getLanguageVersion() { return 1; }\n"
                                "function getSupportedMidiSysExIdString() { return '00202911'; }\n"
                                "function controllerInit(id) { debug('synth ready ' + id); }\n");
  hmtest::LogCapture log;
  ASSERT_NE(StartApplication(), nullptr);
  const int input = FindMidiInput("hm synth");
  ASSERT_GE(input, 0);
  ASSERT_TRUE(RunUntil([&] { return log.Contains("sysex id request sent"); }, 10s));
  std::thread device([&] {
    FMidi.Play(input, {0xF0, 0x7E, 0x7F, 0x90, 0x40, 0x7F});
    FMidi.Play(input, {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0x20, 0x29, 0x11, 0x22, 0x01, 0xF7});
  });
  device.join();
  ASSERT_TRUE(RunUntil([&] { return log.Contains("js debug 'synth ready"); }, 10s));
  EXPECT_TRUE(log.Contains("SysEx ID (size:12) '0020291122', full '002029112201F7'"));
  EXPECT_TRUE(log.Contains("matched to script 'none' [using sysex id]"));
}

}  // namespace
