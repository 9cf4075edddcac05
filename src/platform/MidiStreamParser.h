#pragma once
// Splits a raw MIDI byte stream into short messages and system-exclusive
// pieces for a MidiInputSink. Knows running status; real-time bytes
// (0xF8-0xFF) pass as one-byte messages wherever they occur, even inside a
// system-exclusive message. A stray data byte with no status is dropped. A
// system-exclusive message cut short by another status byte is dropped: the
// bytes not yet handed on go, and a sink that has pieces of it is told.
// Used by one input thread at a time; no allocation.
#include <cstddef>
#include <cstdint>

#include "platform/MidiPorts.h"

namespace platform {

// The byte count of a message by its status byte (1, 2 or 3).
int MidiMessageLength(uint8_t status);

class MidiStreamParser {
 public:
  explicit MidiStreamParser(MidiInputSink* sink) : FSink(sink) {}
  void Feed(const uint8_t* bytes, size_t count, uint32_t timestampMs);

 private:
  void FlushSysEx(bool last);
  void DropSysEx();

  MidiInputSink* FSink;
  uint8_t FStatus = 0;  // running status, 0 when none
  uint8_t FData[2] = {};
  int FDataCount = 0;
  bool FInSysEx = false;
  bool FSysExHandedOn = false;  // pieces of the message went to the sink
  uint8_t FSysEx[256];
  size_t FSysExCount = 0;
};

}  // namespace platform
