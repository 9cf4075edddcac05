// What MIDI devices send: byte 0 picks the raw byte stream of an input port
// (split into messages and system-exclusive buffers) or a port's interface
// name (USB ids); the rest is the input. Byte 1 of a stream sets how many
// bytes each delivery carries, as the system may hand them over in pieces.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "controllers/CQVMidiIn.h"
#include "controllers/MidiDevices.h"
#include "platform/MidiStreamParser.h"

namespace {

void OnShort(void*, int status, int channel, int data1, int data2, int) {
  if (status < 0x80 || status > 0xF0 || (status & 0x0F) != 0) std::abort();
  if (channel < 0 || channel > 15) std::abort();
  if (status == 0xF0 && (channel == 0x08 || channel == 0x0E)) std::abort();  // clock, sensing
  if (data1 < 0 || data1 > 0x7F || data2 < 0 || data2 > 0x7F) std::abort();
}

void OnSysEx(void*, const uint8_t* bytes, int count) {
  if (count < 1 || count > CQVMidiIn::kSysExBufferSize) std::abort();
  for (int i = 0; i < count; ++i)
    if (bytes[i] >= 0x80 && bytes[i] != 0xF0 && bytes[i] != 0xF7) std::abort();
}

void Stream(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const size_t piece = size_t(data[0] % 32) + 1;
  CQVMidiIn in(-1, &OnShort, &OnSysEx, nullptr);
  platform::MidiStreamParser parser(&in);
  for (size_t at = 1; at < size; at += piece) parser.Feed(data + at, std::min(piece, size - at), 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1) {
    const std::string text = hmfuzz::Text(data + 1, size - 1);
    int vid = 0, pid = 0;
    ParseUsbVidPid(text.c_str(), &vid, &pid);
    if (vid < 0 || vid > 0xFFFF || pid < 0 || pid > 0xFFFF) std::abort();
  } else {
    Stream(data + 1, size - 1);
  }
  return 0;
}
