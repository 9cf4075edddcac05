#include "platform/MidiStreamParser.h"

namespace platform {

int MidiMessageLength(uint8_t status) {
  if (status < 0x80) return 1;
  if (status < 0xF0) {
    const uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
  }
  if (status == 0xF2) return 3;
  if (status == 0xF1 || status == 0xF3) return 2;
  return 1;
}

void MidiStreamParser::FlushSysEx(bool last) {
  if (FSysExCount > 0) FSink->OnMidiSysExBytes(FSysEx, FSysExCount);
  FSysExCount = 0;
  FSysExHandedOn = !last;
  if (last) FInSysEx = false;
}

void MidiStreamParser::DropSysEx() {
  if (FSysExHandedOn) FSink->OnMidiSysExCut();
  FSysExCount = 0;
  FSysExHandedOn = false;
  FInSysEx = false;
}

void MidiStreamParser::Feed(const uint8_t* bytes, size_t count, uint32_t timestampMs) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    if (b >= 0xF8) {  // real time: never breaks what it interrupts
      FSink->OnMidiShort(b, timestampMs);
      continue;
    }
    if (FInSysEx) {
      if (b < 0x80 || b == 0xF7) {
        FSysEx[FSysExCount++] = b;
        if (b == 0xF7) {
          FlushSysEx(true);
        } else if (FSysExCount == sizeof(FSysEx)) {
          FlushSysEx(false);
        }
        continue;
      }
      // Another status cuts the message short: without its end it is no
      // message, and handed on it would be taken for the start of the next.
      DropSysEx();
    }
    if (b == 0xF0) {
      FInSysEx = true;
      FStatus = 0;
      FSysEx[FSysExCount++] = b;
      continue;
    }
    if (b >= 0x80) {
      FDataCount = 0;
      if (b == 0xF7) {  // end of a message we never saw begin
        FStatus = 0;
        continue;
      }
      if (MidiMessageLength(b) == 1) {
        FSink->OnMidiShort(b, timestampMs);
        FStatus = 0;
        continue;
      }
      FStatus = b;
      continue;
    }
    if (FStatus == 0) continue;
    FData[FDataCount++] = b;
    if (FDataCount + 1 == MidiMessageLength(FStatus)) {
      const uint32_t packed = FStatus | uint32_t(FData[0]) << 8 | (FDataCount > 1 ? uint32_t(FData[1]) << 16 : 0);
      FSink->OnMidiShort(packed, timestampMs);
      FDataCount = 0;
      // System common messages carry no running status.
      if (FStatus >= 0xF0) FStatus = 0;
    }
  }
}

}  // namespace platform
