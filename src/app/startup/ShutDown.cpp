// UninitializeApplication: saves what the user changed and deletes the
// engine in an order that keeps every thread off what is already gone:
// controllers before what they call, the application threads before their
// queues and the analyser, both sound devices before any source, and the
// decks (which write their cues back) before the song database is saved.
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "analysis/TrackAnalyzer.h"
#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/startup/ApplicationCore.h"
#include "app/handlers/BackgroundAnalysis.h"
#include "app/handlers/EffectsMenu.h"
#include "app/handlers/LibraryHandlers.h"
#include "app/handlers/PluginScanWindow.h"
#include "app/startup/ProgressFrame.h"
#include "app/handlers/SamplerTransfer.h"
#include "app/core/SkinControlAccess.h"
#include "audio/devices/AudioDeviceIndex.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "audio/players/CQVPreviewPlayer.h"
#include "audio/players/CSamplerPlayer.h"
#include "audio/devices/QVAudioRouter.h"
#include "audio/deck/SoundSource.h"
#include "common/DebugLog.h"
#include "common/FileNoticeTexts.h"
#include "common/QVFileNotices.h"
#include "common/QVFileSystem.h"
#include "common/QVLockedList.h"
#include "common/QVPreferences.h"
#include "common/QVThread.h"
#include "common/ScreenSaver.h"
#include "common/SongDatabase.h"
#include "effects/EffectDynamics.h"
#include "effects/ExtEffects.h"
#include "effects/VSTLoadGuard.h"
#include "library/CQVBrowser.h"
#include "library/CQVAbstractList.h"
#include "library/CQVPlaylist.h"
#include "skin/panels/CQVSamplerSlotPanel.h"
#include "skin/loading/QVSkinCatalogue.h"
#include "skin/windows/StandardDialogs.h"
#include "skin/panels/TQVEffectPanel.h"
#include "timecode/CLiveInputSource.h"

namespace {

void StopThread(QVPeriodicThread*& thread) {
  if (!thread) return;
  thread->Stop();
  delete thread;
  thread = nullptr;
}

void DeleteQueue(QVLockedList*& queue) {
  delete queue;
  queue = nullptr;
}

template <typename T>
void DeleteSlot(T*& slot) {
  delete slot;
  slot = nullptr;
}

// Only a change marks the store for writing.
void StoreInt(const char* name, int value) {
  int old = 0;
  if (g_preferences->GetInt(name, &old) && old == value) return;
  g_preferences->SetInt(name, value, 0, 0);
}

// The playlist's font adjustment and the video window's place; without a
// video window its default place.
void StoreWindowSettings() {
  auto* playlist = FindSkinControlAs<CQVPlaylist>("playlist", -1);
  StoreInt("UserInterfaceFontAdjust", playlist ? playlist->GetFontSizeAdjust() : 0);
  const TAppSubsystemHooks& hooks = GetAppSubsystemHooks();
  int x = 16, y = 100, w = 400, h = 295, fullScreen = 0;
  if (hooks.getVideoWindowRect) hooks.getVideoWindowRect(&x, &y, &w, &h, &fullScreen);
  if (hooks.isVideoEnabled) StoreInt("VideoEnabled", hooks.isVideoEnabled());
  StoreInt("VideoFullScreen", fullScreen);
  StoreInt("VideoX", x);
  StoreInt("VideoY", y);
  StoreInt("VideoW", w);
  StoreInt("VideoH", h);
}

void SaveEffectChains() {
  for (const TEffectChainFile& file : EffectChainFiles())
    if (!file.channel->SaveEffectChain(file.path.c_str())) DebugLog("cannot save %s", file.path.c_str());
}

}  // namespace

void UninitializeApplication(int, int, int) {
  // 1
  if (!g_mainWindow) return;
  const TAppSubsystemHooks& hooks = GetAppSubsystemHooks();
  // 2: the window's place is read at step 8, before it goes.
  wxWindow* videoWindow = g_videoWindow;
  if (videoWindow) videoWindow->Hide();
  // 3
  ShowProgressFrame("Saving...", "Saving database and settings. Please wait.", "saving.jpg");
  // 4
  if (hooks.deinitHardwareControllers) hooks.deinitHardwareControllers();
  // No input is open any more: nothing posts to the window from here on.
  if (hooks.setMidiQueueWindow) hooks.setMidiQueueWindow(nullptr);
  if (hooks.setChannelEditionWindow) hooks.setChannelEditionWindow(nullptr);
  // 5: a running search is stopped, so the lists are saved whole.
  if (auto* playlist = FindSkinControlAs<CQVPlaylist>("playlist", -1))
    if (playlist->GetList() && playlist->GetList()->IsSearchActive()) OnSearchStopPress(-1, -1, -1);
  // 6
  if (auto* browser = FindSkinControlAs<CQVBrowser>("browser", -1)) browser->SaveLists(GetDataFolder());
  // 7
  if (hooks.saveKeyboardShortcuts) hooks.saveKeyboardShortcuts(SettingsPath("shortcuts_kb.xml").c_str());
  if (hooks.saveMidiShortcuts) hooks.saveMidiShortcuts(SettingsPath("shortcuts_midi.xml").c_str());
  // 8-9
  if (g_preferences) {
    StoreWindowSettings();
    if (hooks.destroyPreferencesDialog) hooks.destroyPreferencesDialog();
    SetSkinChoicePreferences(nullptr);
    if (!g_preferences->Save(nullptr)) DebugLog("cannot save the preferences");
    DeleteSlot(g_preferences);
  }
  if (videoWindow) {
    if (hooks.destroyVideoWindow) hooks.destroyVideoWindow(videoWindow);
    g_videoWindow = nullptr;
  }
  // 10: a scan still running is cancelled; the list stays as it was.
  EndPluginScan();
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
  // 13: the entries belong to the analysis queue's owner.
  FreeAnalysisQueueEntries();
  DeleteQueue(g_analysisQueue);
  DeleteQueue(g_analysisResultQueue);
  // 14: from here on every handler and a late GUI tick do nothing.
  g_mainWindow = nullptr;
  DestroyEffectsMenu();
  // 15
  if (g_trackAnalyzer) g_trackAnalyzer->Release();
  DeleteSlot(g_trackAnalyzer);
  // 16: no device thread runs after this.
  if (g_audioRouter) g_audioRouter->Close();
  DeleteSlot(g_audioRouter);
  // 17
  SaveSamplerXml(GetSettingsFolder() + "sampler.xml");
  for (auto& panel : g_samplerSlotPanels) DeleteSlot(panel);
  // 18
  if (g_mixer) g_mixer->RemoveAllChannels();
  DeleteSlot(g_mixer);
  // 19
  SaveEffectChains();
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
  SetEffectPanelParent(nullptr);
  // Every plug-in is unloaded: nothing more to guard.
  CVSTLoadGuard::Close();
  // 21
  ExitAudioDevices();
  // 22
  if (!SaveSongDatabase(GetDatabaseFolder() + "db.zrx")) DebugLog("cannot save the song database");
  // 23
  if (g_screenSaverDisabled) {
    RestoreScreenSaver();
    g_screenSaverDisabled = 0;
  }
  // 24: what could not be saved is shown before the program ends.
  CloseProgressFrame();
  ShowFileProblems(GetFileNoticeText(TQVFileNoticeText::kFilesNotSaved), "");
  QVFileSystem::SetOwnDataFolder(nullptr);
  DebugLog("UninitializeApplication finished ok");
}
