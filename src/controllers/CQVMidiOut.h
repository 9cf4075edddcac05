#pragma once
// One open MIDI output port for short and system-exclusive messages.
// GUI thread only.
#include <cstdint>
#include <memory>

#include "platform/MidiPorts.h"

class CQVMidiOut {
 public:
  // Longest a system-exclusive send may hold the GUI thread, whatever its
  // length (5 ms per byte below that).
  static constexpr int kMaxSysExWaitMs = 500;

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

  int deviceId = -1;
  int open = 0;

 private:
  std::unique_ptr<platform::MidiOutputPort> FPort;
};
