/*
 * Maps one global device index onto one of three back ends and forwards calls to the one in use.
 * The index runs through the DirectSound devices first, then ASIO, then PortAudio. Open finds the
 * section and records it in FKind, on which the other methods switch. Close ends the back end and
 * resets FKind, so a second Close does nothing.
 */
#include "audio/devices/QVAudioDevice.h"

#include <algorithm>

#include <wx/string.h>

#include "audio/devices/AudioDeviceIndex.h"
#include "audio/devices/DirectSoundOutput.h"
#include "audio/devices/PortAudioBackend.h"
#include "common/QVDialogGateway.h"

CQVAudioDevice::CQVAudioDevice() = default;
CQVAudioDevice::~CQVAudioDevice() { Close(); }

void CQVAudioDevice::Open(int index, QVAudioInputCallback input, QVAudioOutputCallback output, int frames,
                          void* user, void* window, int secondary, int reserved) {
  // The old back end ends first, so two are not held at once, and with no devices the object
  // simply stays closed.
  Close();
  FReserved = reserved;
  FSecondary = secondary;
  const int total = GetAudioDeviceCount(1, 1);
  if (total <= 0) return;
  FIndex = std::clamp(index, 0, total - 1);
  const TQVAudioBackends& backends = GetAudioBackends();
  const int d = GetAudioDeviceCount(0, 0);
  // The difference leaves the ASIO count. With two DirectSound devices and one ASIO device, index
  // 2 is ASIO entry 0 and index 3 is PortAudio entry 0.
  const int a = GetAudioDeviceCount(1, 0) - d;
  if (FIndex < d) {
    FKind = kKindDirectSound;
    FDirectSound = std::make_unique<TDSoutput>(*GetDirectSoundDevice(FIndex), FIndex, frames, secondary ? 0 : 1, input,
                                               output, user, backends.OpenSoundDevice);
  } else if (FIndex < d + a) {
    FKind = kKindAsio;
    FAsioOpen = backends.OpenAsioDevice(FIndex - d, input, output, window, user);
  } else {
    // The kind is set before the result is known: after a failed open, Close still releases the
    // stream object while IsOpen answers 0.
    FKind = kKindPortAudio;
    FPortAudio = backends.OpenPortAudioStream(FIndex - d - a, input, output, user, true);
    if (!FPortAudio || !FPortAudio->IsOpen())
      GetDialogGateway().Message(wxString::FromUTF8("Can not open this audio device. Please try another one."),
                                 wxString::FromUTF8("Audio Device Error"));
  }
}

int CQVAudioDevice::IsOpen() const {
  switch (FKind) {
    case kKindDirectSound: return FDirectSound && FDirectSound->IsOpen() ? 1 : 0;
    case kKindAsio: return FAsioOpen ? 1 : 0;
    case kKindPortAudio: return FPortAudio && FPortAudio->IsOpen() ? 1 : 0;
    default: return 0;
  }
}

void CQVAudioDevice::Close() {
  switch (FKind) {
    case kKindDirectSound:
      if (FDirectSound) FDirectSound->Stop();
      FDirectSound.reset();
      break;
    case kKindAsio:
      // ASIO has no object here, only this flag; the driver is closed through the shared back-end
      // table, and only if this object opened it.
      if (FAsioOpen) GetAudioBackends().CloseAsioDevice();
      FAsioOpen = false;
      break;
    case kKindPortAudio:
      if (FPortAudio) FPortAudio->Close();
      FPortAudio.reset();
      break;
    default: break;
  }
  FKind = kKindNone;
}

int CQVAudioDevice::GetOutputLatency() const {
  switch (FKind) {
    case kKindDirectSound: return FDirectSound ? FDirectSound->GetOutputLatency() : 0;
    case kKindAsio: return FAsioOpen ? GetAudioBackends().GetAsioOutputLatency() : 0;
    case kKindPortAudio: return FPortAudio ? FPortAudio->GetOutputLatency() : 0;
    default: return 0;
  }
}

uint64_t CQVAudioDevice::GetDropCount() const {
  switch (FKind) {
    case kKindDirectSound: return FDirectSound ? FDirectSound->GetDropCount() : 0;
    case kKindPortAudio: return FPortAudio ? FPortAudio->GetDropCount() : 0;
    default: return 0;
  }
}

int CQVAudioDevice::GetOutputChannels() const {
  if (FKind == kKindNone) return 0;
  // DirectSound is asked directly because its count can differ from the listed one. The other
  // kinds use the index list, which answers even after a failed open.
  if (FKind == kKindDirectSound && FDirectSound) return FDirectSound->GetOutputChannels();
  return GetAudioDeviceOutputChannels(FIndex);
}

int CQVAudioDevice::GetInputChannels() const {
  if (FKind == kKindNone) return 0;
  return GetAudioDeviceInputChannels(FIndex);
}
