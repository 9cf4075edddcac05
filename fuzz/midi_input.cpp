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

// What MIDI 1.0 framing allows a delivered message to be.
void OnShort(void*, int status, int channel, int data1, int data2, int) {
  if (status < 0x80 || status > 0xF0 || (status & 0x0F) != 0) std::abort();
  if (channel < 0 || channel > 15) std::abort();
  // A system-exclusive start or end is never a short message; clock and
  // active sensing are dropped.
  if (status == 0xF0 && (channel == 0x00 || channel == 0x07 || channel == 0x08 || channel == 0x0E)) std::abort();
  if (data1 < 0 || data1 > 0x7F || data2 < 0 || data2 > 0x7F) std::abort();
  const int length = platform::MidiMessageLength(uint8_t(status | (status == 0xF0 ? channel : 0)));
  if ((length < 3 && data2 != 0) || (length < 2 && data1 != 0)) std::abort();
}

// The system-exclusive buffers of one input, in order: a message is F0, data
// bytes, F7, handed on in buffers of 256 bytes; only its last buffer ends
// with F7, and each of the others is full. A message cut short by a status
// byte is dropped, so after a full buffer a new message may start.
struct SysExFraming {
  bool inMessage = false;  // the last buffer was a full one without F7
};

void OnSysEx(void* owner, const uint8_t* bytes, int count) {
  auto* framing = static_cast<SysExFraming*>(owner);
  if (count < 1 || count > CQVMidiIn::kSysExBufferSize) std::abort();
  if (bytes[0] != 0xF0 && !framing->inMessage) std::abort();
  if (bytes[0] != 0xF0 && bytes[0] >= 0x80 && !(count == 1 && bytes[0] == 0xF7)) std::abort();
  for (int i = 1; i < count - 1; ++i)
    if (bytes[i] >= 0x80) std::abort();
  const bool last = bytes[count - 1] == 0xF7;
  if (count > 1 && !last && bytes[count - 1] >= 0x80) std::abort();
  if (!last && count != CQVMidiIn::kSysExBufferSize) std::abort();
  framing->inMessage = !last;
}

void Stream(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const size_t piece = size_t(data[0] % 32) + 1;
  SysExFraming framing;
  CQVMidiIn in(-1, &OnShort, &OnSysEx, &framing);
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
