#pragma once
// One open MIDI input port. Short messages reach shortCallback with the
// status split into its kind (status & 0xF0) and channel (status & 0x0F);
// timing clock (0xF8) and active sensing (0xFE) are dropped first. A
// system-exclusive message reaches sysExCallback in buffers of at most 256
// bytes, each delivered on its own (six buffers take turns); the rest of a
// message cut short by another status byte is dropped, so the next message
// arrives alone.
//
// Threads: constructor and Close on the GUI thread; both callbacks run on
// the back end's input thread and must not touch windows. The buffers are
// written only by the input thread; no callback runs once Close returns.
#include <cstdint>
#include <memory>

#include "platform/MidiPorts.h"

using TMidiShortCallback = void (*)(void* owner, int status, int channel, int data1, int data2,
                                    int timestampMs);
using TMidiSysExCallback = void (*)(void* owner, const uint8_t* bytes, int byteCount);

class CQVMidiIn : public platform::MidiInputSink {
 public:
  static constexpr int kSysExBuffers = 6;
  static constexpr int kSysExBufferSize = 256;

  // An index outside the port table, or no ports at all, leaves it closed.
  CQVMidiIn(int deviceIndex, TMidiShortCallback shortCallback, TMidiSysExCallback sysExCallback, void* owner);
  ~CQVMidiIn() override;
  void Close();
  // Closes and opens the same port again.
  void Restart();
  bool IsOpen() const { return open != 0; }

  // What the port delivers (input thread).
  void OnMidiShort(uint32_t packed, uint32_t timestampMs) override;
  void OnMidiSysExBytes(const uint8_t* bytes, size_t count) override;
  void OnMidiSysExCut() override;
  // Calls the callbacks directly.
  void DispatchShortMessage(uint32_t packed, uint32_t timestampMs);
  void DispatchSysEx(const uint8_t* bytes, int count);

  int deviceId = -1;
  int open = 0;
  void* owner = nullptr;
  TMidiShortCallback shortCallback = nullptr;
  TMidiSysExCallback sysExCallback = nullptr;

 private:
  void Open();

  std::unique_ptr<platform::MidiInputPort> FPort;
  uint8_t FBuffers[kSysExBuffers][kSysExBufferSize];
  int FBuffer = 0;     // the buffer being filled
  int FRecorded = 0;   // bytes in it
};
