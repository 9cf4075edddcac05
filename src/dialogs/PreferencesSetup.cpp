#include "dialogs/PreferencesSetup.h"

#include <wx/string.h>

#include <cmath>
#include <cstring>
#include <string>

#include "audio/devices/AudioDeviceIndex.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/devices/QVAudioRouter.h"
#include "common/LanguageTexts.h"
#include "common/QVPreferences.h"
#include "skin/loading/QVSkinCatalogue.h"
#include "skin/vocabulary/SkinActions.h"

namespace {

CQVAudioRouter* g_router = nullptr;
wxWindow* g_window = nullptr;

// Device index of a stored device name; -1 for none (or the "no device" text).
int DeviceIndex(QVPreferences* store, const char* key) {
  char name[kPrefTextSize] = {};
  if (!store->GetString(key, name) || !*name) return -1;
  return FindAudioDevice(name, 0);
}

void ReopenSoundDevices(QVPreferences* store) {
  if (!g_router) return;
  int latency = 0;
  // Until the latency is read (a file read in its own order) the default holds.
  if (!store->GetInt("ALatency", &latency) || latency <= 0) latency = 65;
  g_router->OpenDevices(DeviceIndex(store, "AudioDevice"), DeviceIndex(store, "AudioDevice2"),
                        LatencyToBufferFrames(latency), g_window, 0);
}

void RegisterDefaults(QVPreferences* store) {
  char first[kAudioDeviceNameSize] = {};
  GetAudioDeviceName(0, first, sizeof first);
  store->SetString("AudioDevice", first, 1, 0);
  store->SetWxString("AudioDevice2", GetLanguageText(GetTextIdByName("txt_no_audio")), 1, 0);
  store->SetInt("ALatency", 65, 1, 0);
  for (const char* key : {"RoutingOutDeckA", "RoutingOutDeckB", "RoutingOutDeckC", "RoutingOutDeckD",
                          "RoutingOutSamplerMic"})
    store->SetInt(key, 1, 1, 0);
  store->SetInt("RoutingOutHeadphones", 0, 1, 0);
  for (const char* key : {"RoutingInDeckA", "RoutingInDeckB", "RoutingInDeckC", "RoutingInDeckD",
                          "RoutingInMicrophone"})
    store->SetInt(key, 0, 1, 0);
  std::string skin;
  GetDefaultSkinName(&skin);
  store->SetString("UserInterface", skin.c_str(), 1, 0);
  store->SetInt("CrossfaderCurve", 50, 1, 0);
}

}  // namespace

int LatencyToBufferFrames(int milliseconds) {
  const int frames = static_cast<int>(std::lround(static_cast<float>(milliseconds) * 44.1f));
  return frames / 32 * 32;
}

int OnPreferenceChanged(QVPreferences* store, const char* name, int, int intValue, float,
                        const char* text, int) {
  static const char* const kDeckOut[] = {"RoutingOutDeckA", "RoutingOutDeckB", "RoutingOutDeckC",
                                         "RoutingOutDeckD"};
  static const char* const kDeckIn[] = {"RoutingInDeckA", "RoutingInDeckB", "RoutingInDeckC",
                                        "RoutingInDeckD"};
  const std::string key = name;
  if (key == "AudioDevice" || key == "AudioDevice2" || key == "ALatency") {
    ReopenSoundDevices(store);
    return 0;
  }
  for (int d = 0; d < 4; ++d) {
    if (key == kDeckOut[d]) {
      if (g_router) g_router->SetDeckOutput(d, intValue);
      return 0;
    }
    if (key == kDeckIn[d]) {
      if (g_router) g_router->SetDeckInput(d, intValue);
      return 0;
    }
  }
  if (key == "RoutingOutSamplerMic") {
    if (g_router) g_router->SetSamplerMicOutput(intValue);
  } else if (key == "RoutingOutHeadphones") {
    if (g_router) g_router->SetHeadphoneOutput(intValue);
  } else if (key == "RoutingInMicrophone") {
    if (g_router) g_router->SetMicrophoneInput(intValue);
  } else if (key == "UserInterface") {
    LoadBestSkin(text);
  } else if (key == "CrossfaderCurve") {
    if (g_mixer) g_mixer->SetCrossfaderCurve(intValue);
  }
  return 0;
}

QVPreferences* InitPreferences(wxWindow* mainWindow, const char* path, CQVAudioRouter* router) {
  g_window = mainWindow;
  g_router = router;
  ScanSkinFolders(nullptr);
  auto* store = new QVPreferences(path, &OnPreferenceChanged);
  store->Load(nullptr);
  RegisterDefaults(store);
  return store;
}

void DestroyPreferencesDialog() {
  g_router = nullptr;
  g_window = nullptr;
}
