#pragma once
// The process-wide table of looping-buffer output devices (the platform sound
// layer's ALSA devices and its virtual device), in list order. Filled once at
// start-up, freed at shutdown; GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SoundDevice.h"

constexpr int kMaxDirectSoundDevices = 100;

struct TDSDeviceRecord {
  std::string FId;           // what the platform layer opens
  std::string FDescription;  // the name shown to the user
  std::string FModule;
  int FInputChannels = 0;
  int FOutputChannels = 2;
};

using TSoundDeviceLister = std::vector<platform::TSoundDeviceInfo> (*)();

// Empties the table and fills it from lister (at most 100 records), leaving
// out the sound devices of the BCD DJ controllers.
void EnumerateDirectSoundDevices(TSoundDeviceLister lister = &platform::ListSoundDevices);
void FreeDirectSoundDevices();
int GetDirectSoundDeviceCount();
// Null outside 0 .. count - 1.
const TDSDeviceRecord* GetDirectSoundDevice(int index);

// 1 when the description names one of the BCD controllers.
int IsBcdDeviceName(const char* description);
// Logs the text of a result code of the sound layer; nothing for 0.
void DirectSoundErrorText(int32_t result);
