/*
 * Turns the skin's mixer sliders, buttons, drop-down lists and effect pads into calls on the
 * mixer, its channels, the audio router and the video hooks, then writes the result back to
 * labels, linked controls and controller state. WireMixerRows attaches the handlers in two passes:
 * sliders and buttons first, then lists and pads. Sliders have two slots: the change slot also
 * runs when code moves the slider, and several handlers rely on this to reach the mixer through
 * another control. The user-change slot is kept for effects that code must not trigger. The pad
 * rows, the crossfader lock and the recording chooser are the state kept between events.
 */
#include "app/handlers/MixerHandlers.h"

#include <wx/filedlg.h>
#include <wx/window.h>
#include <wx/string.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/core/AppGlobals.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/core/SkinControlAccess.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "audio/mixer/FilterKnob.h"
#include "audio/devices/QVAudioRouter.h"
#include "common/DebugLog.h"
#include "common/LanguageTexts.h"
#include "common/QVPreferences.h"
#include "platform/UserFolders.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVDropDownList.h"
#include "skin/controls/CQVPad.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/SkinLoader.h"
#include "skin/windows/StandardDialogs.h"

std::atomic<int> g_recordingFailed{0};
// 1 makes the main crossfader drive the video side as well; 0 lets audio and video fade apart. The
// lock button takes its initial state from here.
int g_lockCrossfaders = 1;
// Rows of kPadEffects chosen for each deck's two axes, not effect types. The start values must
// agree with kPadStartX and kPadStartY, or the lists would show one effect while the pad plays
// another.
int g_padEffectX[4] = {2, 2, 2, 2};
int g_padEffectY[4] = {1, 1, 1, 1};

namespace {

// Headphone send that counts as "on" for a channel.
constexpr int kCueOn = 110;
// Effect sliders run 0 to 1000; the channel takes value / 1000.
constexpr int kEffectSliderMax = 1000;
// In tenths of a dB, so the gain sliders span -12 to +12 dB. Equaliser sliders use the same range,
// but EqSliderToDb stretches their negative half to -36 dB.
constexpr int kGainSliderRange = 120;
// The pad's cut-off row: a pad fraction of 1 sweeps the low-pass to -63.
constexpr int kPadCutoffKnob = 63;
// Size of the buffer GetPadEffectName writes to, terminator included, so names in kPadEffects
// should stay within 15 characters to be shown whole.
constexpr int kPadEffectNameSize = 16;
// Marks a value that StoreSongEQ is not being given. It lies far below the -36 dB an equaliser
// slider can reach, so it cannot be mistaken for a setting.
constexpr float kUnchangedEq = -1000.0f;
// The song's stored gain sits this far below the channel gain.
constexpr float kSongGainOffsetDb = 7.5f;
// Panels of the main group beyond the four decks.
constexpr int kPanelMic = 5;
// Panel numbers share one range: 0 is the library page, 1 to 4 are decks A to D (deck + 1), and
// these follow.
constexpr int kPanelMaster = 6;
constexpr int kPanelSampler = 7;

// The seven effect units of a deck: effect type (user data), the stem of
// their control names and their controller-state name.
struct TFxUnit {
  int type;
  const char* stem;
  const char* stateName;
};

// Type 4 with stem "flanger" gives the button deck_fx_flanger and the slider
// deck_fx_flanger_drywet. A skin has to use exactly these names for its controls to be found.
constexpr TFxUnit kFxUnits[] = {
    {1, "pan", "fxPan"},         {4, "flanger", "fxFlanger"}, {10, "phaser", "fxPhaser"},
    {8, "reverb", "fxReverb"},   {9, "echo", "fxEcho"},       {7, "delay", "fxDelay"},
    {0, "beatwaw", "fxBeatwaw"},
};

// The pad's effect rows: -1 none, -2 the channel's cut-off filter, else an
// effect type.
struct TPadEffect {
  const char* name;
  int type;
};

// The row number is what the drop-down lists report and what g_padEffectX and g_padEffectY hold.
// Inserting or moving a row therefore shifts the start rows as well.
constexpr TPadEffect kPadEffects[] = {
    {"None", -1},   {"Cutoff", -2},     {"Flanger", 4},     {"Echo", 9},         {"Beat Waw", 0},
    {"Reverb", 8},  {"Bit Crusher", 15}, {"Autopan", 1},     {"Robot Delay", 7},  {"Tremolo", 6},
};
constexpr int kPadEffectCount = static_cast<int>(sizeof kPadEffects / sizeof kPadEffects[0]);
constexpr int kPadStartX = 2;  // Flanger
constexpr int kPadStartY = 1;  // Cutoff

constexpr const char* kDeckEqLabels[3] = {"deck_eq_low_val", "deck_eq_mid_val", "deck_eq_high_val"};
constexpr const char* kMicEqLabels[3] = {"mic_eq_low_val", "mic_eq_mid_val", "mic_eq_high_val"};
constexpr const char* kDeckKillStates[3] = {"killLow", "killMid", "killHigh"};
constexpr const char* kMicKillStates[3] = {"micKillLow", "micKillMid", "micKillHigh"};

int ValidMixerDeck(int deck) { return deck >= 0 && deck < kDeckCount; }

// Returns null for a deck out of range as well as for a missing channel. Callers lean on this as
// their range check before they index other per-deck arrays.
CQVMixerChannel* DeckChannel(int deck) { return ValidMixerDeck(deck) ? g_deckChannels[deck] : nullptr; }

// Null for types without a unit of their own, such as the pad's Bit Crusher (15) and Tremolo (6).
// Callers then still set the channel but skip labels and controller state.
const TFxUnit* FindFxUnit(int type) {
  for (const TFxUnit& unit : kFxUnits)
    if (unit.type == type) return &unit;
  return nullptr;
}

std::string FxControlName(const TFxUnit& unit, const char* suffix) {
  return std::string("deck_fx_") + unit.stem + suffix;
}

CQVButton* MixerButton(const char* name, int deck) { return FindSkinControlAs<CQVButton>(name, deck); }
CQVSlider* MixerSlider(const char* name, int deck) { return FindSkinControlAs<CQVSlider>(name, deck); }

void SetLabel(const char* name, int deck, const wxString& text) {
  if (auto* label = FindSkinControlAs<CQVStaticText>(name, deck)) label->SetText(text.utf8_str().data());
}

void SetPercentLabel(const std::string& name, int deck, int percent) {
  SetLabel(name.c_str(), deck, wxString::Format("%d%%", percent));
}

void SetVideoCrossfader(int value) {
  // Scales the slider's 0 to 127 to 0 to 1, so the start position 63 becomes about 0.496. Without
  // a video side the hook is empty and nothing happens.
  if (auto fn = GetAppSubsystemHooks().setVideoCrossfader) fn(value / 127.0f);
}

void SetSetting(const char* name, int value) {
  if (g_preferences) g_preferences->SetInt(name, value, 0, 0);
}

// Slider tenths of a dB; negative equaliser values are tripled (-120 is -36 dB).
float EqSliderToDb(int value) { return value < 0 ? value * 3 / 10.0f : value / 10.0f; }

void ApplyEq(CQVMixerChannel* channel, int band, int value, const char* label, int deck,
             CSoundSource* songDeck) {
  if (!channel) return;
  const float dB = EqSliderToDb(value);
  channel->SetEQ(band, dB);
  if (songDeck) {
    // Bands count from 1 while the array counts from 0, and the fourth value is the song's gain.
    // Mid (band 2) at slider -40 is -12 dB and stores {-1000, -12, -1000, -1000}, which leaves the
    // other three as they were.
    float eq[4] = {kUnchangedEq, kUnchangedEq, kUnchangedEq, kUnchangedEq};
    eq[band - 1] = dB;
    songDeck->StoreSongEQ(eq[0], eq[1], eq[2], eq[3]);
  }
  // The label shows what the channel reports rather than the slider's value, as Kill does, so both
  // routes print the same reading.
  SetLabel(label, deck, FormatDecibels(channel->GetEQ(band)));
}

void DeckEq(int band, int value, int deck) {
  if (!ValidMixerDeck(deck)) return;
  ApplyEq(g_deckChannels[deck], band, value, kDeckEqLabels[band - 1], deck, g_decks[deck]);
}

// The null song deck keeps microphone settings from being stored with a song.
void MicEq(int band, int value, int deck) { ApplyEq(g_micChannel, band, value, kMicEqLabels[band - 1], deck, nullptr); }

void Kill(CQVMixerChannel* channel, int band, int value, const char* label, const char* state, int deck) {
  if (!channel) return;
  channel->SetEQKill(band, value);
  SetLabel(label, deck, FormatDecibels(channel->GetEQ(band)));
  NotifyControllerState(state, deck, value, value);
}

void DeckKill(int band, int value, int deck) {
  if (!ValidMixerDeck(deck)) return;
  Kill(g_deckChannels[deck], band, value, kDeckEqLabels[band - 1], kDeckKillStates[band - 1], deck);
}

void MicKill(int band, int value, int deck) {
  Kill(g_micChannel, band, value, kMicEqLabels[band - 1], kMicKillStates[band - 1], deck);
}

void SetCutoffFromKnob(CQVMixerChannel* channel, int knob, char* text) {
  int lowPass = 0;
  float hz = 0.0f;
  // The text buffer belongs to the caller; both callers here pass 16 characters.
  FilterKnobToText(knob, &lowPass, &hz, text);
  channel->SetCutoffFilter(hz, lowPass);
}

// One pad axis' value: the cut-off row sweeps the low-pass, an effect row
// sets the effect's dry/wet mix.
void ApplyPadValue(CQVMixerChannel* channel, int type, float value) {
  if (type == -2) {
    char text[16];
    // The sign turns the pad's 0 to 1 into the knob's low-pass half: 0 leaves the knob at 0, 1
    // gives -63, and 0.5 gives -31.5, which rounds to -32 under the default rounding mode.
    SetCutoffFromKnob(channel, static_cast<int>(std::lrint(-value * kPadCutoffKnob)), text);
  } else if (type >= 0) {
    channel->SetEffectMix(type, value);
  }
}

void SwitchPadEffect(CQVMixerChannel* channel, int type, int on) {
  // The cut-off row needs no switch: the channel's filter stage is always
  // on and its knob at 0 leaves the signal alone.
  if (type >= 0) channel->SetEffectOn(type, on, 1);
}

// An invalid row is treated like "None", for which neither the switch nor the value step does
// anything.
int PadType(int row) { return row >= 0 && row < kPadEffectCount ? kPadEffects[row].type : -1; }

// The main group shows one panel; every other panel button goes off.
void SelectPanel(int panel, int value, int ownDeck, const char* ownGlobal) {
  // The pressed button is left out because it already shows its new state. Passing -1 and null
  // leaves nothing out, which is how ShowLibraryPage switches off every panel button.
  for (int d = 0; d < kDeckCount; ++d)
    if (d != ownDeck) SetButtonStateQuietly("fx_sel", d, 0);
  for (const char* name : {"fx_mic_sel", "fx_master_sel", "fx_samples_sel"})
    if (!ownGlobal || std::strcmp(name, ownGlobal) != 0) SetButtonStateQuietly(name, -1, 0);
  // Releasing the active panel's button (value 0) returns to the library page instead of leaving
  // an empty group.
  if (g_mainGroup) g_mainGroup->ShowPanel(value ? panel : 0);
}

int ChooseWithDialog(wxString& path) {
  wxFileDialog dialog(g_mainWindow, GetLanguageText(GetTextIdByName("txt_saverec_title")),
                      wxString::FromUTF8(platform::GetUserHomeFolder()), wxString(),
                      "Windows PCM (*.wav)|*.wav", wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
  LocalizeDialogButtons(&dialog);
  // On cancel the path is left untouched and 0 tells OnRecordingClick to reset the button.
  if (dialog.ShowModal() != wxID_OK) return 0;
  path = dialog.GetPath();
  return 1;
}

// Holds a usable function at all times: SetRecordingFileChooser swaps null for the default, so
// OnRecordingClick calls it without a test.
RecordingFileChooser g_chooser = &ChooseWithDialog;

// ---- Wiring ----

void WireMixerButton(const char* name, int deck, QVControlCallback press, QVControlCallback rightPress,
                int switchMode, int userData = -1) {
  CQVButton* button = MixerButton(name, deck);
  if (!button) return;
  if (userData != -1) button->SetUserData(userData);
  if (switchMode) button->SetSwitchMode(1);
  // The press slot is overwritten even with null, whereas the right-press slot, the user data and
  // the switch mode are changed only when asked for.
  button->FPressCallback = press;
  if (rightPress) button->FRightPressCallback = rightPress;
}

void WireReleaseButton(const char* name, int deck, QVControlCallback release, int withRight) {
  CQVButton* button = MixerButton(name, deck);
  if (!button) return;
  button->FReleaseCallback = release;
  if (withRight) button->FRightReleaseCallback = release;
}

// A slider gets its handler before its range and start value, so setting
// them already runs the change slot. start < min: no start value.
void WireMixerSlider(const char* name, int deck, QVControlCallback change, QVControlCallback userChange, int min,
                int max, int start, int userData = -1) {
  CQVSlider* slider = MixerSlider(name, deck);
  if (!slider) return;
  // Has to come before the start value, since the change slot run by SetValue may depend on the
  // user data to tell which effect or slider it serves.
  if (userData != -1) slider->SetUserData(userData);
  // The slot names differ from their use here: OnPressCallback receives every change,
  // OnReleaseCallback the changes made by the user.
  if (change) slider->OnPressCallback = change;
  if (userChange) slider->OnReleaseCallback = userChange;
  slider->SetMin(min);
  slider->SetMax(max);
  // With a range of -120 to 120, a start of -1000 falls below the minimum and is skipped, so no
  // value is sent to the channel from here.
  if (start >= min) slider->SetValue(start, 0);
}

void WireMixerDeckFirstPass(int d) {
  // The start value already passes through OnDeckFaderChange, so an existing mixer gets full
  // volume during wiring.
  WireMixerSlider("deck_volume", d, &OnDeckFaderChange, nullptr, 0, 127, 127);
  WireMixerSlider("deck_gain", d, &OnDeckGainChange, nullptr, -kGainSliderRange, kGainSliderRange, 0);
  WireMixerSlider("deck_eq_low", d, &OnDeckEqLowChange, nullptr, -kGainSliderRange, kGainSliderRange, -1000);
  WireMixerSlider("deck_eq_mid", d, &OnDeckEqMidChange, nullptr, -kGainSliderRange, kGainSliderRange, -1000);
  WireMixerSlider("deck_eq_high", d, &OnDeckEqHighChange, nullptr, -kGainSliderRange, kGainSliderRange, -1000);
  WireMixerButton("deck_kill_low", d, &OnDeckKillLowPress, &OnDeckKillLowPress, 1);
  WireMixerButton("deck_kill_mid", d, &OnDeckKillMidPress, &OnDeckKillMidPress, 1);
  WireMixerButton("deck_kill_high", d, &OnDeckKillHighPress, &OnDeckKillHighPress, 1);
  WireMixerSlider("deck_cutoff_filter", d, &OnDeckCutoffFilterChange, nullptr, -64, 0, -1000);
  // Each control carries its effect type as user data, which lets one handler serve all seven
  // units. Type 0 (beatwaw) is passed on correctly because only -1 means none.
  for (const TFxUnit& unit : kFxUnits) {
    WireMixerButton(FxControlName(unit, "").c_str(), d, &OnDeckFxPress, &OnDeckFxPress, 1, unit.type);
    WireMixerSlider(FxControlName(unit, "_drywet").c_str(), d, &OnDeckFxDryWetChange, nullptr, 0, kEffectSliderMax,
               -1, unit.type);
    WireMixerSlider(FxControlName(unit, "_param1").c_str(), d, &OnDeckFxParam1Change, nullptr, 0, kEffectSliderMax,
               -1, unit.type);
    WireMixerSlider(FxControlName(unit, "_param2").c_str(), d, &OnDeckFxParam2Change, nullptr, 0, kEffectSliderMax,
               -1, unit.type);
  }
  WireMixerButton("deck_monitor", d, &OnDeckMonitorPress, nullptr, 0);
  WireMixerButton("fx_sel", d, &OnFxSelPress, nullptr, 0);
}

void WireGlobalFirstPass() {
  WireMixerButton("enable_video", -1, &OnEnableVideoPress, nullptr, 0);
  WireMixerButton("enable_karaoke", -1, &OnEnableVideoPress, nullptr, 0);
  WireMixerSlider("crossfader", -1, &OnCrossfaderChange, &OnCrossfaderUserChange, 0, 127, 63);
  // The three secondary crossfaders get no change slot on purpose. OnCrossfaderChange moves them
  // from code, and a change slot would send the value back into the mixer or the main crossfader.
  WireMixerSlider("cf_audio", -1, nullptr, &OnCfAudioChange, 0, 127, 63);
  WireMixerSlider("cf_video", -1, nullptr, &OnCfVideoChange, 0, 127, 63);
  WireMixerSlider("cf_video_alt", -1, nullptr, &OnCfVideoAltChange, 0, 127, 63);
  WireMixerSlider("cf_curve", -1, nullptr, &OnCfCurveChange, 0, 100, 50);
  // Its start value (63) comes once the mixer exists.
  WireMixerSlider("cue_pfl_mix", -1, &OnCuePflMixChange, nullptr, 0, 127, -1);
  WireMixerSlider("cue_pgm_mix", -1, &OnCuePgmMixChange, nullptr, 0, 127, -1);
  // User data 0 and 1 tell OnMonitorGainChange which of the two sliders moved, so that it can
  // update the other one.
  WireMixerSlider("monitor_gain", -1, nullptr, &OnMonitorGainChange, -40, 0, 0, 0);
  WireMixerSlider("monitor_gain2", -1, nullptr, &OnMonitorGainChange, -40, 0, 0, 1);
  WireMixerSlider("master_gain", -1, &OnMasterGainChange, nullptr, -kGainSliderRange, kGainSliderRange, 0);
  WireMixerSlider("master_balance", -1, &OnMasterBalanceChange, nullptr, -64, 64, 0);
  WireMixerSlider("mic_gain", -1, &OnMicGainChange, nullptr, -kGainSliderRange, kGainSliderRange, 0);
  WireMixerSlider("mic_eq_low", -1, &OnMicEqLowChange, nullptr, -kGainSliderRange, kGainSliderRange, -1000);
  WireMixerSlider("mic_eq_mid", -1, &OnMicEqMidChange, nullptr, -kGainSliderRange, kGainSliderRange, -1000);
  WireMixerSlider("mic_eq_high", -1, &OnMicEqHighChange, nullptr, -kGainSliderRange, kGainSliderRange, -1000);
  WireMixerButton("mic_kill_low", -1, &OnMicKillLowPress, &OnMicKillLowPress, 1);
  WireMixerButton("mic_kill_mid", -1, &OnMicKillMidPress, &OnMicKillMidPress, 1);
  WireMixerButton("mic_kill_high", -1, &OnMicKillHighPress, &OnMicKillHighPress, 1);
  WireMixerButton("talkover", -1, &OnTalkOverPress, &OnTalkOverPress, 1);
  WireMixerButton("onair", -1, &OnMicOnAirPress, &OnMicOnAirPress, 1);
  WireMixerButton("phones_split", -1, &OnPhonesSplitPress, &OnPhonesSplitPress, 1);
  WireReleaseButton("limiter", -1, &OnLimiterClick, 1);
  WireMixerButton("fx_mic_sel", -1, &OnFxMicSelPress, nullptr, 0);
  WireMixerButton("fx_master_sel", -1, &OnFxMasterSelPress, nullptr, 0);
  WireMixerButton("fx_samples_sel", -1, &OnFxSamplesSelPress, nullptr, 0);
  WireReleaseButton("recording", -1, &OnRecordingClick, 1);
}

void FillDropDown(CQVDropDownList* list, int count, const char* (*name)(int)) {
  list->ClearItems();
  for (int i = 0; i < count; ++i) {
    // The name function may be missing or return null for a row. An empty entry is added then, so
    // list positions keep matching the effect numbers.
    const char* text = name ? name(i) : nullptr;
    list->AddItem(wxString::FromUTF8(text ? text : ""));
  }
  list->SetSelection(0, 0);
}

void WireMixerDeckAfterLists(int d) {
  const TAppSubsystemHooks& hooks = GetAppSubsystemHooks();
  if (auto* list = FindSkinControlAs<CQVDropDownList>("dropdown_video_fx", d)) {
    FillDropDown(list, hooks.getVideoEffectCount ? hooks.getVideoEffectCount() : 0, hooks.getVideoEffectName);
    // Attached after the list is filled, so the initial selection does not reach the video side as
    // a choice.
    list->FAfterChangeCallback = &FVideoFXOnChange;
  }
  if (auto* pad = FindSkinControlAs<CQVPad>("pad_deck_fx", d)) {
    // All three pad events share one handler, which tells them apart by its state argument.
    pad->FDownCallback = &OnPadDeckFxChange;
    pad->FUpCallback = &OnPadDeckFxChange;
    pad->FDragCallback = &OnPadDeckFxChange;
  }
  const char* axes[2] = {"dropdown_audio_fx_x", "dropdown_audio_fx_y"};
  for (int axis = 0; axis < 2; ++axis) {
    auto* list = FindSkinControlAs<CQVDropDownList>(axes[axis], d);
    if (!list) continue;
    list->ClearItems();
    for (const TPadEffect& row : kPadEffects) list->AddItem(row.name);
    // 0 for the x list and 1 for the y list; OnAudioFxPadAxisChange uses it to pick the table to
    // change.
    list->SetUserData(axis);
    list->SetSelection(axis == 0 ? kPadStartX : kPadStartY, 0);
    list->FAfterChangeCallback = &OnAudioFxPadAxisChange;
  }
}

void WireGlobalAfterLists() {
  const TAppSubsystemHooks& hooks = GetAppSubsystemHooks();
  if (auto* list = FindSkinControlAs<CQVDropDownList>("dropdown_video_transition", -1)) {
    FillDropDown(list, hooks.getVideoTransitionCount ? hooks.getVideoTransitionCount() : 0,
                 hooks.getVideoTransitionName);
    list->FAfterChangeCallback = &FVideoTransitionOnChange;
  }
  if (CQVButton* lock = MixerButton("lock_crossfaders", -1)) {
    lock->FPressCallback = &OnLockCrossfadersPress;
    lock->SetState(g_lockCrossfaders, 0);
  }
  // Starts with all four decks in the headphones. The buttons are set even without a mixer, so the
  // cue sends have to be set again if it is created later.
  for (int d = 0; d < kDeckCount; ++d) {
    SetButtonStateQuietly("deck_monitor", d, 1);
    if (g_mixer) g_mixer->SetChannelCue(d, kCueOn);
  }
}

}  // namespace

void WireMixerRows(int pass) {
  if (pass == kWiringFirstPass) {
    for (int d = 0; d < kDeckCount; ++d) WireMixerDeckFirstPass(d);
    WireGlobalFirstPass();
  } else if (pass == kWiringAfterLists) {
    for (int d = 0; d < kDeckCount; ++d) WireMixerDeckAfterLists(d);
    WireGlobalAfterLists();
  }
}

// ---- Text helpers ----

wxString FormatDecibels(float dB) {
  // Anything at or below -38 dB is shown as silence, just under the -36 dB end of the equaliser
  // sliders.
  if (dB <= -38.0f) return "- oo";
  // Ties to even, as the current rounding mode does.
  const int tenths = std::abs(static_cast<int>(std::nearbyint(dB * 10.0f)));
  return wxString::Format(dB < -0.01f ? "-%d.%d dB" : "%d.%d dB", tenths / 10, tenths % 10);
}

wxString FillLanguageFormat(const wxString& format, const wxString& value) {
  return FillLanguageText(format, {value});
}

// ---- Faders, gains, balance ----

void OnDeckFaderChange(int value, int, int deck) {
  if (g_mixer && ValidMixerDeck(deck)) g_mixer->SetChannelVolume(deck, value);
}

void OnDeckGainChange(int value, int, int deck) {
  if (!g_mixer || !ValidMixerDeck(deck)) return;
  const float dB = value / 10.0f;
  g_mixer->SetChannelGain(deck, dB);
  // Slider 30 sets the channel to 3.0 dB and stores -4.5 dB with the song. Code that loads the
  // stored gain has to add the same 7.5 back.
  if (g_decks[deck]) g_decks[deck]->StoreSongEQ(kUnchangedEq, kUnchangedEq, kUnchangedEq, dB - kSongGainOffsetDb);
  SetLabel("deck_gain_val", deck, FormatDecibels(g_mixer->GetChannelGain(deck)));
}

void OnMicGainChange(int value, int, int) {
  if (!g_mixer) return;
  g_mixer->SetMicGain(value / 10.0f);
  SetLabel("mic_gain_val", -1, FormatDecibels(g_mixer->GetMicGain()));
}

void OnMasterGainChange(int value, int, int) {
  if (!g_mixer) return;
  g_mixer->SetMasterGain(value / 10.0f);
  SetLabel("master_gain_val", -1, FormatDecibels(g_mixer->GetMasterGain()));
}

void OnMonitorGainChange(int value, int userData, int) {
  if (!g_mixer) return;
  g_mixer->SetMonitorGain(static_cast<float>(value));
  SetLabel("monitor_gain_val", -1, FormatDecibels(g_mixer->GetMonitorGain()));
  // The other headphone slider follows (its change slot is not connected).
  SetSliderQuietly(userData == 0 ? "monitor_gain2" : "monitor_gain", -1, value);
}

void OnMasterBalanceChange(int value, int, int) {
  // Maps the slider's -64 to 64 onto -1 to 1.
  if (g_mixer) g_mixer->SetMasterBalance(value / 64.0f);
}

// ---- Equalisers, kills, filter ----

void OnDeckEqLowChange(int value, int, int deck) { DeckEq(1, value, deck); }
void OnDeckEqMidChange(int value, int, int deck) { DeckEq(2, value, deck); }
void OnDeckEqHighChange(int value, int, int deck) { DeckEq(3, value, deck); }
void OnMicEqLowChange(int value, int, int deck) { MicEq(1, value, deck); }
void OnMicEqMidChange(int value, int, int deck) { MicEq(2, value, deck); }
void OnMicEqHighChange(int value, int, int deck) { MicEq(3, value, deck); }
void OnDeckKillLowPress(int value, int, int deck) { DeckKill(1, value, deck); }
void OnDeckKillMidPress(int value, int, int deck) { DeckKill(2, value, deck); }
void OnDeckKillHighPress(int value, int, int deck) { DeckKill(3, value, deck); }
void OnMicKillLowPress(int value, int, int deck) { MicKill(1, value, deck); }
void OnMicKillMidPress(int value, int, int deck) { MicKill(2, value, deck); }
void OnMicKillHighPress(int value, int, int deck) { MicKill(3, value, deck); }

void OnDeckCutoffFilterChange(int value, int, int deck) {
  CQVMixerChannel* channel = DeckChannel(deck);
  if (!channel) return;
  char text[16];
  SetCutoffFromKnob(channel, value, text);
  if (g_mainWindow) SetLabel("deck_cutoff", deck, wxString::FromUTF8(text));
}

// ---- Crossfaders ----

void OnCrossfaderChange(int value, int, int) {
  // The mixer is set here directly, so the audio slider moved at the end only has to show the
  // position.
  if (g_mixer) g_mixer->SetCrossfader(value);
  if (g_lockCrossfaders) {
    SetVideoCrossfader(value);
    // Their change slots are not connected: nothing loops back.
    SetSliderQuietly("cf_video", -1, value);
    SetSliderQuietly("cf_video_alt", -1, value);
  }
  SetSliderQuietly("cf_audio", -1, value);
}

// Runs for the user's own moves, which take over from a running automix fade. Moves made by code
// go through the change slot alone and leave the fade flag as it is.
void OnCrossfaderUserChange(int, int, int) { g_autoMixFading = 0; }

void OnCfAudioChange(int value, int, int) {
  // Leaves the main crossfader slider where it is; the two agree again once that one moves.
  if (g_mixer) g_mixer->SetCrossfader(value);
}

void OnCfVideoChange(int value, int, int) { SetVideoCrossfader(value); }

void OnCfVideoAltChange(int value, int, int) {
  if (g_lockCrossfaders)
    SetSliderQuietly("crossfader", -1, value);  // its change slot moves both
  else
    SetVideoCrossfader(value);
}

// Stores the flag and moves nothing. After locking, the video side joins the audio at the next
// crossfader change.
void OnLockCrossfadersPress(int value, int, int) { g_lockCrossfaders = value; }

void OnCfCurveChange(int value, int, int) { SetSetting("CrossfaderCurve", value); }

// 0 is also returned when there is no window or slider, so a caller cannot tell that from a
// crossfader standing at its low end.
int GetCrossfaderValue() {
  if (!g_mainWindow) return 0;
  CQVSlider* slider = MixerSlider("crossfader", -1);
  return slider ? slider->GetValue() : 0;
}

void SetCrossfaderValue(int value) {
  // Goes through the slider so that its change slot updates the mixer and the linked faders along
  // with the display.
  if (g_mainWindow) SetSliderQuietly("crossfader", -1, value);
}

// ---- Headphones, microphone, limiter ----

void OnDeckMonitorPress(int value, int, int deck) {
  if (g_mixer && ValidMixerDeck(deck)) g_mixer->SetChannelCue(deck, value ? kCueOn : 0);
}

void OnCuePflMixChange(int value, int, int) {
  // Below 30 only decks A and C are heard, above 97 only B and D.
  int on[kDeckCount] = {1, 1, 1, 1};
  wxString text;
  const wxString deckLabel = GetActionLabel(GetActionIdByName("label_deck"));
  if (value < 30) {
    text = FillLanguageFormat(deckLabel, "A");
    on[1] = on[3] = 0;
  } else if (value > 97) {
    text = FillLanguageFormat(deckLabel, "B");
    on[0] = on[2] = 0;
  } else {
    text = GetLanguageText(GetTextIdByName("txt_both"));
  }
  SetLabel("pfl_mix_val", -1, text);
  // Every move rewrites all four monitor buttons and sends, replacing choices made with
  // OnDeckMonitorPress. 29 keeps A and C, 30 to 97 keep all four, 98 keeps B and D.
  for (int d = 0; d < kDeckCount; ++d) {
    SetButtonStateQuietly("deck_monitor", d, on[d]);
    if (g_mixer) g_mixer->SetChannelCue(d, on[d] ? kCueOn : 0);
  }
}

void OnCuePgmMixChange(int value, int, int) {
  if (g_mixer) g_mixer->SetCuePgmMix(value);
}

void OnPhonesSplitPress(int value, int, int) {
  if (g_mixer) g_mixer->SetPhonesSplit(value);
}

void OnTalkOverPress(int value, int, int) {
  if (!g_mixer) return;
  g_mixer->SetTalkOver(value);
  NotifyControllerState("talkOver", -1, value, value);
}

void OnMicOnAirPress(int value, int, int) {
  if (!g_mixer) return;
  g_mixer->SetMicOnAir(value);
  NotifyControllerState("onAir", -1, value, value);
}

void OnLimiterClick(int value, int, int) { SetSetting("Limiter", value ? 1 : 0); }

void SetPhonesSplitAndPflMix(int on, int, int value) {
  if (g_mixer) g_mixer->SetPhonesSplit(on ? 1 : 0);
  SetButtonStateQuietly("phones_split", -1, on ? 1 : 0);
  // Its change slot, OnCuePflMixChange, then sets the label, the monitor buttons and the cue sends
  // to match.
  SetSliderQuietly("cue_pfl_mix", -1, value);
}

void SetMicEffectOn(int type, int on) {
  if (g_micChannel) g_micChannel->SetEffectOn(type, on, 1);
}

void SetMasterEffectOn(int type, int on) {
  if (g_masterChannel) g_masterChannel->SetEffectOn(type, on, 1);
}

// ---- Recording ----

wxString RecordingPathFor(const wxString& chosen) {
  // The comparison ignores case, so "Set.WAV" and "set.mp3" stay as typed, while "set" becomes
  // "set.wav".
  const wxString lower = chosen.Lower();
  if (!lower.Contains(".wav") && !lower.Contains(".mp3")) return chosen + ".wav";
  return chosen;
}

void SetRecordingFileChooser(RecordingFileChooser chooser) { g_chooser = chooser ? chooser : &ChooseWithDialog; }

void OnRecordingClick(int value, int, int) {
  // Both are needed: the router records and the main window is the parent of the default dialog.
  if (!g_audioRouter || !g_mainWindow) return;
  if (value == 0) {
    g_audioRouter->StopRecording();
    return;
  }
  wxString chosen;
  int started = 0;
  if (g_chooser(chosen)) {
    const wxString path = RecordingPathFor(chosen);
    started = g_audioRouter->StartRecording(path.utf8_str().data());
  }
  // A cancelled dialog and a recording that failed to start end here alike: the button, already
  // shown as on, goes back to off.
  if (!started) SetButtonStateQuietly("recording", -1, 0);
}

// ---- Deck effect units ----

void OnDeckFxPress(int value, int type, int deck) {
  CQVMixerChannel* channel = DeckChannel(deck);
  if (!channel) return;
  // The effect is switched before the unit lookup, so a type without its own controls still works.
  channel->SetEffectOn(type, value, 1);
  const TFxUnit* unit = FindFxUnit(type);
  if (!unit) return;
  NotifyControllerState(unit->stateName, deck, value, value);
  // The dry/wet slider's change slot applies the mix and sets the switch.
  SetSliderQuietly(FxControlName(*unit, "_drywet").c_str(), deck, value ? kEffectSliderMax : 0);
  SetPercentLabel(FxControlName(*unit, "_drywet_val"), deck, value ? 100 : 0);
}

void OnDeckFxDryWetChange(int value, int type, int deck) {
  CQVMixerChannel* channel = DeckChannel(deck);
  if (!channel) return;
  channel->SetEffectMix(type, value / 1000.0f);
  const TFxUnit* unit = FindFxUnit(type);
  if (!unit) return;
  // The button follows the slider at the half-way mark: 500 shows off, 501 shows on. The effect
  // itself is switched in OnDeckFxPress, not here.
  SetButtonStateQuietly(FxControlName(*unit, "").c_str(), deck, value > kEffectSliderMax / 2 ? 1 : 0);
  // Whole percent, rounded down: 755 gives a mix of 0.755 and the label 75%.
  SetPercentLabel(FxControlName(*unit, "_drywet_val"), deck, value / 10);
}

void OnDeckFxParam1Change(int value, int type, int deck) {
  CQVMixerChannel* channel = DeckChannel(deck);
  if (!channel) return;
  channel->SetEffectParam1(type, value / 1000.0f);
  if (const TFxUnit* unit = FindFxUnit(type)) SetPercentLabel(FxControlName(*unit, "_param1_val"), deck, value / 10);
}

void OnDeckFxParam2Change(int value, int type, int deck) {
  CQVMixerChannel* channel = DeckChannel(deck);
  if (!channel) return;
  channel->SetEffectParam2(type, value / 1000.0f);
  if (const TFxUnit* unit = FindFxUnit(type)) SetPercentLabel(FxControlName(*unit, "_param2_val"), deck, value / 10);
}

void SyncDeckEffectSliders() {
  for (int d = 0; d < kDeckCount; ++d) {
    CQVMixerChannel* channel = g_deckChannels[d];
    if (!channel) continue;
    for (const TFxUnit& unit : kFxUnits) {
      const auto slider = [&](const char* suffix, float value) {
        // A mix of 0.25 puts the slider at 250. The change slots then write the same setting back
        // and refresh the labels, and the dry/wet one also sets the effect button.
        SetSliderQuietly(FxControlName(unit, suffix).c_str(), d,
                       static_cast<int>(std::lrint(value * kEffectSliderMax)));
      };
      slider("_drywet", channel->GetEffectMix(unit.type));
      slider("_param1", channel->GetEffectParam1(unit.type));
      slider("_param2", channel->GetEffectParam2(unit.type));
    }
  }
}

// ---- The x/y pad ----

int PadEffectCount() { return kPadEffectCount; }

void GetPadEffectName(int index, char* out) {
  if (!out) return;
  // The caller's buffer must hold at least 16 bytes. An index out of range gives an empty string,
  // and a null buffer is ignored above.
  std::snprintf(out, kPadEffectNameSize, "%s", index >= 0 && index < kPadEffectCount ? kPadEffects[index].name : "");
}

int PadEffectStartX() { return kPadStartX; }
int PadEffectStartY() { return kPadStartY; }

void ApplyPadEffects(int deck, float x, float y, int switchEffects, int on) {
  CQVMixerChannel* channel = DeckChannel(deck);
  if (!channel) return;
  // Reading the rows is valid here because DeckChannel has already turned away decks out of range.
  const int tx = PadType(g_padEffectX[deck]);
  const int ty = PadType(g_padEffectY[deck]);
  if (switchEffects) {
    SwitchPadEffect(channel, tx, on);
    SwitchPadEffect(channel, ty, on);
  }
  // x is applied before y, so when both axes hold the same effect the y value is the one that
  // stays.
  ApplyPadValue(channel, tx, x);
  ApplyPadValue(channel, ty, y);
}

void OnAudioFxPadAxisChange(int value, int axis, int deck) {
  if (!ValidMixerDeck(deck) || value < 0 || value >= kPadEffectCount || (axis != 0 && axis != 1)) return;
  int& current = axis == 0 ? g_padEffectX[deck] : g_padEffectY[deck];
  // Choosing the same row again must not cut off an effect that is being played on the pad.
  if (value == current) return;
  // Both old effects are switched off while the tables still name them. After the change,
  // releasing the pad would address the new row and leave the old effect running.
  ApplyPadEffects(deck, 0.0f, 0.0f, 1, 0);
  current = value;
}

// State 1 switches both effects on and sets their values, -1 updates the values alone, and 0 sets
// them to zero and switches the effects off; other states are ignored. Positions are in
// thousandths, so x = 250 is a mix of 0.25.
void OnPadDeckFxChange(int state, int x, int y, int, int, int deck) {
  if (state == 1)
    ApplyPadEffects(deck, x / 1000.0f, y / 1000.0f, 1, 1);
  else if (state == -1)
    ApplyPadEffects(deck, x / 1000.0f, y / 1000.0f, 0, 1);
  else if (state == 0)
    ApplyPadEffects(deck, 0.0f, 0.0f, 1, 0);
}

// ---- Effect panels ----

void OnFxSelPress(int value, int, int deck) {
  if (ValidMixerDeck(deck)) SelectPanel(deck + 1, value, deck, nullptr);
}

void OnFxMicSelPress(int value, int, int) { SelectPanel(kPanelMic, value, -1, "fx_mic_sel"); }
void OnFxMasterSelPress(int value, int, int) { SelectPanel(kPanelMaster, value, -1, "fx_master_sel"); }
void OnFxSamplesSelPress(int value, int, int) { SelectPanel(kPanelSampler, value, -1, "fx_samples_sel"); }
// Panel 0 with no button left out: the library shows and all panel buttons go off.
void ShowLibraryPage() { SelectPanel(0, 0, -1, nullptr); }

// ---- Video ----

void FVideoFXOnChange(int value, int userData, int deck) {
  DebugLog("FVideoFXOnChange param=%d, tag=%d, deck=%d", value, userData, deck);
  // The deck is checked before the call because the hook receives it as an index; without a video
  // side the choice is logged and dropped.
  if (auto fn = GetAppSubsystemHooks().setVideoEffect; fn && ValidMixerDeck(deck)) fn(deck, value);
}

void FVideoTransitionOnChange(int value, int userData, int deck) {
  DebugLog("FVideoTransitionOnChange param=%d, tag=%d, deck=%d", value, userData, deck);
  if (auto fn = GetAppSubsystemHooks().setVideoTransition) fn(value);
}

void OnEnableVideoPress(int, int, int) {
  // Tells whether the skin gives the video previews a place. With a hook, the video side gets this
  // answer; without one, the enable buttons are hidden here if there is a place.
  const int placed = GetVideoPreviewPlacement().placed;
  // The video side shows the previews in place of the two enable buttons.
  if (auto fn = GetAppSubsystemHooks().enableVideoOutput) fn(placed);
  else if (placed) ShowVideoButtons(0);
  if (g_videoWindow) g_videoWindow->Show();
}

void ShowVideoButtons(int show) {
  for (const char* name : {"enable_video", "enable_karaoke"}) {
    QVCustomControl* control = FindSkinControl(name, -1);
    // A control can be in the table without being loaded, and such a control is not shown or
    // hidden.
    if (control && control->IsLoaded()) control->Show(show != 0);
  }
}
