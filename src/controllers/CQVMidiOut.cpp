/*
 * Both send methods choose a wait from the stall flag, time the port's send and pass the outcome
 * to Sent, the one place where the flag and the drop count change. The port opens only in the
 * constructor, so after a failed open or a Close each send returns at once and touches neither.
 */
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
  // The masks keep an oversized value out of its neighbour's byte: 0x90, 60, 127 packs to
  // 0x7F3C90.
  SendShortRaw(uint32_t(status & 0xFF) | uint32_t(data1 & 0xFF) << 8 | uint32_t(data2 & 0xFF) << 16);
}

void CQVMidiOut::SendShortRaw(uint32_t packed) {
  if (!open) return;
  const int waitMs = FStalled ? 0 : kShortWaitMs;
  const Clock::time_point start = Clock::now();
  const bool ok = FPort->SendShort(packed, waitMs);
  Sent(ok, start, waitMs);
}

bool CQVMidiOut::SendSysEx(const uint8_t* bytes, int count) {
  if (!open || !bytes || count <= 0) return false;
  // 20 bytes may wait 100 ms; from 100 bytes on the cap holds.
  const int waitMs = FStalled ? 0 : int(std::min<long>(long(count) * 5, kMaxSysExWaitMs));
  const Clock::time_point start = Clock::now();
  const bool ok = FPort->SendSysEx(bytes, size_t(count), waitMs);
  if (!ok && !FStalled) DebugLog("sending sysex: out of time.");
  Sent(ok, start, waitMs);
  return ok;
}

void CQVMidiOut::Sent(bool ok, Clock::time_point start, int waitMs) {
  char name[kMidiDeviceNameSize];
  if (ok) {
    if (!FStalled) return;
    GetMidiOutDeviceName(deviceId, name);
    DebugLog("MIDI output '%s' takes messages again, %ld dropped while it did not", name, FDropped);
    FStalled = false;
  } else if (FStalled) {
    // Tested before the elapsed time: a stalled send has waitMs 0, so the test below would hold
    // for each failure, log the stall again and set the count back to 1.
    ++FDropped;
  } else if (Clock::now() - start >= std::chrono::milliseconds(waitMs)) {
    // Refused after the whole wait: the receiver takes nothing. (A message
    // the system refuses at once is only that message's fault.)
    GetMidiOutDeviceName(deviceId, name);
    DebugLog("MIDI output '%s' takes no messages: they are dropped until it takes one again", name);
    FStalled = true;
    FDropped = 1;
  }
}

void CQVMidiOut::Close() {
  if (!open) return;
  FPort.reset();
  open = 0;
}
