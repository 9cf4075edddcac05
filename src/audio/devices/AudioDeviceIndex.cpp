/*
 * Presents three back ends as one run of device indexes: DirectSound devices first, then ASIO
 * drivers, then PortAudio devices. A lookup subtracts the counts ahead of an index to get the back
 * end's own: with 3 DirectSound and 2 ASIO entries, index 4 is ASIO driver 1 and index 5 is
 * PortAudio device 0. InitAudioDevices caches the ASIO and PortAudio counts, so it has to run
 * before those devices can be reached. Back-end calls go through a replaceable table of functions.
 */
#include "audio/devices/AudioDeviceIndex.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "audio/devices/AsioBackend.h"
#include "audio/devices/PortAudioBackend.h"

namespace {

// Filled by position, so the entries must keep the order of the fields in TQVAudioBackends.
const TQVAudioBackends kDefaultBackends = {
    &platform::ListSoundDevices,  &BuildAsioDriverList,       &GetAsioDriverCount,
    &GetAsioDriverName,           &GetAsioInputChannels,      &GetAsioOutputChannels,
    &GetAsioChannelName,          &OpenAsioDevice,            &CloseAsioDevice,
    &GetAsioOutputLatency,        &EnumeratePortAudioDevices, &TerminatePortAudio,
    &GetPortAudioDeviceCount,     &GetPortAudioDeviceName,    &GetPortAudioInputChannels,
    &GetPortAudioOutputChannels,  &CQVPortAudioStream::Open,  &platform::OpenSoundDevice,
};

// Never null, since SetAudioBackends puts the defaults back when given null. Only the pointer is
// kept, so a replacement table must outlive its use here.
const TQVAudioBackends* g_backends = &kDefaultBackends;
int g_asioCount = 0;
int g_portAudioCount = 0;

int TotalCount() { return GetDirectSoundDeviceCount() + g_asioCount + g_portAudioCount; }

// Copies text into out, cut on a character boundary to fit outSize.
void CopyName(const std::string& text, char* out, int outSize) {
  // Needs outSize of at least 1, which the callers check. Bytes of the form 10xxxxxx continue a
  // UTF-8 character, so the cut moves back past them: "Aé" is three bytes, and an outSize of 3
  // yields just "A".
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(outSize - 1));
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string Lower(std::string text) {
  // Applied to both sides of a comparison, so longer names are compared by their first 511 bytes.
  if (text.size() > 511) text.resize(511);
  // The cast to unsigned char is required: tolower is undefined for negative values other than
  // EOF.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The name of any global index (empty outside).
std::string NameOf(int index) {
  std::string name;
  const int d = GetDirectSoundDeviceCount();
  if (const TDSDeviceRecord* record = GetDirectSoundDevice(index)) return record->FDescription;
  if (index >= d && index < d + g_asioCount)
    g_backends->GetAsioDriverName(index - d, name);
  else if (index >= d + g_asioCount && index < TotalCount())
    g_backends->GetPortAudioDeviceName(index - d - g_asioCount, name);
  return name;
}

}  // namespace

const TQVAudioBackends& DefaultAudioBackends() { return kDefaultBackends; }
void SetAudioBackends(const TQVAudioBackends* backends) { g_backends = backends ? backends : &kDefaultBackends; }
const TQVAudioBackends& GetAudioBackends() { return *g_backends; }

void InitAudioDevices() {
  EnumerateDirectSoundDevices(g_backends->ListSoundDevices);
  g_backends->BuildAsioDriverList();
  // The count is taken after the list is built and kept, so index ranges stay fixed until the next
  // call. A negative answer counts as none.
  g_asioCount = std::max(0, g_backends->GetAsioDriverCount());
  g_backends->EnumeratePortAudioDevices();
  g_portAudioCount = std::max(0, g_backends->GetPortAudioDeviceCount());
}

void ExitAudioDevices() {
  FreeDirectSoundDevices();
  g_backends->TerminatePortAudio();
  // Without this, lookups would still pass PortAudio indexes to a back end that has been shut
  // down.
  g_portAudioCount = 0;
}

int GetAudioDeviceCount(int withAsio, int withPortAudio) {
  // The flags change only the sum, not the numbering: PortAudio indexes still start after the ASIO
  // ones when ASIO is left out of the count.
  return GetDirectSoundDeviceCount() + (withAsio ? g_asioCount : 0) + (withPortAudio ? g_portAudioCount : 0);
}

int GetAudioDeviceName(int index, char* out, int outSize) {
  if (!out || outSize <= 0) return 0;
  out[0] = '\0';
  // A bad index answers 0 and leaves an empty string in out.
  if (index < 0 || index >= TotalCount()) return 0;
  const int d = GetDirectSoundDeviceCount();
  std::string name;
  bool ok = true;
  if (index < d)
    name = GetDirectSoundDevice(index)->FDescription;
  else if (index < d + g_asioCount)
    ok = g_backends->GetAsioDriverName(index - d, name);
  else
    ok = g_backends->GetPortAudioDeviceName(index - d - g_asioCount, name);
  CopyName(name, out, outSize);
  return ok ? 1 : 0;
}

int GetAudioDeviceChannelName(int isOutput, int index, int channel, char* out, int outSize) {
  if (!out || outSize <= 0) return 0;
  out[0] = '\0';
  const int d = GetDirectSoundDeviceCount();
  // A DirectSound device answers 1 with an empty name for any channel number, while a PortAudio
  // index falls through to 0.
  if (index >= 0 && index < d) return 1;
  if (index >= d && index < d + g_asioCount) {
    std::string name;
    if (!g_backends->GetAsioChannelName(isOutput != 0, index - d, channel, name)) return 0;
    CopyName(name, out, outSize);
    return 1;
  }
  return 0;
}

// A channel count from whichever back end holds the index; 0 outside.
static int ChannelCount(int index, int TDSDeviceRecord::*field, int (*asio)(int), int (*portAudio)(int)) {
  const int d = GetDirectSoundDeviceCount();
  // The member pointer selects the input or output field, so both public getters share this one
  // index split.
  if (const TDSDeviceRecord* record = GetDirectSoundDevice(index)) return record->*field;
  if (index >= d && index < d + g_asioCount) return asio(index - d);
  if (index >= d + g_asioCount && index < TotalCount()) return portAudio(index - d - g_asioCount);
  return 0;
}

int GetAudioDeviceInputChannels(int index) {
  return ChannelCount(index, &TDSDeviceRecord::FInputChannels, g_backends->GetAsioInputChannels,
                      g_backends->GetPortAudioInputChannels);
}

int GetAudioDeviceOutputChannels(int index) {
  return ChannelCount(index, &TDSDeviceRecord::FOutputChannels, g_backends->GetAsioOutputChannels,
                      g_backends->GetPortAudioOutputChannels);
}

// Ignores case and answers -1 for no match. With partial set, "head" finds "USB Headset", and an
// empty name matches the first device.
int FindAudioDevice(const char* name, int partial) {
  if (!name) return -1;
  const std::string wanted = Lower(name);
  // Back ends in index order, so the first match is the lowest index.
  for (int i = 0; i < TotalCount(); ++i) {
    const std::string candidate = Lower(NameOf(i));
    if (partial ? candidate.find(wanted) != std::string::npos : candidate == wanted) return i;
  }
  return -1;
}
