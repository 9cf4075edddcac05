/*
 * Takes the controller host from a found device to a closed slot, with fake MIDI and HID backends
 * in place of hardware. A test puts fake devices and scripts in place first, because opening picks
 * its script from what is known at that moment. Played messages are acted on later, by
 * ProcessMidiQueue or a tick. Scripts note callbacks in a log that TakeLog joins with semicolons
 * and empties, while the bytes sent to a fake output keep piling up.
 */
#include "controllers/HardwareControllers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ControllerTestSupport.h"
#include "controllers/CQVHardwareController.h"
#include "controllers/ControllerHost.h"
#include "controllers/MidiDevices.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using hmtest::AddScript;
using hmtest::TakeLog;
using Bytes = std::vector<uint8_t>;

// Universal SysEx identity request: F0 and F7 frame it, 7E marks a non-realtime message, 7F
// addresses every device id and 06 01 asks for the identity. A reply carries 06 02 in the same
// place.
const Bytes kIdentityRequest = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

// Records every callback; lights its controller from controllerInit and
// switches it off from controllerDeinit; echoes what it receives.
const std::string kRecorder =
    "function controllerInit(id) { log.push('init' + id); sendMidi(id, 0xB0, 0, 1, 2); }\n"
    "function controllerDeinit(id) { log.push('deinit' + id); sendMidi(id, 0x80, 0, 1, 0); }\n"
    "function messageReceived(id, st, ch, d1, d2) { log.push('msg' + st + ',' + d1); "
    "sendMidi(id, st, ch, d1, d2); }\n"
    "function timerTick(id) { log.push('tick'); }\n"
    "function notificationReceived(id, name, deck, i, v, t) {}\n";

class HardwareControllers : public ::testing::Test {
 protected:
  // The MIDI controller of input 0, in slot 0.
  CQVHardwareController* OpenInput0() {
    EnumerateMidiDevices(1);
    int slot = -1;
    // The first argument picks an enumerated MIDI input and the second a HID device, with -1 for
    // none. The slot number comes back through the pointer, which may be null.
    CQVHardwareController* c = OpenHardwareController(0, -1, &slot);
    EXPECT_EQ(slot, 0);
    return c;
  }
  // Two ticks make one timerTick for a bound MIDI script, which is why the logs below gain a
  // single tick entry.
  void TickTwice() {
    TickHardwareControllers();
    TickHardwareControllers();
  }
  hmtest::ControllerEnvironment FEnv;
};

TEST_F(HardwareControllers, UsbDeviceBindsItsScriptTalksBothWaysAndSwitchesOffBeforeClosing) {
  FEnv.FMidi->AddInput("Pad MIDI 1", "vid_1234&pid_0042");
  // This decoy takes output 0, so an FMidiOutIndex of 1 shows that the output was matched to the
  // device and not just given the input's number.
  FEnv.FMidi->AddOutput("Other", "vid_9999&pid_0001");
  FEnv.FMidi->AddOutput("Pad MIDI 1", "vid_1234&pid_0042");
  AddScript("function getSupportedMidiDeviceVID() { return 0x1111; }\n" + kRecorder, "other.js");
  // Only the getters ending in 2 exist here, and their numbers equal the hexadecimal vid_1234 and
  // pid_0042 of the device string.
  CQVControllerScript* pad = AddScript(
      "function getSupportedMidiDeviceVID2() { return 0x1234; }\n"
      "function getSupportedMidiDevicePID2() { return 0x42; }\n" + kRecorder, "pad.js");
  CQVHardwareController* c = OpenInput0();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Script(), pad);
  EXPECT_EQ(c->FMidiOutIndex, 1);
  // In its slot before controllerInit: the script's first light reached it.
  EXPECT_EQ(TakeLog(pad), "init0");
  EXPECT_EQ(FEnv.FMidi->Sent(1), (Bytes{0xB0, 1, 2}));
  EXPECT_EQ(OpenHardwareController(0, -1, nullptr), nullptr);  // one slot per input

  // 0x93 is status 0x90 on channel 3. The script gets them apart, 144 and 3, and its echo through
  // sendMidi joins them to 0x93 again.
  ASSERT_TRUE(FEnv.FMidi->Play(0, {0x93, 60, 127}));
  ProcessMidiQueue();
  EXPECT_EQ(TakeLog(pad), "msg144,60");
  EXPECT_EQ(FEnv.FMidi->Sent(1), (Bytes{0xB0, 1, 2, 0x93, 60, 127}));

  // A MIDI script's timerTick comes every second controller tick.
  for (int i = 0; i < 4; ++i) TickHardwareControllers();
  EXPECT_EQ(TakeLog(pad), "tick;tick");

  CloseHardwareController(0);
  EXPECT_EQ(GetHardwareController(0), nullptr);
  EXPECT_EQ(FEnv.FMidi->Sent(1), (Bytes{0xB0, 1, 2, 0x93, 60, 127, 0x80, 1, 0}));
  EXPECT_EQ(TakeLog(pad), "deinit0");
}

TEST_F(HardwareControllers, IdentityReplyBindsOnceAndLaterRepliesAreIgnored) {
  FEnv.FMidi->AddInput("Synth");
  FEnv.FMidi->AddOutput("Synth");
  // An empty id string means none: it must not catch every reply.
  CQVControllerScript* empty = AddScript(
      "function getSupportedMidiSysExIdString() { return ''; }\n" + kRecorder, "empty.js");
  // F0F0 does not fit the reply below but 41104200 begins its id 4110420001, so a match on the
  // second string alone is enough.
  CQVControllerScript* synth = AddScript(
      "function getSupportedMidiSysExIdString() { return 'F0F0'; }\n"
      "function getSupportedMidiSysExIdString2() { return '41104200'; }\n" + kRecorder, "synth.js");
  CQVHardwareController* c = OpenInput0();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(FEnv.FMidi->Sent(0), kIdentityRequest);
  EXPECT_EQ(c->FIdentified, 0);

  hmtest::LogCapture log;
  // After the five header bytes F0 7E 10 06 02, the next five form the logged id, and the full
  // string runs on through F7.
  ASSERT_TRUE(FEnv.FMidi->Play(0, {0xF0, 0x7E, 0x10, 0x06, 0x02, 0x41, 0x10, 0x42, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                   0xF7}));
  TickTwice();
  EXPECT_TRUE(log.Contains("SysEx ID (size:15) '4110420001', full '411042000102030405F7'"));
  EXPECT_EQ(c->Script(), synth);
  EXPECT_EQ(TakeLog(synth), "init0;tick");
  EXPECT_EQ(TakeLog(empty), "");

  // A second reply once identified: no second controllerInit.
  ASSERT_TRUE(FEnv.FMidi->Play(0, {0xF0, 0x7E, 0x10, 0x06, 0x02, 0x41, 0x10, 0x42, 0x00, 0x01, 0xF7}));
  TickTwice();
  EXPECT_EQ(TakeLog(synth), "tick");
}

TEST_F(HardwareControllers, WithoutAReplyTheInputNameBindsAfterTwoSeconds) {
  FEnv.FMidi->AddInput("Mixer Port");
  FEnv.FMidi->AddOutput("Mixer Port");
  CQVControllerScript* first = AddScript(
      "function getSupportedMidiDeviceNameForInput() { return 'MIXER PORT'; }\n" + kRecorder, "a.js");
  CQVControllerScript* second = AddScript(
      "function getSupportedMidiDeviceNameForInput() { return 'mixer port'; }\n" + kRecorder, "b.js");
  CQVHardwareController* c = OpenInput0();
  ASSERT_NE(c, nullptr);
  // A short reply is no identity reply: the controller keeps waiting.
  ASSERT_TRUE(FEnv.FMidi->Play(0, {0xF0, 0x7E, 0x10, 0x06, 0x02, 0x41, 0x10, 0x42, 0xF7}));
  hmtest::g_fakeSeconds += 1;
  TickTwice();
  EXPECT_EQ(c->FIdentified, 0);
  // Messages of an unidentified controller go to the shortcuts.
  ASSERT_TRUE(FEnv.FMidi->Play(0, {0x90, 1, 1}));
  ProcessMidiQueue();
  EXPECT_EQ(TakeLog(first), "");

  // The fake clock now stands two seconds past the opening, so the next ticks stop waiting for a
  // reply and try the names.
  hmtest::g_fakeSeconds += 1;
  TickTwice();
  EXPECT_EQ(c->FIdentified, 1);
  EXPECT_EQ(c->Script(), first);
  EXPECT_EQ(TakeLog(first), "init0;tick");
  EXPECT_EQ(TakeLog(second), "");  // one script per device
}

TEST_F(HardwareControllers, InputWithoutOutputBindsByNameAtOnceAndUnmatchedInputsKeepASlot) {
  FEnv.FMidi->AddInput("Knobs");
  FEnv.FMidi->AddInput("Keyboard");
  CQVControllerScript* knobs = AddScript(
      "function getSupportedMidiDeviceNameForInput() { return 'knobs'; }\n" + kRecorder, "knobs.js");
  AddScript("function getSupportedMidiDeviceNameForInput() { return 'Knobs'; }\n" + kRecorder, "twin.js");
  EnumerateMidiDevices(1);
  // With no output there is nowhere to send the identity request, so the name is tried while
  // opening, without any wait or tick.
  ReopenMidiControllers();
  ASSERT_NE(GetHardwareController(0), nullptr);
  ASSERT_NE(GetHardwareController(1), nullptr);
  EXPECT_EQ(GetHardwareController(0)->Script(), knobs);
  EXPECT_EQ(GetHardwareController(1)->Script(), nullptr);
  EXPECT_EQ(IsMidiInputScripted(0), 1);
  EXPECT_EQ(IsMidiInputScripted(1), 0);
  EXPECT_EQ(TakeLog(knobs), "init0");

  // Messages still queued for a closed slot are dropped with it.
  ASSERT_TRUE(FEnv.FMidi->Play(0, {0x90, 5, 5}));
  CloseControllersForMidiInput(0);
  TMIDIQueueMessage m;
  // Nothing is left to pop, and the log below holds no msg144,5: the script never saw the note.
  EXPECT_EQ(PopMidiQueueMessage(&m), 0);
  EXPECT_EQ(TakeLog(knobs), "deinit0");
}

TEST_F(HardwareControllers, HidUnitsOpenTheirOwnPathsAndReadsPerTickAreCapped) {
  hmtest::FakeHidBackend hid;
  hid.Add("/dev/hidraw3", 0x0ABC, 0x0DEF);
  // The empty last argument leaves this unit without a name, so GetHidDeviceName builds one from
  // its ids in lowercase hexadecimal.
  hid.Add("/dev/hidraw4", 0x0ABC, 0x0DEF, "");
  hid.Add("/dev/hidraw5", 0x0001, 0x0002);  // no script supports it
  hid.FEndless = true;
  hmtest::TempFolder folder;
  {
    std::ofstream file(folder.Path() + "/pad.js");
    file << hmtest::ScriptText("function getControllerType() { return 'hid'; }\n"
                               "function getSupportedHidDeviceVID() { return 0x0ABC; }\n"
                               "function getSupportedHidDevicePID() { return 0x0DEF; }\n" + kRecorder);
  }
  SetControllerScriptFolders(folder.Path() + "/", folder.Path() + "/none/");
  SetControllerStartPauseMs(0);
  InitHardwareControllers();
  // The pause is a program-wide setting that outlives this test, so it must not stay at 0.
  SetControllerStartPauseMs(200);
  ASSERT_EQ(g_controllerScriptCount, 1);
  CQVControllerScript* pad = g_controllerScripts[0];
  EXPECT_EQ(GetHidDeviceCount(), 3);
  char name[128];
  GetHidDeviceName(1, name);
  EXPECT_STREQ(name, "[0abc:0def]");
  // Each unit by its own path; the device no script supports gets no slot.
  EXPECT_EQ(hid.FOpenedPaths, (std::vector<std::string>{"/dev/hidraw3", "/dev/hidraw4"}));
  ASSERT_NE(GetHardwareController(1), nullptr);
  EXPECT_EQ(GetHardwareController(0)->Script(), pad);
  EXPECT_EQ(GetHardwareController(2), nullptr);
  EXPECT_EQ(IsHidDeviceScripted(1), 1);
  EXPECT_EQ(TakeLog(pad), "init0;init1");

  // A HID script ticks on every controller tick; a device that never runs
  // dry is read at most kMaxHidReadsPerTick times.
  TickHardwareControllers();
  TickHardwareControllers();
  EXPECT_EQ(hid.FOpened["/dev/hidraw3"]->FReads, 2 * CQVHardwareController::kMaxHidReadsPerTick);
  // One script serves both units, so two ticks over two slots give four entries.
  EXPECT_EQ(TakeLog(pad), "tick;tick;tick;tick");
}

}  // namespace
