// UninitializeApplication: saves what the user changed and deletes the
// engine in an order that keeps every thread off what is already gone:
// controllers before what they call, the application threads before their
// queues and the analyser, both sound devices before any source, and the
// decks (which write their cues back) before the song database is saved.
#include <wx/app.h>
#include <wx/window.h>

#include "analysis/TrackAnalyzer.h"
#include "app/AppFolders.h"
#include "app/AppGlobals.h"
#include "app/AppSubsystemHooks.h"
#include "app/ApplicationCore.h"
#include "app/ProgressFrame.h"
#include "app/SamplerTransfer.h"
#include "audio/AudioDeviceIndex.h"
#include "audio/CQVAudioMixer.h"
#include "audio/CQVMixerChannel.h"
#include "audio/CQVPreviewPlayer.h"
#include "audio/CSamplerPlayer.h"
#include "audio/QVAudioRouter.h"
#include "audio/SoundSource.h"
#include "common/DebugLog.h"
#include "common/QVLockedList.h"
#include "common/QVPreferences.h"
#include "common/QVThread.h"
#include "common/ScreenSaver.h"
#include "common/SongDatabase.h"
#include "effects/EffectDynamics.h"
#include "effects/ExtEffects.h"
#include "skin/QVSkinCatalogue.h"
#include "skin/StandardDialogs.h"
#include "timecode/CLiveInputSource.h"

namespace {

std::string SettingsPath(const char* name) { return (GetSettingsFolder() + name).utf8_string(); }

void StopThread(QVPeriodicThread*& thread) {
  if (!thread) return;
  thread->Stop();
  delete thread;
  thread = nullptr;
}

void DeleteQueue(QVLockedList*& queue) {
  if (!queue) return;
  // Entries are heap texts (paths) queued by the analysis requests.
  void* item = nullptr;
  int a = 0, b = 0;
  while (queue->GetCount() > 0 && queue->GetAt(0, &item, &a, &b)) {
    delete static_cast<wxString*>(item);
    queue->RemoveAt(0);
  }
  delete queue;
  queue = nullptr;
}

template <typename T>
void DeleteSlot(T*& slot) {
  delete slot;
  slot = nullptr;
}

}  // namespace

void UninitializeApplication(int, int, int) {
  // 1
  if (!g_mainWindow) return;
  const TAppSubsystemHooks& hooks = GetAppSubsystemHooks();
  // 2
  if (g_videoWindow) {
    g_videoWindow->Hide();
    if (hooks.destroyVideoWindow) hooks.destroyVideoWindow(g_videoWindow);
    g_videoWindow = nullptr;
  }
  // 3
  ShowProgressFrame("Saving...", "Saving database and settings. Please wait.", "saving.jpg");
  // 4
  if (hooks.deinitHardwareControllers) hooks.deinitHardwareControllers();
  // 5-6: no list search or browser lists to save yet.
  // 7
  if (hooks.saveKeyboardShortcuts) hooks.saveKeyboardShortcuts(SettingsPath("shortcuts_kb.xml").c_str());
  if (hooks.saveMidiShortcuts) hooks.saveMidiShortcuts(SettingsPath("shortcuts_midi.xml").c_str());
  // 8-9
  if (g_preferences) {
    if (hooks.destroyPreferencesDialog) hooks.destroyPreferencesDialog();
    SetSkinChoicePreferences(nullptr);
    if (!g_preferences->Save(nullptr)) DebugLog("cannot save the preferences");
    DeleteSlot(g_preferences);
  }
  // 10
  SaveScannedEffects(SettingsPath("fx_scanned.xml").c_str());
  // 11: the analysis thread finishes its block and is joined (no time limit).
  g_analysisStop.store(1);
  try {
    StopThread(g_analysisThread);
  } catch (...) {
    ShowMessageBox("app closing error", "");
  }
  // 12
  StopThread(g_deckUpdateThread);
  StopThread(g_guiTickThread);
  // 13
  DeleteQueue(g_analysisQueue);
  DeleteQueue(g_analysisResultQueue);
  // 14: from here on every handler and a late GUI tick do nothing.
  g_mainWindow = nullptr;
  // 15
  if (g_trackAnalyzer) g_trackAnalyzer->Release();
  DeleteSlot(g_trackAnalyzer);
  // 16: no device thread runs after this.
  if (g_audioRouter) g_audioRouter->Close();
  DeleteSlot(g_audioRouter);
  // 17
  SaveSamplerXml(GetSettingsFolder() + "sampler.xml");
  // 18
  if (g_mixer) g_mixer->RemoveAllChannels();
  DeleteSlot(g_mixer);
  // 20
  DeleteSlot(g_previewPlayer);
  for (auto& channel : g_deckChannels) DeleteSlot(channel);
  DeleteSlot(g_micChannel);
  DeleteSlot(g_masterChannel);
  SetSamplerDeckHooks(nullptr);
  for (auto& sampler : g_samplers) DeleteSlot(sampler);
  DestroyMixerChannelList();
  DeleteSlot(g_micInput);
  for (int d = 0; d < kDeckCount; ++d) {
    DeleteSlot(g_lineInputs[d]);
    DeleteSlot(g_decks[d]);
  }
  DeleteSlot(g_masterDynamics);
  // 21
  ExitAudioDevices();
  // 22
  if (!SaveSongDatabase(GetDatabaseFolder() + "db.zrx")) DebugLog("cannot save the song database");
  // 23
  if (g_screenSaverDisabled) {
    RestoreScreenSaver();
    g_screenSaverDisabled = 0;
  }
  // 24
  CloseProgressFrame();
  DebugLog("UninitializeApplication finished ok");
}
