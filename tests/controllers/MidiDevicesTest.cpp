/*
 * Checks the MIDI device layer against a virtual back end: parsing helpers first, then port
 * enumeration, input decoding and output sending. The order is fixed: install the back end, add
 * ports to it, let EnumerateMidiDevices build the lists, then open a CQVMidiIn or CQVMidiOut by
 * list index. Play feeds raw bytes to an input port and the callbacks collect the result in a
 * Received, while Sent gives the bytes an output port took. The lists are shared state, so a test
 * that builds them frees them again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "MidiTestSupport.h"
#include "controllers/CQVMidiIn.h"
#include "controllers/CQVMidiOut.h"
#include "controllers/MidiDevices.h"
#include "support/LogCapture.h"

using hmtest::ScopedVirtualMidi;

namespace {

// For channel messages the high nibble decides, so 0x9F (channel 15) is as long as any note-on.
// System messages go by the whole byte. Values that are no status byte (0x7F, 0, -1, 0x100) give
// 1.
TEST(MidiDevices, MessageLengthByStatus) {
  const struct {
    int status;
    int length;
  } cases[] = {{0x80, 3}, {0x9F, 3}, {0xA3, 3}, {0xB0, 3}, {0xE5, 3}, {0xC0, 2}, {0xDF, 2}, {0xF0, 1},
               {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF6, 1}, {0xF7, 1}, {0xF8, 1}, {0xFF, 1}, {0x7F, 1},
               {0x00, 1}, {-1, 1},   {0x100, 1}};
  for (const auto& c : cases) EXPECT_EQ(GetMidiMessageLength(c.status), c.length) << std::hex << c.status;
}

// Reading stops at the first character that is no hex digit, so "vid_12g4" gives 0x12. A malformed
// vid does not spoil the pid after it, but both markers must be present: "vid_08e4 only" gives 0
// for both.
TEST(MidiDevices, UsbIdsFromInterfaceName) {
  const struct {
    const char* text;
    int vid, pid;
  } cases[] = {
      {"\\\\?\\usb#vid_08e4&pid_0163#5&1a2b#{6994ad04}", 0x08E4, 0x0163},
      {"vid_abcd&pid_12", 0xABCD, 0x12},  // a short run reads what is there
      {"vid_zz12&pid_0001", 0, 1},        // malformed: the hex digits before it
      {"vid_-8e4&pid_ 0x1", 0, 0},        // no sign, blank or prefix read as hex
      {"vid_12g4&pid_0x12", 0x12, 0},
      {"VID_08E4&PID_0163", 0, 0},        // markers are lower case only
      {"vid_08e4 only", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    int vid = 0, pid = 0;
    ParseUsbVidPid(c.text, &vid, &pid);
    EXPECT_EQ(vid, c.vid) << c.text;
    EXPECT_EQ(pid, c.pid) << c.text;
  }
}

TEST(MidiDevices, EnumerationListsPortsWithIdsAndCapsAtHundred) {
  ScopedVirtualMidi midi;
  midi->AddInput("Deck Controller", "usb#vid_08e4&pid_0163");
  midi->AddInput("Keyboard");
  // One port more than the list holds: "out 0" to "out 99" are kept and "out 100" is left out.
  for (int i = 0; i < 101; ++i) midi->AddOutput("out " + std::to_string(i));
  // The port lines are written during enumeration, so the capture has to be in place before it.
  hmtest::LogCapture log;
  EnumerateMidiDevices(1);
  ASSERT_EQ(GetMidiInDeviceCount(), 2);
  EXPECT_EQ(GetMidiOutDeviceCount(), kMaxMidiDevices);
  EXPECT_TRUE(log.Contains("in  'Deck Controller' VID:PID=08E4:0163"));
  EXPECT_TRUE(log.Contains("in  'Keyboard' VID:PID=0000:0000"));
  EXPECT_TRUE(log.Contains("out 'out 99' VID:PID=0000:0000"));
  EXPECT_FALSE(log.Contains("'out 100'"));
  // Neither -1 is a possible id, so the checks below show that both values were really written.
  int vid = -1, pid = -1;
  EXPECT_EQ(GetMidiInVidPid(0, &vid, &pid), 1);
  EXPECT_EQ(vid, 0x08E4);
  EXPECT_EQ(pid, 0x0163);
  EXPECT_EQ(GetMidiInVidPid(0, nullptr, &pid), 0);

  char name[kMidiDeviceNameSize] = "x";
  EXPECT_EQ(GetMidiInDeviceName(1, name), 1);
  EXPECT_STREQ(name, "Keyboard");
  // Index 2 is one past the last input. The failed call empties the buffer, so the "Keyboard" of
  // the call before does not linger in it.
  EXPECT_EQ(GetMidiInDeviceName(2, name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(FindMidiInput("Keyboard"), 1);
  EXPECT_EQ(FindMidiInput("keyboard"), -1);
  EXPECT_EQ(FindMidiOutput("out 42"), 42);

  // Enumerated inputs start out disabled.
  EXPECT_EQ(IsMidiInDeviceEnabled(1), 0);
  SetMidiInDeviceEnabled(1, 1);
  SetMidiInDeviceEnabled(5, 1);  // out of range: nothing
  EXPECT_EQ(IsMidiInDeviceEnabled(1), 1);
  EXPECT_EQ(IsMidiInDeviceEnabled(5), 0);
  FreeMidiDeviceLists();
  EXPECT_EQ(GetMidiInDeviceCount(), 0);
}

struct Received {
  std::vector<std::vector<int>> shorts;  // status, channel, data1, data2, time
  std::vector<std::vector<uint8_t>> sysEx;
};

// The owner must be the Received whose address was given to the CQVMidiIn constructor, as the cast
// is unchecked.
void OnShort(void* owner, int status, int channel, int data1, int data2, int time) {
  static_cast<Received*>(owner)->shorts.push_back({status, channel, data1, data2, time});
}

// Copies the bytes, so the checks made later do not depend on the input's own buffer.
void OnSysEx(void* owner, const uint8_t* bytes, int count) {
  static_cast<Received*>(owner)->sysEx.emplace_back(bytes, bytes + count);
}

// Gives a test two input ports with the lists already built. Inputs opened in a test body are
// destroyed before TearDown frees the lists, and the back end, being a member, goes last.
class MidiInput : public ::testing::Test {
 protected:
  void SetUp() override {
    FMidi->AddInput("first");
    FMidi->AddInput("second");
    EnumerateMidiDevices(1);
  }
  void TearDown() override { FreeMidiDeviceLists(); }
  ScopedVirtualMidi FMidi;
  Received FGot;
};

// Index 2 equals the port count and is the first invalid one.
TEST_F(MidiInput, IndexOutsideThePortsIsRefused) {
  for (int index : {2, 100, -1}) {
    CQVMidiIn in(index, &OnShort, &OnSysEx, &FGot);
    EXPECT_FALSE(in.IsOpen()) << index;
    in.Close();  // harmless when closed
  }
  // Play returns false when no open input listens on the port, which shows that index 2 was not
  // clamped to port 1.
  EXPECT_FALSE(FMidi->Play(1, {0x90, 60, 100}));  // nothing took the last port
  FreeMidiDeviceLists();
  CQVMidiIn none(0, &OnShort, &OnSysEx, &FGot);
  EXPECT_FALSE(none.IsOpen());
}

TEST_F(MidiInput, ClockAndActiveSensingAreDroppedOthersSplitIntoKindAndChannel) {
  CQVMidiIn in(1, &OnShort, &OnSysEx, &FGot);
  ASSERT_TRUE(in.IsOpen());
  std::vector<uint8_t> clockBurst(24, 0xF8);
  ASSERT_TRUE(FMidi->Play(1, clockBurst, 5));
  // 0x93 splits into kind 0x90 and channel 3, and the clock byte between its data bytes does not
  // disturb it. System messages split the same way: 0xF2 arrives as 0xF0 with 2 in the channel's
  // place, and 0xFA as 0xF0 and 0x0A with zeros for the data it lacks. The 9 comes back as the
  // time.
  ASSERT_TRUE(FMidi->Play(1, {0xFE, 0x93, 60, 0xF8, 100, 0xFE, 0xF2, 0x10, 0x20, 0xB5, 7, 0xF8, 64, 0xFA}, 9));
  const std::vector<std::vector<int>> expected = {
      {0x90, 3, 60, 100, 9}, {0xF0, 2, 0x10, 0x20, 9}, {0xB0, 5, 7, 64, 9}, {0xF0, 0x0A, 0, 0, 9}};
  EXPECT_EQ(FGot.shorts, expected);
}

TEST_F(MidiInput, LongSysExArrivesInBuffersOf256AndCloseDropsAPartialOne) {
  CQVMidiIn in(0, &OnShort, &OnSysEx, &FGot);
  std::vector<uint8_t> message(600);
  // Keeps the filler below 0x80, so only the two ends are status bytes and nothing cuts the
  // message early. 600 bytes then arrive as 256 + 256 + 88.
  for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t(i % 0x80);
  message.front() = 0xF0;
  message.back() = 0xF7;
  ASSERT_TRUE(FMidi->Play(0, message));
  ASSERT_EQ(FGot.sysEx.size(), 3u);
  EXPECT_EQ(FGot.sysEx[0].size(), 256u);
  EXPECT_EQ(FGot.sysEx[1].size(), 256u);
  EXPECT_EQ(FGot.sysEx[2].size(), 88u);
  std::vector<uint8_t> joined;
  for (const auto& part : FGot.sysEx) joined.insert(joined.end(), part.begin(), part.end());
  EXPECT_EQ(joined, message);

  FGot.sysEx.clear();
  ASSERT_TRUE(FMidi->Play(0, {0xF0, 1, 2, 3}));  // unfinished
  in.Close();
  // The port has no listener after Close, so neither the rest of the message nor the note behind
  // it arrives.
  EXPECT_FALSE(FMidi->Play(0, {4, 0xF7, 0x90, 1, 1}));
  EXPECT_TRUE(FGot.sysEx.empty());
  EXPECT_TRUE(FGot.shorts.empty());
}

// A message cut short by another status byte never reaches the callback,
// and is never glued to the one after it, short or long.
TEST_F(MidiInput, ACutSysExIsDroppedAndTheNextArrivesAlone) {
  CQVMidiIn in(0, &OnShort, &OnSysEx, &FGot);
  const std::vector<uint8_t> reply = {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0x20, 0x29, 0x11, 0x22, 0x01, 0xF7};
  // 0x90 cuts the three bytes before it and itself starts a note, which is delivered.
  ASSERT_TRUE(FMidi->Play(0, {0xF0, 0x7E, 0x7F, 0x90, 0x40, 0x7F}));
  ASSERT_TRUE(FMidi->Play(0, reply));
  // The first 256 of these 300 bytes fill a buffer and are delivered; the other 44 are dropped
  // when 0xB0 arrives.
  std::vector<uint8_t> longCut(300, 0x11);
  longCut[0] = 0xF0;
  longCut.push_back(0xB0);
  ASSERT_TRUE(FMidi->Play(0, longCut));
  // Completes the 0xB0 that ended the previous Play: a short message may be spread over several
  // calls.
  ASSERT_TRUE(FMidi->Play(0, {7, 1}));
  ASSERT_TRUE(FMidi->Play(0, reply));
  ASSERT_EQ(FGot.sysEx.size(), 3u);
  EXPECT_EQ(FGot.sysEx[0], reply);
  EXPECT_EQ(FGot.sysEx[1].size(), 256u);  // handed on before the cut came
  EXPECT_EQ(FGot.sysEx[2], reply);
  EXPECT_EQ(FGot.shorts, (std::vector<std::vector<int>>{{0x90, 0, 0x40, 0x7F, 0}, {0xB0, 0, 7, 1, 0}}));
}

TEST(MidiOutput, SendsShortAndSysExAndGivesUpOnAStalledSysEx) {
  ScopedVirtualMidi midi;
  midi->AddOutput("synth");
  EnumerateMidiDevices(1);
  CQVMidiOut out(0);
  ASSERT_TRUE(out.IsOpen());
  out.SendShort(0x91, 60, 127);
  // 0xC2 is a two-byte message, so the second data byte is not sent.
  out.SendShort(0xC2, 5, 0);
  const std::vector<uint8_t> sysEx = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  EXPECT_TRUE(out.SendSysEx(sysEx.data(), int(sysEx.size())));
  const std::vector<uint8_t> expected = {0x91, 60, 127, 0xC2, 5, 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  EXPECT_EQ(midi->Sent(0), expected);

  // 10 bytes may take 50 ms; a long message is cut at the overall limit
  // instead of 5 ms per byte (10 s for 2,000 bytes).
  midi->SetSysExDelayMs(60'000);
  hmtest::LogCapture log;
  std::vector<uint8_t> big(2000, 0x01);
  for (const int count : {10, 2000}) {
    // Each count gets its own output, so the second wait is measured on one that has not timed out
    // before.
    CQVMidiOut fresh(0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(fresh.SendSysEx(big.data(), count));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(std::min(count * 5, CQVMidiOut::kMaxSysExWaitMs)));
    // The two extra seconds leave room for a slow machine.
    EXPECT_LT(took, std::chrono::milliseconds(CQVMidiOut::kMaxSysExWaitMs + 2000));
  }
  EXPECT_TRUE(log.Contains("sending sysex: out of time."));
  EXPECT_EQ(midi->Sent(0), expected);
  midi->SetSysExDelayMs(0);
  out.Close();
  out.SendShort(0x90, 1, 1);  // closed: nothing
  EXPECT_EQ(midi->Sent(0), expected);
  FreeMidiDeviceLists();

  // The lists are already freed here, so no index can be opened.
  CQVMidiOut missing(3);
  EXPECT_FALSE(missing.IsOpen());
}

// A receiver that takes nothing: the first send waits its limit, the port
// counts as stalled and later sends are dropped at once, with one line; the
// first send that goes through ends the stall.
TEST(MidiOutput, AStalledOutputDropsWithoutWaitingUntilItTakesMessagesAgain) {
  ScopedVirtualMidi midi;
  midi->AddOutput("synth");
  EnumerateMidiDevices(1);
  CQVMidiOut out(0);
  hmtest::LogCapture log;
  midi->SetOutputsStalled(true);
  auto start = std::chrono::steady_clock::now();
  out.SendShort(0x90, 60, 127);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(CQVMidiOut::kShortWaitMs));
  EXPECT_TRUE(out.IsStalled());
  const std::vector<uint8_t> sysEx = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) out.SendShort(0x90, 60, 127);
  EXPECT_FALSE(out.SendSysEx(sysEx.data(), int(sysEx.size())));
  // If every send waited, the 101 of them would take 101 limits; staying below ten shows that they
  // return at once.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(CQVMidiOut::kShortWaitMs * 10))
      << "a hundred and one sends, none waiting its limit";
  midi->SetOutputsStalled(false);
  out.SendShort(0x80, 60, 0);
  EXPECT_FALSE(out.IsStalled());
  EXPECT_EQ(midi->Sent(0), (std::vector<uint8_t>{0x80, 60, 0}));
  // 102 is the first send that timed out, the 100 in the loop and the one SysEx. Comparing the
  // whole log also proves that the drops in between add no lines.
  EXPECT_EQ((std::vector<std::string>{
                "MIDI output 'synth' takes no messages: they are dropped until it takes one again",
                "MIDI output 'synth' takes messages again, 102 dropped while it did not"}),
            log.Messages());
  FreeMidiDeviceLists();
}

}  // namespace
