/*
 * Keeps one process-wide vector of output device records, copied from what the lister returns, and
 * hands entries out by position. Enumerating empties the vector first, so a repeat call replaces
 * the table, and pointers handed out earlier no longer hold. A separate helper turns the sound
 * layer's result codes into log lines and touches no table state.
 */
#include "audio/devices/DirectSoundDevices.h"

#include <cstring>

#include "common/DebugLog.h"

namespace {
std::vector<TDSDeviceRecord> g_dsDevices;
}

void EnumerateDirectSoundDevices(TSoundDeviceLister lister) {
  g_dsDevices.clear();
  if (!lister) return;
  for (const platform::TSoundDeviceInfo& info : lister()) {
    // The limit counts stored records, so skipped BCD devices do not use up any of the 100 places.
    if (static_cast<int>(g_dsDevices.size()) >= kMaxDirectSoundDevices) break;
    if (IsBcdDeviceName(info.FDescription.c_str())) continue;
    TDSDeviceRecord record;
    record.FId = info.FId;
    record.FDescription = info.FDescription;
    record.FModule = info.FModule;
    record.FOutputChannels = info.FOutputChannels;
    record.FInputChannels = info.FInputChannels;
    g_dsDevices.push_back(std::move(record));
  }
}

// Swapping with an empty vector also gives the memory back, which clear() would not do.
void FreeDirectSoundDevices() { std::vector<TDSDeviceRecord>().swap(g_dsDevices); }

int GetDirectSoundDeviceCount() { return static_cast<int>(g_dsDevices.size()); }

// The pointer refers into the vector itself, so it is valid only until the next enumeration or
// free.
const TDSDeviceRecord* GetDirectSoundDevice(int index) {
  if (index < 0 || index >= GetDirectSoundDeviceCount()) return nullptr;
  return &g_dsDevices[static_cast<std::size_t>(index)];
}

// Matches any part of the description, with case respected: "USB BCD2000 Audio" gives 1, "bcd2000"
// gives 0. Null counts as no match.
int IsBcdDeviceName(const char* description) {
  if (!description) return 0;
  for (const char* name : {"BCD-2000", "BCD2000", "BCD-3000", "BCD3000"})
    if (std::strstr(description, name)) return 1;
  return 0;
}

void DirectSoundErrorText(int32_t result) {
  const char* text = nullptr;
  // Failure codes have the top bit set and are negative as int32_t, so the cast is what lets them
  // match the unsigned labels: -2147467263 becomes 0x80004001.
  switch (static_cast<uint32_t>(result)) {
    case 0: return;
    case 0x80004001u: text = "The function called is not supported at this time."; break;
    case 0x80004002u: text = "The requested COM interface is not available."; break;
    case 0x80004005u: text = "An undetermined error occurred inside the DirectSound subsystem."; break;
    case 0x80040110u: text = "The object does not support aggregation."; break;
    case 0x8007000Eu:
      text = "The DirectSound subsystem could not allocate sufficient memory to complete the caller''s request.";
      break;
    case 0x80070057u: text = "An invalid parameter was passed to the returning function."; break;
    case 0x8878000Au:
      text = "The request failed because resources, such as a priority level, were already in use by another caller.";
      break;
    case 0x8878001Eu: text = "The buffer control (volume, pan, and so on) requested by the caller is not available."; break;
    case 0x88780032u: text = "This function is not valid for the current state of this object."; break;
    case 0x88780046u: text = "The caller does not have the priority level required for the function to succeed."; break;
    case 0x88780064u: text = "The specified wave format is not supported."; break;
    case 0x88780078u: text = "No sound driver is available for use."; break;
    case 0x88780082u: text = "The object is already initialized."; break;
    case 0x88780096u: text = "The buffer memory has been lost and must be restored."; break;
    case 0x887800A0u:
      text = "Another application has a higher priority level, preventing this call from succeeding.";
      break;
    case 0x887800AAu:
      text = "The IDirectSound::Initialize method has not been called or has not been called successfully before "
             "other methods were called.";
      break;
    default: text = "(undoc.) DirectX error"; break;
  }
  DebugLog("%s", text);
}
