#include "controllers/CQVMidiIn.h"

#include <algorithm>
#include <cstring>

#include "controllers/MidiDevices.h"

CQVMidiIn::CQVMidiIn(int deviceIndex, TMidiShortCallback shortCallback_, TMidiSysExCallback sysExCallback_,
                     void* owner_)
    : owner(owner_), shortCallback(shortCallback_), sysExCallback(sysExCallback_) {
  // An index past the last port is refused: taking the last port instead
  // would bind a controller to another device.
  if (deviceIndex < 0 || deviceIndex >= GetMidiInDeviceCount()) return;
  deviceId = deviceIndex;
  Open();
}

CQVMidiIn::~CQVMidiIn() { Close(); }

void CQVMidiIn::Open() {
  FRecorded = 0;
  FPort = platform::GetMidiBackend().OpenInput(deviceId, this);
  open = FPort ? 1 : 0;
}

void CQVMidiIn::Close() {
  if (!open) return;
  FPort.reset();  // a partly filled buffer is dropped with the port
  FRecorded = 0;
  open = 0;
}

void CQVMidiIn::Restart() {
  if (!open) return;
  Close();
  Open();
}

void CQVMidiIn::OnMidiShort(uint32_t packed, uint32_t timestampMs) {
  const uint32_t status = packed & 0xFF;
  if (status == 0xF8 || status == 0xFE) return;
  DispatchShortMessage(packed, timestampMs);
}

void CQVMidiIn::DispatchShortMessage(uint32_t packed, uint32_t timestampMs) {
  if (!shortCallback) return;
  const int status = int(packed & 0xFF);
  shortCallback(owner, status & 0xF0, status & 0x0F, int((packed >> 8) & 0xFF), int((packed >> 16) & 0xFF),
                int(timestampMs));
}

void CQVMidiIn::OnMidiSysExBytes(const uint8_t* bytes, size_t count) {
  // A new message while one is unfinished: the unfinished one was cut.
  if (count > 0 && bytes[0] == 0xF0) FRecorded = 0;
  while (count > 0) {
    uint8_t* buffer = FBuffers[FBuffer];
    const size_t take = std::min(count, size_t(kSysExBufferSize - FRecorded));
    std::memcpy(buffer + FRecorded, bytes, take);
    FRecorded += int(take);
    bytes += take;
    count -= take;
    if (FRecorded == kSysExBufferSize || buffer[FRecorded - 1] == 0xF7) {
      DispatchSysEx(buffer, FRecorded);
      FRecorded = 0;
      FBuffer = (FBuffer + 1) % kSysExBuffers;
    }
  }
}

void CQVMidiIn::OnMidiSysExCut() { FRecorded = 0; }

void CQVMidiIn::DispatchSysEx(const uint8_t* bytes, int count) {
  if (sysExCallback) sysExCallback(owner, bytes, count);
}
