#pragma once
// One open MIDI output port for short and system-exclusive messages. A port
// whose receiver stops taking messages must not hold the GUI thread: a send
// waits a short time limit, and once one has run out the port counts as
// stalled: later sends try once without waiting and are dropped until one
// goes through again (one log line when the stall starts, one when it ends).
// GUI thread only.
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/MidiPorts.h"

class CQVMidiOut {
 public:
  // Longest a system-exclusive send may hold the GUI thread, whatever its
  // length (5 ms per byte below that).
  static constexpr int kMaxSysExWaitMs = 500;
  // Longest a short message may wait for room.
  static constexpr int kShortWaitMs = 20;

  explicit CQVMidiOut(int deviceIndex);
  ~CQVMidiOut();
  void SendShort(int status, int data1, int data2);
  void SendShortRaw(uint32_t packed);
  // Waits until the message has left; on a time-out the port's pending
  // output is dropped. Returns false on failure.
  bool SendSysEx(const uint8_t* bytes, int count);
  void Close();
  void Reset() {}
  bool IsOpen() const { return open != 0; }
  bool IsStalled() const { return FStalled; }

  int deviceId = -1;
  int open = 0;

 private:
  using Clock = std::chrono::steady_clock;
  // Keeps the stall state after a send begun at start that could wait
  // waitMs: ok when it went through.
  void Sent(bool ok, Clock::time_point start, int waitMs);

  std::unique_ptr<platform::MidiOutputPort> FPort;
  bool FStalled = false;
  long FDropped = 0;  // messages dropped in this stall
};
