#pragma once
// The one list of sound devices the settings, dialogs and router use: the
// looping-buffer devices first (global indexes 0 .. D - 1), then the ASIO
// drivers (D .. D + A - 1), then the PortAudio devices. Built once by
// InitAudioDevices; GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include "audio/devices/AudioDeviceCallbacks.h"
#include "audio/devices/DirectSoundDevices.h"

class CQVPortAudioStream;

constexpr int kAudioDeviceNameSize = 512;

// The back ends as the index reaches them. The default table calls the ASIO
// and PortAudio back ends and the platform device list; tests install their own.
struct TQVAudioBackends {
  TSoundDeviceLister ListSoundDevices;
  int (*BuildAsioDriverList)();
  int (*GetAsioDriverCount)();
  bool (*GetAsioDriverName)(int driver, std::string& out);
  int (*GetAsioInputChannels)(int driver);
  int (*GetAsioOutputChannels)(int driver);
  bool (*GetAsioChannelName)(bool isOutput, int driver, int channel, std::string& out);
  bool (*OpenAsioDevice)(int driver, QVAudioInputCallback input, QVAudioOutputCallback output, void* window,
                         void* user);
  void (*CloseAsioDevice)();
  int (*GetAsioOutputLatency)();
  void (*EnumeratePortAudioDevices)();
  void (*TerminatePortAudio)();
  int (*GetPortAudioDeviceCount)();
  bool (*GetPortAudioDeviceName)(int index, std::string& out);
  int (*GetPortAudioInputChannels)(int index);
  int (*GetPortAudioOutputChannels)(int index);
  std::unique_ptr<CQVPortAudioStream> (*OpenPortAudioStream)(int index, QVAudioInputCallback input,
                                                             QVAudioOutputCallback output, void* user,
                                                             bool inputWanted);
  // How a looping-buffer device is opened by its id.
  int32_t (*OpenSoundDevice)(const std::string& id, std::unique_ptr<platform::QVSoundDevice>* out);
};

const TQVAudioBackends& DefaultAudioBackends();
// Installs backends (null: the defaults). Call before InitAudioDevices.
void SetAudioBackends(const TQVAudioBackends* backends);
const TQVAudioBackends& GetAudioBackends();

void InitAudioDevices();
void ExitAudioDevices();
// D, plus A with withAsio, plus P with withPortAudio.
int GetAudioDeviceCount(int withAsio, int withPortAudio);
// 1 with the name in out (UTF-8, at most outSize - 1 bytes), else 0 and out
// empty; out null gives 0.
int GetAudioDeviceName(int index, char* out, int outSize = kAudioDeviceNameSize);
int GetAudioDeviceChannelName(int isOutput, int index, int channel, char* out, int outSize = kAudioDeviceNameSize);
int GetAudioDeviceInputChannels(int index);
int GetAudioDeviceOutputChannels(int index);
// Global index of the first device named name (ignoring case), or whose
// name contains it with partial set; -1 when none.
int FindAudioDevice(const char* name, int partial);
