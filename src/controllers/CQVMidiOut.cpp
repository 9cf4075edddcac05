#include "controllers/CQVMidiOut.h"

#include <algorithm>

#include "common/DebugLog.h"
#include "controllers/MidiDevices.h"

CQVMidiOut::CQVMidiOut(int deviceIndex) {
  if (deviceIndex < 0 || deviceIndex >= GetMidiOutDeviceCount()) return;
  deviceId = deviceIndex;
  FPort = platform::GetMidiBackend().OpenOutput(deviceIndex);
  open = FPort ? 1 : 0;
}

CQVMidiOut::~CQVMidiOut() { Close(); }

void CQVMidiOut::SendShort(int status, int data1, int data2) {
  SendShortRaw(uint32_t(status & 0xFF) | uint32_t(data1 & 0xFF) << 8 | uint32_t(data2 & 0xFF) << 16);
}

void CQVMidiOut::SendShortRaw(uint32_t packed) {
  if (open) FPort->SendShort(packed);
}

bool CQVMidiOut::SendSysEx(const uint8_t* bytes, int count) {
  if (!open || !bytes || count <= 0) return false;
  const int waitMs = int(std::min<long>(long(count) * 5, kMaxSysExWaitMs));
  if (FPort->SendSysEx(bytes, size_t(count), waitMs)) return true;
  DebugLog("sending sysex: out of time.");
  return false;
}

void CQVMidiOut::Close() {
  if (!open) return;
  FPort.reset();
  open = 0;
}
