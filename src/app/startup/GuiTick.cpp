// The GUI tick: the one periodic pass on the GUI thread that carries engine
// state to the skin, finishes work other threads handed over and runs the
// timed behaviours (held buttons, slow pitch reset, automix). Heavy work is
// spread over the counter's ten values. The tick never opens a modal box: a
// box would run a nested event loop inside the tick and freeze the meters,
// automix and the controllers while it waits, so messages are shown after
// the tick has returned.
#include <wx/app.h>
#include <wx/event.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/core/AppGlobals.h"
#include "app/core/AppSettings.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/startup/ApplicationCore.h"
#include "app/handlers/AutoMix.h"
#include "app/handlers/BackgroundAnalysis.h"
#include "app/handlers/DeckLoading.h"
#include "app/handlers/DeckTransportHandlers.h"
#include "app/handlers/LoopCueHandlers.h"
#include "app/handlers/MixerHandlers.h"
#include "app/core/SkinControlAccess.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/players/CQVPreviewPlayer.h"
#include "audio/deck/DeckMarker.h"
#include "audio/devices/QVAudioRouter.h"
#include "audio/recording/QVRecorder.h"
#include "common/LanguageTexts.h"
#include "common/QVCpuUsage.h"
#include "common/QVFileNotices.h"
#include "common/QVPreferences.h"
#include "common/ScreenSaver.h"
#include "effects/CpuFeatures.h"
#include "platform/ProgramWindows.h"
#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"
#include "skin/controls/CQVButton.h"
#include "skin/panels/CQVSamplerSlotPanel.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVSoundDisplay.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/controls/CQVVUMeter.h"
#include "skin/controls/CSpecialLHButton.h"
#include "skin/controls/CSpecialLHFlow.h"
#include "skin/controls/CSpecialWheel.h"
#include "skin/windows/ModalBoxWatch.h"
#include "skin/windows/QVBaseWindow.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/loading/SkinLoader.h"
#include "skin/windows/StandardDialogs.h"
#include "timecode/CLiveInputSource.h"

std::atomic<int> g_closeRequested{0};

void RequestApplicationClose() { g_closeRequested.store(1); }

namespace {

constexpr int kFramesPerSecond = 44100;
constexpr int kPitchResetStep = 10;
constexpr int kHoldDeleteAfter = 2;
constexpr int kDisplayRestoreTicks = 60;
constexpr int kMaxSearchSeconds = 120;

QVCpuUsage g_cpuUsage;
int g_placementStep = 0;
int g_displayChangeCountdown = -1;
// Each deck's waveform values as the displays get them, copied again only
// when the deck's waveform generation moved: a still deck costs no copy.
// Reused, so no allocation per tick once a song's size is reached.
struct TStripeCopy {
  std::vector<float> values;
  int count = 0;
  const CSoundSource* deck = nullptr;  // whose values, at which generation
  uint32_t generation = 0;
};
TStripeCopy g_stripeCopies[kDeckCount];

struct TTickMessage {
  wxString text;
  wxString caption;
};
std::vector<TTickMessage> g_tickMessages;
int g_tickMessagesScheduled = 0;

void ShowQueuedTickMessages() {
  g_tickMessagesScheduled = 0;
  std::vector<TTickMessage> messages;
  messages.swap(g_tickMessages);
  for (const TTickMessage& message : messages) ShowMessageBox(message.text, message.caption);
}

void ScheduleTickMessages() {
  if (g_tickMessages.empty() || g_tickMessagesScheduled) return;
  if (!wxTheApp) {
    ShowQueuedTickMessages();
    return;
  }
  g_tickMessagesScheduled = 1;
  wxTheApp->CallAfter(&ShowQueuedTickMessages);
}

// Steps 1-2: controller state every second tick, then the counter; CPU meters
// and the full-screen request every tenth tick.
void AdvanceCounter(const TAppSubsystemHooks& hooks) {
  if (g_guiTickCounter % 2 == 1 && hooks.sendControllerStateChanges) hooks.sendControllerStateChanges();
  if (++g_guiTickCounter <= 9) return;
  g_guiTickCounter = 0;
  float systemLoad = 0.0f, processLoad = 0.0f;
  g_cpuUsage.Sample(&systemLoad, &processLoad);
  const int percent = static_cast<int>(std::lround(processLoad * 100.0f));
  for (const char* name : {"vm_cpu", "vm_cpu2"})
    if (auto* meter = FindSkinControlAs<CQVVUMeter>(name, -1)) meter->SetLevel(percent);
  if (g_skinFullScreenRequest) {
    g_skinFullScreenRequest = 0;
    g_mainWindow->ShowFullScreen(true, wxFULLSCREEN_ALL);
  }
  // The screen saver stays off: Linux has no switch, so it is nudged.
  TickHook();
}

// Step 5: the video window is placed on three ticks two apart, once the
// render loop has run five passes after start-up armed the countdown.
void PlaceVideoWindow(const TAppSubsystemHooks& hooks) {
  if (g_videoPlacementCountdown.load() <= 4) return;
  if (g_placementStep % 2 == 0 && hooks.setVideoWindowRect)
    hooks.setVideoWindowRect(ReadSettingInt("VideoX"), ReadSettingInt("VideoY"), ReadSettingInt("VideoW"),
                             ReadSettingInt("VideoH"), ReadSettingInt("VideoFullScreen"));
  if (g_placementStep >= 4) {
    g_placementStep = 0;
    g_videoPlacementCountdown.store(-1);
  } else {
    ++g_placementStep;
  }
}

// Steps 6-9: what other threads and the display handed over.
void TakeHandOvers() {
  wxString status;
  if (TakeAnalysisStatusText(&status))
    if (auto* text = FindSkinControlAs<CQVStaticText>("status_background_processing", -1))
      text->SetText(status.utf8_str());
  if (g_analysisResultsPending.exchange(0)) ReleaseAnalysisResults();
  if (g_recordingFailed.exchange(0)) {
    if (auto* button = FindSkinControlAs<CQVButton>("recording", -1)) button->SetState(0, 0);
    if (g_audioRouter) g_audioRouter->StopRecording();
    PostTickMessage(GetLanguageText(GetTextIdByName("txt_not_enough_disk_space_rec")), "");
  }
  if (g_displayChanged) {
    g_displayChanged = 0;
    g_displayChangeCountdown = 1;
  } else if (g_displayChangeCountdown >= 0) {
    ++g_displayChangeCountdown;
  }
  if (g_displayChangeCountdown >= kDisplayRestoreTicks) {
    g_displayChangeCountdown = -1;
    g_mainWindow->RestoreClientSize();
  }
}

// Steps 10-11: play-live rings, platters and whether the video draws text.
void UpdateDeckAnimations(const TAppSubsystemHooks& hooks) {
  for (int d = 0; d < kDeckCount; ++d) {
    CSoundSource* deck = g_decks[d];
    if (!deck) continue;
    if (auto* ring = FindSkinControlAs<CSpecialLHButton>("deck_playlive", d)) ring->AdvanceRing(deck->IsPlaying());
    if (auto* wheel = FindSkinControlAs<CSpecialWheel>("deck_wheel", d))
      wheel->SetPlayPosition(static_cast<double>(deck->GetPosition()) / kFramesPerSecond, 33);
  }
  if (hooks.setVideoTextVisible) {
    int songPlaying = 0;
    for (int d = 0; d < 2; ++d)
      if (g_decks[d] && g_decks[d]->IsPlaying() && g_decks[d]->GetLength() >= kFramesPerSecond) songPlaying = 1;
    hooks.setVideoTextVisible(!songPlaying);
  }
}

// Step 13's display part: the deck's state read under its lock.
void UpdateDeckDisplays(int d) {
  CSoundSource* deck = g_decks[d];
  if (!deck) return;
  if (!deck->IsPlaying() && g_guiTickCounter % 2 != d % 2) return;
  deck->Lock();
  const int position = deck->GetPosition() / 100;
  const int length = deck->GetLength() / 100;
  const int cue = deck->GetCuePoint(-1) / 100;
  const int loopActive = deck->IsLoopActive();
  const int loopOpen = deck->IsLoopInSet();
  const int loopStart = deck->GetLoopStart() / 100;
  const int loopEnd = deck->GetLoopEnd() / 100;
  const double speed = std::fabs(deck->GetRate());
  deck->Unlock();
  TStripeCopy& copy = g_stripeCopies[d];
  // Taken before the copy: a write during it moves the generation again.
  const uint32_t generation = deck->GetWaveformGeneration();
  if (copy.deck != deck || copy.generation != generation) {
    const int total = deck->GetStripeCount();
    if (static_cast<int>(copy.values.size()) < total) copy.values.resize(total);
    copy.count = total > 0 ? deck->CopyStripes(copy.values.data(), 0, total) : 0;
    copy.deck = deck;
    copy.generation = generation;
  }
  const int count = copy.count;
  for (const char* name : {"sd_deck", "sd_deck_alt"})
    if (auto* display = FindSkinControlAs<CQVSoundDisplay>(name, d))
      display->SetDeckState(count > 0 ? copy.values.data() : nullptr, generation, position,
                            count > 0 ? count : length, speed, cue, loopActive, loopOpen, loopStart, loopEnd);
}

uint32_t PackColour(const wxColour& colour) {
  if (!colour.IsOk()) return 0;
  return (static_cast<uint32_t>(colour.Red()) << 16) | (static_cast<uint32_t>(colour.Green()) << 8) |
         colour.Blue();
}

// The deck's markers on its position slider, coloured like its display.
void UpdateDeckMarkers(int d, CSoundSource* deck) {
  auto* slider = FindSkinControlAs<CQVSlider>("deck_pos", d);
  if (!slider) return;
  TDeckMarker* markers = nullptr;
  int count = 0;
  deck->GetMarkers(&markers, &count);
  const auto* display = FindSkinControlAs<CQVSoundDisplay>("sd_deck", d % 2);
  std::vector<QVSliderMarker> list(std::max(count, 0));
  for (int i = 0; i < count; ++i) {
    const TDeckMarker& m = markers[i];
    QVSliderMarker& out = list[i];
    out.label = m.FText.utf8_string();
    out.position = m.FPosition;
    out.type = m.FKind;
    out.colour = PackColour(m.FColour);
    if (!display) continue;
    if (m.FKind == kMarkerAutoIn || m.FKind == kMarkerAutoOut) {
      out.colour = PackColour(display->FCursorColour);
      out.width = 1;
    } else if (m.FKind == kMarkerCuePoint) {
      out.colour = PackColour(display->FCueColour);
      out.width = 1;
    } else if (m.FKind == kMarkerMainCue) {
      out.colour = PackColour(display->FCueColour);
      out.width = 2;
    } else if (m.FKind >= kMarkerSavedLoopStart && m.FKind <= kMarkerLoopEnd) {
      out.colour = PackColour(display->FLoopColour);
      out.width = 1;
    }
  }
  slider->SetMarkers(list.data(), count);
}

// Step 15: the clock, and cue and loop buttons held through three passes.
void ClockPass() {
  char text[256] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%I:%M%p", &local);
  if (auto* clock = FindSkinControlAs<CQVStaticText>("time", -1)) clock->SetText(text);
  // Beside the record button: how long the mix has been recorded, empty
  // while nothing records.
  if (auto* recorded = FindSkinControlAs<CQVStaticText>("record_time", -1)) {
    text[0] = '\0';
    const CQVRecorder* recorder = g_audioRouter ? g_audioRouter->GetRecorder() : nullptr;
    if (recorder && g_audioRouter->IsRecording()) {
      const int seconds = static_cast<int>(recorder->GetSeconds());
      std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    }
    if (recorded->GetText() != text) recorded->SetText(text);
  }
  for (int d = 0; d < kDeckCount; ++d) {
    CSoundSource* deck = g_decks[d];
    for (int& hold : g_cuePointHold[d]) {
      if (hold < 0) continue;
      if (++hold > kHoldDeleteAfter) {
        hold = -1;
        if (deck) deck->ClearCue();
      }
    }
    if (deck) UpdateDeckMarkers(d, deck);
    for (int slot = 0; slot < 5; ++slot) {
      int& hold = g_loopSlotHold[d][slot];
      if (hold < 0) continue;
      if (++hold > kHoldDeleteAfter) {
        hold = -1;
        if (deck) deck->ClearLoopSlot(slot);
      }
    }
  }
}

// Step 16: a running slow reset moves the pitch slider 10 units towards 0.
void SlowPitchResetPass() {
  for (int d = 0; d < kDeckCount; ++d) {
    if (!g_slowPitchReset[d]) continue;
    auto* slider = FindSkinControlAs<CQVSlider>("deck_pitch", d);
    int stepped = 0;
    if (slider) {
      const int value = slider->GetValue();
      if (value > kPitchResetStep) {
        slider->SetValue(value - kPitchResetStep, 0);
        stepped = 1;
      } else if (value < -kPitchResetStep) {
        slider->SetValue(value + kPitchResetStep, 0);
        stepped = 1;
      }
    }
    if (!stepped) StartPitchReset(d);
  }
}

// Above the top of every level meter's scale.
constexpr float kClipMeterDb = 10.0f;

// Step 19: levels in dB; each read restarts the mixer's measurement.
void UpdateMeters() {
  if (!g_mixer) return;
  float left = 0.0f, right = 0.0f;
  g_mixer->GetMasterVU(&left, &right);
  // A sample at full scale in the last second lights the whole bar.
  if (g_audioRouter && g_audioRouter->IsClipping()) left = right = kClipMeterDb;
  if (auto* meter = FindSkinControlAs<CQVVUMeter>("vm_masterl", -1)) meter->SetLevelDb(left);
  if (auto* meter = FindSkinControlAs<CQVVUMeter>("vm_masterr", -1)) meter->SetLevelDb(right);
  g_mixer->GetMicVU(&left, &right);
  if (auto* meter = FindSkinControlAs<CQVVUMeter>("vm_microphone", -1)) meter->SetLevelDb(std::max(left, right));
  for (int d = 0; d < kDeckCount; ++d) {
    g_mixer->GetChannelVU(d, &left, &right);
    if (auto* meter = FindSkinControlAs<CQVVUMeter>("vm_deck", d)) meter->SetLevelDb(std::max(left, right));
    if (auto* meter = FindSkinControlAs<CQVVUMeter>("vm_deckl", d)) meter->SetLevelDb(left);
    if (auto* meter = FindSkinControlAs<CQVVUMeter>("vm_deckr", d)) meter->SetLevelDb(right);
    if (auto* fader = FindSkinControlAs<CQVSlider>("deck_volume", d)) fader->SetVULevels(left, right);
  }
}

// Step 20: a held search button jumps s seconds per tick, s growing by a
// tenth per tick up to two minutes, never past the song's ends.
void HeldSearchPass() {
  for (int d = 0; d < kDeckCount; ++d) {
    CSoundSource* deck = g_decks[d];
    if (!deck) continue;
    const double position = deck->GetPlayPosition();
    int& back = g_searchBackHold[d];
    if (back >= 0) {
      const double seconds = std::clamp(back, 1, kMaxSearchSeconds);
      deck->SeekTo(std::max(0.0, position - seconds * kFramesPerSecond));
      back += std::max(back / 10, 1);
    }
    int& forward = g_searchForwardHold[d];
    if (forward >= 0) {
      const double seconds = std::clamp(forward, 1, kMaxSearchSeconds);
      deck->SeekTo(std::min(static_cast<double>(deck->GetLength()), position + seconds * kFramesPerSecond));
      forward += std::max(forward / 10, 1);
    }
    deck->UpdatePitchBend();
  }
}

void TickSteps() {
  const TAppSubsystemHooks& hooks = GetAppSubsystemHooks();
  AdvanceCounter(hooks);  // 1-2
  const int t = g_guiTickCounter;
  auto* playlist = FindSkinControlAs<CQVPlaylist>("playlist", -1);
  if (playlist) playlist->AutoScrollTick();  // 3
  if (t == 6)
    if (auto* browser = FindSkinControlAs<CQVBrowser>("browser", -1)) browser->CollectLoaderResults();  // 4
  PlaceVideoWindow(hooks);                                                                              // 5
  TakeHandOvers();                                                                                      // 6-9
  UpdateDeckAnimations(hooks);                                                                          // 10-11
  if (auto* flow = FindSkinControlAs<CSpecialLHFlow>("flow", -1)) flow->AnimationTick();               // 12
  for (int d = 0; d < kDeckCount; ++d) {                                                                // 13
    ProcessDeckSongLoaded(d);
    UpdateDeckDisplays(d);
    UpdateDeckCueLights(d);
    UpdateDeckSyncLight(d);
  }
  if (hooks.tickHardwareControllers) hooks.tickHardwareControllers();  // 14
  if (hooks.tickChannelEdition) hooks.tickChannelEdition();
  if (t == 6) ClockPass();                                             // 15
  if (t == 2) SlowPitchResetPass();                                    // 16
  for (int d = 0; d < kDeckCount; ++d)                                 // 17
    if (auto* name = FindSkinControlAs<CQVStaticText>("deck_songname", d)) name->ScrollStep();
  if (t == 0 && g_previewPlayer)  // 18
    if (auto* preview = FindSkinControlAs<CQVSlider>("preview", -1)) preview->SetValue(g_previewPlayer->GetPosition() / 100, 0);
  UpdateMeters();            // 19
  HeldSearchPass();          // 20
  if (t % 2 == 1) AutoMixTick(nullptr);  // 21
  if (t == 5) platform::ReapLaunchedPrograms();  // a started program that ended leaves no zombie
  if (t == 7)                // 22
    for (auto& slot : g_samplerPanels)
      if (CQVSamplerSlotPanel* panel = slot.load()) panel->UpdatePosition();
  // A file found damaged, or not saved, while the program runs (a list opened,
  // a worker's save) is told after the tick; every line says which.
  if (HasFileProblems()) PostTickMessage(TakeFileProblemsText(wxString()), "");
  // A deck under timecode control that hears none is told once.
  for (int d = 0; d < kDeckCount; ++d)
    if (g_lineInputs[d] && g_lineInputs[d]->TakeNoTimecodeNotice())
      PostTickMessage(wxString::Format("No timecode is heard on the line input of deck %c: the deck holds still. "
                                       "Check the input routing and the timecode type in the preferences.",
                                       'A' + d),
                      "");
}

}  // namespace

void PostTickMessage(const wxString& text, const wxString& caption) {
  g_tickMessages.push_back({text, caption});
}

void ResetGuiTickState() {
  g_guiTickCounter = 0;
  for (auto& deck : g_loopSlotHold) std::fill(std::begin(deck), std::end(deck), -1);
  for (auto& deck : g_cuePointHold) std::fill(std::begin(deck), std::end(deck), -1);
  std::fill(std::begin(g_searchBackHold), std::end(g_searchBackHold), -1);
  std::fill(std::begin(g_searchForwardHold), std::end(g_searchForwardHold), -1);
  std::fill(std::begin(g_slowPitchReset), std::end(g_slowPitchReset), 0);
  g_placementStep = 0;
  g_displayChangeCountdown = -1;
  g_tickMessages.clear();
  for (TStripeCopy& copy : g_stripeCopies) copy.deck = nullptr;
}

void OnGuiTick() {
  // A tick queued before shutdown cleared the main window finds nothing to do.
  if (g_mainWindow) {
    // A termination signal closes the program as its close button would, but
    // without asking: everything is saved. A box still open (its loop runs
    // this tick) is ended by the signal first; the windows under it must
    // outlive it, so the close waits for the tick after it.
    if (OpenModalBoxCount() == 0 && g_closeRequested.exchange(0)) {
      g_guiTickPending.store(0);
      g_mainWindow->Close(true);
      return;
    }
    TickSteps();
  }
  g_guiTickPending.store(0);  // 23
  ScheduleTickMessages();
}

int PostGuiTick(void* user) {
  auto* window = static_cast<QVMainWindow*>(user);
  if (!window || !g_mainWindow || g_guiTickPending.exchange(1)) return 0;
  auto* event = new wxCommandEvent(wxEVT_MENU, kMainWindowGuiTickCommand);
  event->SetInt(-1);
  wxQueueEvent(window, event);
  return 0;
}

namespace {

// Both workers run signal processing (scratch follow-up, analysis): flush
// denormals on their first run.
void PrepareSignalThread() {
  thread_local bool prepared = false;
  if (prepared) return;
  SetThreadDenormalMode();
  prepared = true;
}

}  // namespace

int DeckUpdateThreadProc(void*) {
  PrepareSignalThread();
  DeckUpdaterTick();
  return 0;
}
