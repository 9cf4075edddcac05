/*
 * Replaces the audio back ends with static functions that answer from fixed lists, gathered in one
 * table of function pointers. The constructor installs the table and then initialises the devices;
 * the destructor undoes both in reverse order. The ASIO and PortAudio open functions touch no
 * hardware and just note the index asked for in static fields, where a test can read it.
 */
#pragma once
// Back ends for the device index with fixed lists: three looping-buffer
// devices (all the virtual device underneath, plus a BCD controller's device
// the index leaves out), two ASIO drivers and two PortAudio devices whose
// stream never opens. Installed for the fixture's lifetime.
#include <string>
#include <vector>

#include "audio/devices/AudioDeviceIndex.h"
#include "audio/devices/PortAudioBackend.h"

namespace hmtest {

struct FakeAudioBackends {
  // The constructor does not reset these channel counts, so a test that changes them has to put
  // them back.
  static inline int sAsioOutputs[2] = {3, 4};
  static inline int sAsioInputs[2] = {2, 4};
  static inline int sAsioOpened = -1;
  static inline int sAsioClosed = 0;
  static inline int sPortAudioOpened = -1;

  static std::vector<platform::TSoundDeviceInfo> List() {
    std::vector<platform::TSoundDeviceInfo> list;
    for (const char* name : {"Speakers (Alpha)", "Speakers (BCD3000 Audio)", "Line Out (Beta)", "Gamma Card"}) {
      platform::TSoundDeviceInfo info;
      // All four entries share one id, so only the description tells them apart.
      info.FId = platform::kVirtualSoundDeviceId;
      info.FDescription = name;
      list.push_back(info);
    }
    return list;
  }
  static int Build() { return 2; }
  static int AsioCount() { return 2; }
  static bool AsioName(int i, std::string& out) {
    out = i == 0 ? "ASIO Delta" : "ASIO Epsilon";
    return i >= 0 && i < 2;
  }
  static int AsioIn(int i) { return i >= 0 && i < 2 ? sAsioInputs[i] : 0; }
  static int AsioOut(int i) { return i >= 0 && i < 2 ? sAsioOutputs[i] : 0; }
  static bool AsioChannel(bool isOutput, int driver, int channel, std::string& out) {
    const int count = isOutput ? AsioOut(driver) : AsioIn(driver);
    // Channels count from 0 but names from 1: driver 0 with 3 outputs gives "Out 1" to "Out 3" for
    // channels 0 to 2 and refuses channel 3.
    if (channel < 0 || channel >= count) return false;
    out = std::string(isOutput ? "Out " : "In ") + std::to_string(channel + 1);
    return true;
  }
  static bool AsioOpen(int driver, QVAudioInputCallback, QVAudioOutputCallback, void*, void*) {
    sAsioOpened = driver;
    return true;
  }
  static void AsioClose() { ++sAsioClosed; }
  static int AsioLatency() { return 512; }
  static void Enumerate() {}
  static void Terminate() {}
  static int PaCount() { return 2; }
  static bool PaName(int i, std::string& out) {
    out = i == 0 ? "Zeta (WASAPI)" : "Eta (WASAPI)";
    return i >= 0 && i < 2;
  }
  static int PaIn(int) { return 2; }
  static int PaOut(int) { return 2; }
  static std::unique_ptr<CQVPortAudioStream> PaOpen(int index, QVAudioInputCallback, QVAudioOutputCallback, void*,
                                                    bool) {
    // Noted before the failure is returned, so a test can tell which device was tried.
    sPortAudioOpened = index;
    return nullptr;
  }

  FakeAudioBackends() {
    // The entries are matched to the table's fields by position, so their order must follow its
    // declaration.
    FTable = {&List,     &Build,     &AsioCount, &AsioName, &AsioIn,  &AsioOut,  &AsioChannel,
              &AsioOpen, &AsioClose, &AsioLatency, &Enumerate, &Terminate, &PaCount, &PaName,
              &PaIn,     &PaOut,     &PaOpen,    &platform::OpenSoundDevice};
    // Cleared before the devices are initialised, since static values outlive the previous object.
    sAsioOpened = -1;
    sAsioClosed = 0;
    sPortAudioOpened = -1;
    SetAudioBackends(&FTable);
    InitAudioDevices();
  }
  ~FakeAudioBackends() {
    // The devices shut down while the table is still installed, as FTable ends with this object.
    ExitAudioDevices();
    SetAudioBackends(nullptr);
  }
  // Its address is handed to SetAudioBackends, so the object must stay where it was built; a copy
  // would not be the installed table.
  TQVAudioBackends FTable{};
};

}  // namespace hmtest
