// InitializeApplication: every long-lived object of a run is created here, in
// an order that lets each find what it needs, and held in its global slot.
#include <unistd.h>
#include <wx/app.h>
#include <wx/display.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "analysis/TrackAnalyzer.h"
#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/startup/ApplicationCore.h"
#include "app/handlers/BackgroundAnalysis.h"
#include "app/startup/ControlWiring.h"
#include "app/handlers/DeckLoading.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/EffectsMenu.h"
#include "app/handlers/LibraryHandlers.h"
#include "app/handlers/MixerHandlers.h"
#include "app/handlers/PluginScanWindow.h"
#include "app/handlers/SamplerTransfer.h"
#include "app/startup/ProgressFrame.h"
#include "audio/devices/AudioDeviceIndex.h"
#include "audio/devices/QVAudioDevice.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "audio/players/CQVPreviewPlayer.h"
#include "audio/players/CSamplerPlayer.h"
#include "audio/codecs/FFmpegSetup.h"
#include "audio/devices/QVAudioRouter.h"
#include "audio/deck/SoundSource.h"
#include "common/DebugLog.h"
#include "common/FileNoticeTexts.h"
#include "common/LanguageTexts.h"
#include "common/QVFileNotices.h"
#include "common/QVFileSystem.h"
#include "common/QVLockedList.h"
#include "common/QVPreferences.h"
#include "common/QVThread.h"
#include "common/ScreenSaver.h"
#include "common/SongDatabase.h"
#include "effects/CpuFeatures.h"
#include "effects/EffectDynamics.h"
#include "effects/ExtEffects.h"
#include "effects/VSTEffect.h"
#include "effects/VSTLoadGuard.h"
#include "library/CQVBrowser.h"
#include "library/CQVAbstractList.h"
#include "library/CQVPlaylist.h"
#include "library/ListFilePreload.h"
#include "library/PlaylistCoreHooks.h"
#include "library/SongTagInfo.h"
#include "platform/ProcessMemory.h"
#include "skin/panels/CQVSamplerSlotPanel.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CSpecialLHButton.h"
#include "skin/controls/CSpecialWheel.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/loading/QVSkinCatalogue.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/SkinLoader.h"
#include "skin/loading/SkinTableHost.h"
#include "skin/windows/StandardDialogs.h"
#include "skin/panels/TQVEffectPanel.h"
#include "timecode/CLiveInputSource.h"

namespace {

constexpr int kLineInputFrames = 4410;
constexpr int kMixerBusFrames = 22050;
constexpr int kMinScreenWidth = 900;
constexpr int kMinScreenHeight = 600;

ScreenSizeProbe g_screenSizeProbe = nullptr;

wxSize PrimaryScreenSize() {
  if (g_screenSizeProbe) return g_screenSizeProbe();
  return wxDisplay(0u).GetGeometry().GetSize();
}

void RunPendingEvents() {
  if (wxTheApp) wxTheApp->Yield(true);
}

wxWindow* CurrentMainWindow() { return g_mainWindow; }

void ResetRunState() {
  g_mixer = nullptr;
  for (int d = 0; d < kDeckCount; ++d) {
    g_decks[d] = nullptr;
    g_loadAndPlay[d] = 0;
    g_slowPitchReset[d] = 0;
  }
  g_autoMixFading = 0;
  g_autoMixFadeDirection = 0;
  g_autoMixFadeStep = 0;
  g_autoMixFadePosition = 0.0f;
  g_guiTickPending.store(0);
  g_guiTickCounter = 0;
}

// The working set: at least half the free memory (70 MB at least); the
// platform layer maps this onto what Linux offers (nothing to pin).
void SizeWorkingSet() {
  const std::uint64_t freeBytes = platform::GetFreePhysicalMemory();
  const std::uint64_t minimum = std::max<std::uint64_t>(freeBytes / 2, 73400320ULL);
  const std::uint64_t maximum = minimum / 3 * 4 + (minimum % 3) * 4 / 3;
  platform::SetProcessWorkingSet(minimum, maximum);
}

// Page `page` of the skin's main group (the main window while the group has
// no such page).
wxWindow* MainGroupPage(int page) {
  if (g_mainGroup)
    if (QVCustomPanel* panel = g_mainGroup->GetPanel(page)) return panel;
  return g_mainWindow;
}

void DeckBeatPhase(CSoundSource* deck, int* position, int* beatLength, float* phase, int* beat) {
  deck->GetBeatPhase(position, beatLength, phase, beat);
}

const TSamplerDeckHooks kSamplerDeckHooks = {&GetLeadingDeck, &DeckBeatPhase};

void CreateEngineObjects() {
  g_masterDynamics = new CEffectDynamics(g_mainWindow, nullptr);
  g_masterDynamics->SetParameter(0, 2);
  const wxString dataFolder = GetDataFolder();
  for (int d = 0; d < kDeckCount; ++d) g_decks[d] = new CSoundSource(d, dataFolder);
  InstallLiveInputHook();
  for (int d = 0; d < kDeckCount; ++d) g_lineInputs[d] = new CLiveInputSource(g_decks[d], kLineInputFrames);
  g_micInput = new CLiveInputSource(nullptr, kLineInputFrames);
  CreateMixerChannelList();
  // The channels' effect panels are built on the main window: the pages of
  // the main group are made anew by every skin that sets their number, and a
  // channel keeps its parent for its whole life.
  for (int d = 0; d < kDeckCount; ++d) g_deckChannels[d] = new CQVMixerChannel(g_decks[d], g_mainWindow, 0);
  g_micChannel = new CQVMixerChannel(g_micInput, g_mainWindow, 0);
  g_masterChannel = new CQVMixerChannel(nullptr, g_mainWindow, 1);
  g_previewPlayer = new CQVPreviewPlayer(0, 1, 0);
  g_previewPlayer->FOnEvent.store(&OnPreviewPlayerEvents);
  g_mixer = new CQVAudioMixer(kMixerBusFrames);
  g_audioRouter = new CQVAudioRouter(g_mixer, g_lineInputs, g_micInput, 0);
}

void SetUpMixer() {
  CQVAudioMixer* mixer = g_mixer;
  for (int d = 0; d < kDeckCount; ++d) mixer->AddSource(g_deckChannels[d]);
  const int preview = mixer->AddSource(g_previewPlayer);
  mixer->SetMicChannel(g_micChannel);
  mixer->SetMasterChannel(g_masterChannel);
  SetSamplerDeckHooks(&kSamplerDeckHooks);
  for (int pad = 0; pad < kSamplerCount; ++pad) {
    g_samplers[pad] = new CSamplerPlayer(pad);
    const int channel = mixer->AddSource(g_samplers[pad]);
    mixer->SetCueAlwaysFull(channel, 1);
    mixer->SetChannelVolume(channel, 127);
    mixer->SetChannelCue(channel, 110);
  }
  mixer->SetCueAlwaysFull(preview, 1);
  mixer->SetVolumeResolution(128);
  mixer->SetCrossfaderResolution(128);
  mixer->SetCrossfaderCurve(50);
  for (int d = 0; d < kDeckCount; ++d) mixer->SetCrossfaderSide(d % 2 == 0 ? 1 : 0, d);
  mixer->SetChannelCue(preview, 127);
  for (int d = 0; d < kDeckCount; ++d) mixer->SetChannelVolume(d, 127);
  mixer->SetMasterLimiter(g_masterDynamics);
  // The value-change slot runs (the mixer takes the mix), the user one not.
  if (auto* mix = FindSkinControlAs<CQVSlider>("cue_pfl_mix", -1)) mix->SetValue(63, 0);
}

void InstallPlaylistCoreEntries() {
  TPlaylistCoreHooks hooks = GetPlaylistCoreHooks();
  hooks.loadSelectedItemIntoDeck = &LoadSelectedItemIntoDeck;
  hooks.queueSelectedForAnalysis = &QueueSelectedForAnalysis;
  hooks.queueAllForAnalysis = &QueueAllForAnalysis;
  SetPlaylistCoreHooks(&hooks);
}

QVPeriodicThread* StartThread(QVThreadCallback body, void* user, int priority, int periodMs) {
  auto* thread = new QVPeriodicThread();
  if (!thread->Start(body, user, priority, periodMs)) DebugLog("cannot start a worker thread");
  return thread;
}

// The skin's templates for the panels built in code: the effect panels take
// the button template for their switches.
void SetEffectPanelTemplate(SkinTemplateKind kind, const QVAttributeBag* bag) {
  switch (kind) {
    case SkinTemplateKind::Button: SetEffectPanelSwitchTemplate(bag); break;
    case SkinTemplateKind::Slider: SetEffectPanelSliderTemplate(bag); break;
    case SkinTemplateKind::Textarea: SetEffectPanelTextTemplate(bag); break;
  }
}

void InstallPanelTemplates() {
  TSkinLoaderHooks hooks;
  hooks.setEffectPanelTemplate = &SetEffectPanelTemplate;
  hooks.setSamplerPanelTemplate = &SetSamplerPanelTemplate;
  hooks.raisePreferencesDialog = GetAppSubsystemHooks().raisePreferencesDialog;
  // A skin places the video previews and hides its enable-video buttons
  // while video is on.
  hooks.placeVideoPreviews = GetAppSubsystemHooks().placeVideoPreviews;
  hooks.isVideoOutputOn = GetAppSubsystemHooks().isVideoEnabled;
  SetSkinLoaderHooks(&hooks);
}

// The `VideoEnabled` setting; on when the store has none (its default).
int VideoEnabledSetting() {
  int enabled = 1;
  if (g_preferences && !g_preferences->GetInt("VideoEnabled", &enabled)) enabled = 1;
  return enabled;
}

// The `UseOpenGL` setting: 1 (its default) the OpenGL engine, 0 the
// Direct3D engine on its layer over the same context.
int UseOpenGLSetting() {
  int useOpenGL = 1;
  if (g_preferences && !g_preferences->GetInt("UseOpenGL", &useOpenGL)) useOpenGL = 1;
  return useOpenGL ? 1 : 0;
}

// Step 18: the browser's lists and favourites, and the start look of the
// playlist and the decks' rings and platters.
void LoadListsAndDeckControls() {
  if (auto* browser = FindSkinControlAs<CQVBrowser>("browser", -1)) {
    browser->LoadLists(GetDataFolder());
    int remember = 0;
    if (g_preferences) g_preferences->GetInt("RememberHistory", &remember);
    browser->FRememberHistory = remember;
  }
  if (auto* playlist = FindSkinControlAs<CQVPlaylist>("playlist", -1))
    playlist->SetMainCursor(playlist->GetList() ? playlist->GetList()->GetMainCursor() : -1);
  for (int d = 0; d < kDeckCount; ++d) {
    if (auto* ring = FindSkinControlAs<CSpecialLHButton>("deck_playlive", d)) ring->AdvanceRing(0);
    if (auto* wheel = FindSkinControlAs<CSpecialWheel>("deck_wheel", d)) wheel->SetPlayPosition(0.0, 33);
  }
}

// Step 19: an empty playlist at start opens the add-files dialog once.
void OfferAddFilesWhenEmpty() {
  auto* playlist = FindSkinControlAs<CQVPlaylist>("playlist", -1);
  if (playlist && playlist->GetList() && playlist->GetList()->GetCount() > 0) return;
  if (auto run = GetAppSubsystemHooks().runAddFilesDialog) run(0, 100, -1);
}

void LoadEffectChains() {
  for (const TEffectChainFile& file : EffectChainFiles()) file.channel->LoadEffectChain(file.path.c_str());
}

// 1 when the device the master plays to is a card that opened: not the
// virtual device, which plays into nothing.
int MainOutputIsACard() {
  CQVAudioDevice* device = g_audioRouter ? g_audioRouter->GetMainDevice() : nullptr;
  if (!device || !device->IsOpen()) return 0;
  char name[kAudioDeviceNameSize] = {};
  GetAudioDeviceName(device->GetIndex(), name, sizeof name);
  return std::string(name).ends_with("(virtual)") ? 0 : 1;
}

// Without a card nothing can be heard: said once, at the end of start-up,
// with the button that leads to the choice of a device.
void AdviseWhenNoCardPlays() {
  const auto enabled = GetAppSubsystemHooks().isStartupAdviceEnabled;
  if (!g_mainWindow || (enabled && !enabled()) || MainOutputIsACard()) return;
  wxString settings = "Settings";
  if (auto* button = FindSkinControlAs<CQVButton>("cfg", -1))
    if (button->FLoaded && !button->GetButtonLabel().empty()) settings = wxString::FromUTF8(button->GetButtonLabel());
  ShowMessageBox(wxString::Format("No sound card is open: the program plays to its virtual device, and nothing "
                                  "can be heard.\n\nPress '%s' and choose a card on the Audio page.",
                                  settings),
                 "");
}

// Where the plug-in scan looks and the program its probes run: beside this
// program, else in the install folder.
void ConfigurePluginScan() {
  SetEffectsFolder(g_effectsFolder.utf8_string());
  const std::string install = GetInstallFolder().utf8_string();
  SetInstallFolder(install.empty() || install.back() == '/' ? install : install + "/");
  const std::string program = "halvorsmere-vstprobe";
  const std::string executable = GetExecutablePathA();
  const std::string beside = executable.substr(0, executable.rfind('/') + 1) + program;
  SetVSTProbeProgram(access(beside.c_str(), X_OK) == 0 ? beside : install + "/" + program);
}

// The plug-in list, the start-up guard and the effect chains. A damaged list
// is made again by a scan before the chains need it; a plug-in that stopped
// an earlier run is left out of the chains, and the user told.
void LoadPluginsAndEffectChains() {
  ConfigurePluginScan();
  CVSTLoadGuard::Open(SettingsPath("fx_guard.xml"));
  if (!LoadScannedEffectsAtStart(SettingsPath("fx_scanned.xml").c_str())) RunPluginScanAndWait();
  BuildEffectsMenu();
  LoadEffectChains();
  const std::string leftOut = CVSTLoadGuard::TakeMessage();
  if (!leftOut.empty()) ShowMessageBox(wxString::FromUTF8(leftOut), "Message");
}

// Says once, in the log, when the only sound device is the virtual one, so a
// run without a card is explained without a box.
void ReportVirtualDevice() {
  static int reported = 0;
  if (reported) return;
  int cards = 0;
  for (int i = 0; i < GetAudioDeviceCount(1, 1); ++i) {
    char name[512] = {};
    GetAudioDeviceName(i, name, sizeof name);
    if (!std::string(name).ends_with("(virtual)")) ++cards;
  }
  if (cards == 0) {
    reported = 1;
    DebugLog("no sound card found: playing to the virtual device");
  }
}

}  // namespace

void SetScreenSizeProbe(ScreenSizeProbe probe) { g_screenSizeProbe = probe; }

std::vector<TEffectChainFile> EffectChainFiles() {
  std::vector<TEffectChainFile> files;
  auto add = [&files](CQVMixerChannel* channel, const std::string& name) {
    if (channel) files.push_back({channel, SettingsPath(name.c_str())});
  };
  for (int d = 0; d < kDeckCount; ++d) add(g_deckChannels[d], std::string("fx_deck") + static_cast<char>('a' + d) + ".zfx");
  add(g_samplerFxChannel, "fx_sampler.zfx");
  add(g_micChannel, "fx_mic.zfx");
  add(g_masterChannel, "fx_master.zfx");
  return files;
}

void InitializeApplication(QVMainWindow* mainWindow) {
  const TAppSubsystemHooks& hooks = GetAppSubsystemHooks();
  // 1-2
  InitCpuFeatures();
  ShowProgressFrame("Loading...", "Loading database and settings. Please wait.", "loading.jpg");
  ResetRunState();
  // 3-4
  SizeWorkingSet();
  g_mainWindow = mainWindow;
  SetMainWindowLookup(&CurrentMainWindow);
  SetEffectPanelParent(g_mainWindow);
  InstallPanelTemplates();
  ResetGuiTickState();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // 5
  const wxSize screen = PrimaryScreenSize();
  if (screen.GetWidth() < kMinScreenWidth || screen.GetHeight() < kMinScreenHeight) {
    CloseProgressFrame();
    RunPendingEvents();
    ShowMessageBox(GetLanguageText(GetTextIdByName("txt_screenres_low")), "");
    SetEffectPanelParent(nullptr);
    g_mainWindow = nullptr;
    mainWindow->Close(true);
    return;
  }
  // 6: damaged files found from here on are set aside only inside the data
  // folder; the user's own files stay where they are.
  QVFileSystem::SetOwnDataFolder(GetDataFolder().utf8_str().data());
  LoadSongDatabase(GetDatabaseFolder() + "db.zrx");
  // Read while the engine and the skin come up; taken at step 18.
  CQVBrowser::PreloadListFiles(GetDataFolder());
  FFmpegInit();
  DisableScreenSaver();
  g_screenSaverDisabled = 1;
  InitSongTags();
  // Decks build their songs' list rows through the library.
  InstallDeckListRowHooks();
  // 7: the playlist's context menu reaches the deck loader and the
  // analysis queue; the library handlers add their own entries when wired.
  InstallPlaylistCoreEntries();
  WireControlCallbacks();
  // 8: the hold counters and shortcut tables start idle.
  for (auto& deck : g_loopSlotHold) std::fill(std::begin(deck), std::end(deck), -1);
  for (auto& deck : g_cuePointHold) std::fill(std::begin(deck), std::end(deck), -1);
  if (hooks.setMidiQueueWindow) hooks.setMidiQueueWindow(g_mainWindow);
  if (hooks.setChannelEditionWindow) hooks.setChannelEditionWindow(g_mainWindow);
  if (hooks.enumerateMidiDevices) hooks.enumerateMidiDevices(1);
  // 9-11
  CreateEngineObjects();
  SetUpMixer();
  // Each deck's effect sliders show its channel's slot effects.
  SyncDeckEffectSliders();
  // 12
  DebugLog("dbg01");
  if (hooks.initHardwareControllers) hooks.initHardwareControllers();
  DebugLog("dbg02");
  // 13
  RunPendingEvents();
  InitAudioDevices();
  if (GetAudioDeviceCount(1, 1) < 1) {
    CloseProgressFrame();
    RunPendingEvents();
    ShowMessageBox(GetLanguageText(GetTextIdByName("txt_no_audio")), "");
  }
  // 14: the skin catalogue is scanned from the install folder before the
  // settings choose a skin.
  SetProgramFolder(GetInstallFolder());
  SetUserSkinsFolder(g_skinsFolder.utf8_string());
  InitSkinLoader();
  const std::string preferencesPath = SettingsPath("preferences.xml");
  DebugLog("dbg1");
  if (hooks.initPreferences)
    g_preferences = hooks.initPreferences(g_mainWindow, preferencesPath.c_str(), g_audioRouter);
  if (!g_preferences) {
    g_preferences = new QVPreferences(preferencesPath.c_str(), nullptr);
    g_preferences->Load(nullptr);
  }
  SetSkinChoicePreferences(g_preferences);
  RunPendingEvents();
  ReportVirtualDevice();
  DebugLog("dbg11");
  // 15
  if (hooks.loadKeyboardShortcuts) hooks.loadKeyboardShortcuts(SettingsPath("shortcuts_kb.xml").c_str());
  DebugLog("dbg12");
  if (hooks.loadMidiShortcuts) hooks.loadMidiShortcuts(SettingsPath("shortcuts_midi.xml").c_str());
  DebugLog("dbg2");
  // 16: the video window does not exist yet, so only the switch is set.
  if (hooks.setVideoEnabled) hooks.setVideoEnabled(VideoEnabledSetting());
  DebugLog("dbg3");
  // 17
  g_trackAnalyzer = new CTrackAnalyzer();
  g_analysisStop.store(0);
  g_trackAnalyzer->SetStopFlag(&g_analysisStop);
  g_analysisQueue = new QVLockedList(1);
  g_analysisResultQueue = new QVLockedList(1);
  RunPendingEvents();
  DebugLog("dbg5");
  // 18
  LoadListsAndDeckControls();
  EndListFilePreload();
  DebugLog("dbg6");
  // The venue edition lays its cores file over the settings just read (and
  // may switch the video window off) and shows its zone's lists.
  if (hooks.startChannelEdition) hooks.startChannelEdition();
  CloseProgressFrame();
  // 19
  InstallFileDropHandlers();
  OfferAddFilesWhenEmpty();
  DebugLog("dbg7");
  // 20
  WireControlCallbacksAfterLists();
  DebugLog("dbg8");
  // 21-22
  LoadPluginsAndEffectChains();
  DebugLog("dbg9");
  DebugLog("dbg10");
  // 23
  for (int pad = 0; pad < kSamplerCount; ++pad)
    g_samplerSlotPanels[pad] = new CQVSamplerSlotPanel(MainGroupPage(7), 10, 10);
  LoadSamplerXml(wxString::FromUTF8(SettingsPath("sampler.xml")));
  DebugLog("dbg11");
  // 24
  g_guiTickThread = StartThread(&PostGuiTick, g_mainWindow, 3, 38);
  g_deckUpdateThread = StartThread(&DeckUpdateThreadProc, nullptr, 4, 25);
  g_analysisThread = StartThread(&BackgroundAnalysisThreadProc, nullptr, 0, 950);
  DebugLog("dbg12");
  // 25
  const int videoOff = hooks.isVideoOutputDisabled ? hooks.isVideoOutputDisabled() : 0;
  if (!videoOff && hooks.createVideoWindow)
    g_videoWindow = hooks.createVideoWindow(g_mainWindow, UseOpenGLSetting());
  const int videoOn = hooks.isVideoEnabled ? hooks.isVideoEnabled() : 0;
  if (g_videoWindow && !videoOn) g_videoWindow->Hide();
  if (hooks.placeVideoPreviews) {
    const TQVVideoPreviewPlacement& preview = GetVideoPreviewPlacement();
    hooks.placeVideoPreviews(preview.placed && videoOn, preview.posx, preview.posy, preview.width, preview.height,
                             preview.parent ? preview.parent : g_mainWindow);
    // The skin was loaded before video was switched on: its enable buttons
    // stand in for the previews and show only while those do not.
    ShowVideoButtons(!(preview.placed && videoOn && g_videoWindow));
  }
  if (hooks.setVideoEffect) {
    hooks.setVideoEffect(0, 0);
    hooks.setVideoEffect(1, 0);
  }
  if (hooks.setVideoTransition) hooks.setVideoTransition(0);
  // 26
  g_videoPlacementCountdown.store(0);
  DebugLog("dbg13 (init finished ok)");
  // What the loaders found damaged, set aside or restored, in one message.
  ShowFileProblems(GetFileNoticeText(TQVFileNoticeText::kFilesNotRead), "");
  AdviseWhenNoCardPlays();
}
