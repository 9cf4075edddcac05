/*
 * Lets scripts operate the program by function name. CallEngineFunction finds the name in a table,
 * sorts the arguments into deck, value and extra, and then either sends a MIDI-like event to the
 * skin control of that action or calls a handler. Handlers work on the deck sources, the samplers,
 * the mixer, the skin panels or the services the application installed. The effect selected on
 * each unit of each deck is kept here and decides which sliders the effect functions move, so
 * selecting comes before sliding.
 */
#include "controllers/EngineFunctions.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "audio/deck/SoundSource.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/players/CSamplerPlayer.h"
#include "controllers/DeckEffects.h"
#include "controllers/ScriptNatives.h"
#include "controllers/Shortcuts.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/panels/CQVSamplerSlotPanel.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/windows/QVCustomControl.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/SkinControlTable.h"

namespace {

constexpr int kDecks = 4;
// MIDI status bytes with the channel bits at 0.
constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr int kControlChange = 0xB0;
// The headphone send that counts as on.
constexpr int kCueOn = 110;

// A pointer that isn't installed is null, so handlers test it before the call.
TEngineFunctionServices g_services;
// Index into g_deckEffects for unit 1 on each deck, 0 at the start, which is the flanger. Unit 2
// has its own array, so both units can select different effects.
int g_deckFx1Selection[kDecks] = {};
int g_deckFx2Selection[kDecks] = {};
// The last slider position per deck, from which OnDeckJogWheelSlider works out the movement.
int g_jogSliderLast[kDecks] = {};

bool ValidDeck(int deck) { return deck >= 0 && deck < kDecks; }

// The control of a skin action on a deck (-1: global), only once the main
// window exists.
QVCustomControl* TargetControl(int controlId, int deck) {
  // Events and button changes go through this test, so a script that runs before the window exists
  // finds no control and its call does nothing.
  return GetMainWindow() ? FindShortcutControl(controlId, deck) : nullptr;
}

QVCustomControl* TargetControl(const char* action, int deck) {
  return TargetControl(GetActionIdByName(action), deck);
}

// The notify flag is handed on as given. The handlers that pass 0 follow up with their own mixer
// or service call.
void SetButtonState(const char* action, int deck, int state, int notify) {
  if (auto* button = dynamic_cast<CQVButton*>(TargetControl(action, deck)))
    button->SetState(state, notify);
}

// Null for a deck out of range or without a source; the handlers test the result before using it.
CSoundSource* Deck(int deck) { return ValidDeck(deck) ? g_decks[deck] : nullptr; }

// Returns the address of the stored selection so that DeckFxStep can change it in place. Null for
// a wrong deck or for a unit other than 1 and 2.
int* Selection(int unit, int deck) {
  if (!ValidDeck(deck)) return nullptr;
  if (unit == 1) return &g_deckFx1Selection[deck];
  if (unit == 2) return &g_deckFx2Selection[deck];
  return nullptr;
}

// The dry/wet (0), parameter-1 (1) or parameter-2 (2) slider of the effect
// selected on a unit of a deck.
const char* SelectedEffectSlider(int unit, int slider, int deck) {
  // The range test guards the table access below. DeckFxStep keeps the selection within 0..6.
  const int* selection = Selection(unit, deck);
  if (!selection || *selection < 0 || *selection >= kDeckEffectCount) return nullptr;
  const TDeckEffect& effect = g_deckEffects[*selection];
  // Any slider number other than 0 and 1 ends up at the second parameter.
  return slider == 0 ? effect.dryWet : slider == 1 ? effect.param1 : effect.param2;
}

// Takes the same event path as a script's own slider call, so the skin slider moves and no effect
// value is kept here.
void SendToSelectedEffect(int unit, int slider, int deck, int value) {
  if (const char* target = SelectedEffectSlider(unit, slider, deck))
    SendSliderEventToControl(GetActionIdByName(target), deck, value);
}

// ---- global functions with their own action ----

void LbMoveCursor(int steps, int, int) {
  // Handlers share one signature of value, extra and deck, because the table stores them as one
  // pointer type. Global functions get deck -1.
  if (g_services.moveListCursor) g_services.moveListCursor(steps);
}

// The argument is part of the type because a table row holds just a plain function pointer. The
// rows use 1 for the browser, 0 for the list and -1 to toggle.
template <int kBrowser>
void LbFocus(int, int, int) {
  if (g_services.focusListView) g_services.focusListView(kBrowser);
}

// Writes the same setting that the "pitchRange" value is read from.
void SetPitchRange(int value, int, int) {
  if (g_services.writeIntSetting) g_services.writeIntSetting("PitchRange", value);
}

void Sleep(int ms, int, int) {
  // Scripts run on the GUI thread: a long sleep would freeze the program.
  const int safe = ClampScriptSleepMs(ms);
  // Both ways get the clamped time, so an installed pause can't be given a longer one than the
  // thread sleep.
  if (g_services.sleepMs)
    g_services.sleepMs(safe);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(safe));
}

void SetMicTalkOver(int state, int, int) { SetButtonState("talkover", -1, state, 1); }
void SetMicOnAir(int state, int, int) { SetButtonState("onair", -1, state, 1); }

// The mixer is told directly, so the split also switches when the skin has no such button.
void SetPhonesSplit(int state, int, int) {
  SetButtonState("phones_split", -1, state, 0);
  if (g_mixer) g_mixer->SetPhonesSplit(state);
}

void SamplerPlay(int slot, int, int) {
  // Scripts count slots from 1, the arrays from 0.
  if (slot < 1 || slot > kSamplerCount) return;
  CSamplerPlayer* player = g_samplers[slot - 1];
  if (!player) return;
  // Read once before anything is changed, so that the panel and the player get the same new state.
  const int playing = player->IsPlaying();
  CQVSamplerSlotPanel* panel = g_samplerPanels[slot - 1].load();
  // The panel follows only when a sample is loaded, while Play is called either way.
  if (player->IsLoaded() && panel) panel->SetPlayState(playing ? 0 : 1);
  player->Play(playing ? 0 : 1);
}

// Works through the panel alone: without one for the slot, the volume stays as it is.
void SamplerVolume(int slot, int volume, int) {
  if (slot < 1 || slot > kSamplerPanelCount) return;
  if (CQVSamplerSlotPanel* panel = g_samplerPanels[slot - 1].load()) panel->SetVolume(volume);
}

// Group numbers start at 0, unlike the sampler slots. Null before the main window exists, for a
// number out of range and for an empty entry.
QVCustomGroup* Group(int group) {
  return GetMainWindow() && group >= 0 && group < kMaxSkinGroups ? g_skinGroups[group] : nullptr;
}

void HidePanel(int group, int, int) {
  if (QVCustomGroup* g = Group(group)) g->HideCurrent();
}
void ShowPanel(int group, int panel, int) {
  if (QVCustomGroup* g = Group(group)) g->ShowPanel(panel);
}
// The argument of ShowNextPanel gives the direction, 0 for back and 1 for forward.
void ShowPrevPanel(int group, int, int) {
  if (QVCustomGroup* g = Group(group)) g->ShowNextPanel(0);
}
void ShowNextPanel(int group, int, int) {
  if (QVCustomGroup* g = Group(group)) g->ShowNextPanel(1);
}

// ---- per-deck functions with their own action ----

// Relative ticks (previous -100) with no encoder type (-1).
constexpr int kRelativeTicks = -100;
constexpr int kNoEncoder = -1;

// The three jog functions have 100 as their default in the table, so a script that leaves out the
// ticks per turn gets 100.
void SearchDeckJW(int ticks, int ticksPerTurn, int deck) {
  if (CSoundSource* d = Deck(deck)) d->JogSearch(ticks, ticksPerTurn);
}
// Differs from MoveDeckJogWheel below in the fourth argument alone: 1 here, 0 there.
void ScratchDeckJW(int ticks, int ticksPerTurn, int deck) {
  if (CSoundSource* d = Deck(deck)) d->JogMove(ticks, kRelativeTicks, kNoEncoder, 1, ticksPerTurn);
}
void MoveDeckJogWheel(int ticks, int ticksPerTurn, int deck) {
  if (CSoundSource* d = Deck(deck)) d->JogMove(ticks, kRelativeTicks, kNoEncoder, 0, ticksPerTurn);
}
// A touch value left out arrives as -1 and therefore holds the wheel; an explicit 0 is needed to
// let go.
void HoldDeckJogWheel(int touch, int, int deck) {
  if (CSoundSource* d = Deck(deck)) d->JogHold(touch != 0 ? 1 : 0);
}

// Each step is 5 slider units, and positive steps lower the slider because lower values mean a
// faster tempo. Two steps from 0 give -10, which "currentBpm" turns into a factor of 1.001.
void MoveDeckPitch(int steps, int, int deck) {
  // The slider's change callback applies the pitch; no user-change call.
  if (auto* slider = dynamic_cast<CQVSlider*>(TargetControl("deck_pitch", deck)))
    slider->SetValue(slider->GetValue() - 5 * steps, 0);
}

// The deck is the only argument used; the list's selection is known to the service.
void DeckLBLoad(int, int, int deck) {
  if (ValidDeck(deck) && g_services.loadListSelection) g_services.loadListSelection(deck);
}

// The tempo dialog's three functions: without an open dialog each opens it
// through the deck's edit button; with one open a press (value 64 and up)
// closes it, presses OK or taps.
void TempoDialogFunction(int value, int deck, void (*whenOpen)()) {
  const bool open = g_services.isTempoDialogOpen && g_services.isTempoDialogOpen();
  if (!open) {
    SendButtonEventToControl(GetActionIdByName("deck_edit_bpm"), deck, value);
  } else if (value >= 64 && whenOpen) {
    whenOpen();
  }
}
// The service pointer is read at the time of the call, so services installed later are picked up.
void DeckEditBpm(int value, int, int deck) { TempoDialogFunction(value, deck, g_services.closeTempoDialog); }
void DeckSaveBpm(int value, int, int deck) { TempoDialogFunction(value, deck, g_services.pressTempoDialogOk); }
void DeckTapBpm(int value, int, int deck) { TempoDialogFunction(value, deck, g_services.pressTempoDialogTap); }

// Zero or less leaves the loop. That includes a call without a length, since the missing value
// arrives as -1.
void DeckLoopNormal64ths(int n, int, int deck) {
  CSoundSource* d = Deck(deck);
  if (!d) return;
  if (n > 0)
    d->LoopNormal64ths(n);
  else
    d->ExitLoop(0);
}

// The same rule for n as in the normal loop, but leaving passes 1 to ExitLoop instead of 0.
void DeckLoopInstant64ths(int n, int, int deck) {
  CSoundSource* d = Deck(deck);
  if (!d) return;
  if (n > 0)
    d->LoopInstant64ths(n);
  else
    d->ExitLoop(1);
}

// Slots count from 0, so "deckCuePos1Clear" uses slot 0. Position 0 stands for an unset cue point,
// and the "cuepos1" state then reads 0.
template <int kSlot>
void DeckCuePosClear(int, int, int deck) {
  if (CSoundSource* d = Deck(deck)) d->SetCuePoint(kSlot, 0);
}

// Adding the count before the remainder keeps a step back from going negative: from 0 it gives (0
// - 1 + 7) % 7 = 6, where -1 % 7 would be -1 in C++. A step forward from 6 gives 0. Only the
// selection moves; the sliders of the old effect stay where they are.
template <int kUnit, int kStep>
void DeckFxStep(int, int, int deck) {
  if (int* selection = Selection(kUnit, deck))
    *selection = (*selection + kStep + kDeckEffectCount) % kDeckEffectCount;
}

// These rows ask for at least two arguments, so the -1 of a missing value never reaches a slider
// from here.
template <int kUnit, int kSlider>
void DeckFxSlider(int value, int, int deck) {
  SendToSelectedEffect(kUnit, kSlider, deck, value);
}

// On and off are the two ends of the dry/wet slider, 127 and 0. The effect's button isn't pressed.
// A value left out arrives as -1 and means off.
template <int kUnit>
void DeckFxSetOn(int on, int, int deck) {
  SendToSelectedEffect(kUnit, 0, deck, on > 0 ? 127 : 0);
}

// Decides from the slider's present position on 0..127, so a slider moved by hand is taken into
// account: 63 goes to 127, 64 goes to 0.
template <int kUnit>
void DeckFxToggleOn(int, int, int deck) {
  SendToSelectedEffect(kUnit, 0, deck, GetDeckFxSliderValue127(kUnit, 0, deck) < 64 ? 127 : 0);
}

// Sets the button and the headphone send separately, so the send also changes when the skin has no
// monitor button. Any state but 0 sends kCueOn.
void SetDeckMonitor(int state, int, int deck) {
  if (!ValidDeck(deck)) return;
  SetButtonState("deck_monitor", deck, state, 0);
  if (g_mixer) g_mixer->SetChannelCue(deck, state != 0 ? kCueOn : 0);
}

// The button shows the new state, the service does the switching; note that it takes the state
// before the deck.
void SetDeckAnalogIn(int state, int, int deck) {
  if (!ValidDeck(deck)) return;
  SetButtonState("deck_analogin", deck, state, 0);
  if (g_services.switchDeckLineInput) g_services.switchDeckLineInput(state, deck);
}

// ---- the table ----

constexpr TEngineFunction Button(const char* name, const char* target) {
  // The numbers at the end are the global flag, a count, the fewest arguments accepted and the
  // value for missing ones. A global button needs its value given.
  return {name, kEngineButton, target, nullptr, 1, 1, 1, -1};
}
// Just the deck is required. A value left out becomes -1, which SendButtonEventToControl turns
// into a press and a release.
constexpr TEngineFunction DeckButton(const char* name, const char* target) {
  return {name, kEngineButton, target, nullptr, 0, 3, 1, -1};
}
constexpr TEngineFunction Slider(const char* name, const char* target) {
  return {name, kEngineSlider, target, nullptr, 1, 1, 1, -1};
}
// Two arguments are required here, because -1 has no meaning as a slider position.
constexpr TEngineFunction DeckSlider(const char* name, const char* target) {
  return {name, kEngineSlider, target, nullptr, 0, 3, 2, -1};
}
// A row with a handler has no target name; the kind decides which of the two is read.
constexpr TEngineFunction Own(const char* name, TEngineHandler handler) {
  return {name, kEngineOwn, nullptr, handler, 1, 1, 1, -1};
}
// The default value stands in for each missing argument, value and extra alike. Rows that give 100
// for the extra therefore also require two arguments, so that the value itself can't turn into
// 100.
constexpr TEngineFunction DeckOwn(const char* name, TEngineHandler handler, int minParams = 1,
                                  int defaultValue = -1) {
  return {name, kEngineOwn, nullptr, handler, 0, 3, minParams, defaultValue};
}

// Left is the name scripts use, right the skin action or handler. Several actions can be reached
// in two ways: "deckMonitor" sends the button an event, while "setDeckMonitor" sets a given state.
// New rows need a matching kEngineFunctionCount.
constexpr TEngineFunction kTable[] = {
    // Global buttons (45).
    Button("minimize", "minimize"), Button("maximize", "maximize"), Button("closeapp", "close"),
    Button("listInsert", "insert"), Button("listInsertAll", "insert_all"),
    Button("listNew", "list_new"), Button("listDelete", "list_delete"),
    Button("listEdit", "list_edit"), Button("listExport", "list_export"),
    Button("listLoad", "list_load"), Button("listSaveAs", "list_saveas"), Button("listAdd", "add"),
    Button("listAddDir", "add_dir"), Button("listRemove", "remove"), Button("listClear", "clear"),
    Button("listRandom", "random"), Button("listShuffle", "shuffle"),
    Button("listDragUp", "drag_up"), Button("listDragDown", "drag_down"),
    Button("listDragTop", "drag_top"), Button("listDragBottom", "drag_bottom"),
    Button("listSelect", "playlist_sel"), Button("record", "recording"),
    Button("mixNext", "autodj_next"), Button("setAutoDj", "autodj"),
    Button("previewSong", "ss_preview"), Button("searchStop", "search_stop"),
    Button("autoDjMore", "autodj_more"), Button("autoDjLess", "autodj_less"),
    Button("limiter", "limiter"), Button("reloadSkin", "reload_skin"),
    Button("phonesSplit", "phones_split"), Button("syncLock", "sync_lock"),
    Button("masterFxAdd", "fx_master_add"), Button("masterFxSel", "fx_master_sel"),
    Button("samplesSel", "fx_samples_sel"), Button("micFxSel", "fx_mic_sel"),
    Button("micFxAdd", "fx_mic_add"), Button("micTalkOver", "talkover"),
    Button("micOnAir", "onair"), Button("micEqLowKill", "mic_kill_low"),
    Button("micEqMidKill", "mic_kill_mid"), Button("micEqHighKill", "mic_kill_high"),
    Button("showHelp", "about"), Button("showCfg", "cfg"),
    // Global sliders (14).
    Slider("setCrossfader", "crossfader"), Slider("setCFCurve", "cf_curve"),
    Slider("setCFAudio", "cf_audio"), Slider("setCFVideo", "cf_video"),
    Slider("setCuePflMix", "cue_pfl_mix"), Slider("setCuePgmMix", "cue_pgm_mix"),
    Slider("setMasterBalance", "master_balance"), Slider("setMasterGain", "master_gain"),
    Slider("setMonitorGain", "monitor_gain"), Slider("setPreview", "preview"),
    Slider("setMicGain", "mic_gain"), Slider("setMicEqLow", "mic_eq_low"),
    Slider("setMicEqMid", "mic_eq_mid"), Slider("setMicEqHigh", "mic_eq_high"),
    // Global functions with their own action (15).
    Own("lbMoveCursor", &LbMoveCursor), Own("lbBrowserSelect", &LbFocus<1>),
    Own("lbListSelect", &LbFocus<0>), Own("lbToggleSelect", &LbFocus<-1>),
    Own("setPitchRange", &SetPitchRange), Own("sleep", &Sleep),
    Own("setMicTalkOver", &SetMicTalkOver), Own("setMicOnAir", &SetMicOnAir),
    Own("setPhonesSplit", &SetPhonesSplit), Own("samplerPlay", &SamplerPlay),
    Own("samplerVolume", &SamplerVolume), Own("hidePanel", &HidePanel),
    Own("showPanel", &ShowPanel), Own("showPrevPanel", &ShowPrevPanel),
    Own("showNextPanel", &ShowNextPanel),
    // Per-deck buttons (92).
    DeckButton("deckFxSel", "fx_sel"), DeckButton("deckFxAdd", "fx_add"),
    DeckButton("deckSync", "deck_sync"), DeckButton("deckMatch", "deck_match"),
    DeckButton("deckMonitor", "deck_monitor"), DeckButton("deckBoost", "deck_boost"),
    DeckButton("deckMute", "deck_mute"), DeckButton("deckInMaster", "deck_in_master"),
    DeckButton("deckBackToTop", "deck_back_to_top"), DeckButton("deckSetCue", "deck_setcue"),
    DeckButton("deckCue", "deck_cue"), DeckButton("deckPlayPause", "deck_play_pause"),
    DeckButton("deckCuePlay", "deck_cue_play"), DeckButton("deckBendDown", "deck_bend_down"),
    DeckButton("deckBendUp", "deck_bend_up"), DeckButton("deckUnload", "deck_unload"),
    DeckButton("deckRev", "deck_rev"), DeckButton("deckFwd", "deck_fwd"),
    DeckButton("deckResetPitch", "deck_reset_pitch"), DeckButton("deckLoadNext", "deck_load"),
    DeckButton("deckLoopInEnd", "deck_loop_in_end"), DeckButton("deckLoopExit", "deck_loop_out"),
    DeckButton("deckLoopExitOrReloop", "deck_loop_out_or_reloop"),
    DeckButton("deckLoopReloop", "deck_loop_reloop"), DeckButton("deckLoopPrev", "deck_loop_prev"),
    DeckButton("deckLoopNext", "deck_loop_next"), DeckButton("deckLoopLess", "deck_loop_less"),
    DeckButton("deckLoopMore", "deck_loop_more"), DeckButton("deckLoop1_16", "deck_loop_sixteenth"),
    DeckButton("deckLoop1_8", "deck_loop_eighth"), DeckButton("deckLoop1_4", "deck_loop_quarter"),
    DeckButton("deckLoop1_2", "deck_loop_half"), DeckButton("deckLoop1", "deck_loop_1"),
    DeckButton("deckLoop2", "deck_loop_2"), DeckButton("deckLoop4", "deck_loop_4"),
    DeckButton("deckLoop8", "deck_loop_8"), DeckButton("deckLoop16", "deck_loop_16"),
    DeckButton("deckLoop32", "deck_loop_32"), DeckButton("deckLoopPoint1", "deck_loop1"),
    DeckButton("deckLoopPoint2", "deck_loop2"), DeckButton("deckLoopPoint3", "deck_loop3"),
    DeckButton("deckLoopPoint4", "deck_loop4"), DeckButton("deckLoopPoint5", "deck_loop5"),
    DeckButton("deckLoopSong", "deck_loop_song"), DeckButton("deckSlowBpm", "deck_slow_bpm"),
    DeckButton("deckReverse", "deck_reverse"), DeckButton("deckBrake", "deck_brake"),
    DeckButton("deckEqLowKill", "deck_kill_low"), DeckButton("deckEqMidKill", "deck_kill_mid"),
    DeckButton("deckEqHighKill", "deck_kill_high"),
    DeckButton("deckSearchLeft", "deck_search_left"),
    DeckButton("deckSearchRight", "deck_search_right"), DeckButton("deckScratch", "deck_scratch"),
    DeckButton("deckSkipBeatPrev", "deck_skip_beat_prev"),
    DeckButton("deckSkipBeatNext", "deck_skip_beat"),
    DeckButton("deckSkipBarPrev", "deck_skip_bar_prev"),
    DeckButton("deckSkipBarNext", "deck_skip_bar"), DeckButton("deckKeyLock", "deck_key_lock"),
    DeckButton("deckAnalogIn", "deck_analogin"), DeckButton("deckTimecodeIn", "deck_timecodein"),
    DeckButton("deckFxEdit1", "deck_fx_edit1"), DeckButton("deckFxEdit2", "deck_fx_edit2"),
    DeckButton("deckFxEdit3", "deck_fx_edit3"), DeckButton("deckFxEdit4", "deck_fx_edit4"),
    DeckButton("deckFxLoad1", "deck_fx_load1"), DeckButton("deckFxLoad2", "deck_fx_load2"),
    DeckButton("deckFxLoad3", "deck_fx_load3"), DeckButton("deckFxLoad4", "deck_fx_load4"),
    DeckButton("deckFxOn1", "deck_fx_on1"), DeckButton("deckFxOn2", "deck_fx_on2"),
    DeckButton("deckFxOn3", "deck_fx_on3"), DeckButton("deckFxOn4", "deck_fx_on4"),
    DeckButton("deckFxPan", "deck_fx_pan"), DeckButton("deckFxFlanger", "deck_fx_flanger"),
    DeckButton("deckFxPhaser", "deck_fx_phaser"), DeckButton("deckFxReverb", "deck_fx_reverb"),
    DeckButton("deckFxEcho", "deck_fx_echo"), DeckButton("deckFxDelay", "deck_fx_delay"),
    DeckButton("deckFxBeatwaw", "deck_fx_beatwaw"), DeckButton("deckCueIn", "deck_cue_in"),
    DeckButton("deckCueOut", "deck_cue_out"), DeckButton("deckCuePos1", "deck_cuepos_1"),
    DeckButton("deckCuePos2", "deck_cuepos_2"), DeckButton("deckCuePos3", "deck_cuepos_3"),
    DeckButton("deckCuePos4", "deck_cuepos_4"), DeckButton("deckCuePos5", "deck_cuepos_5"),
    DeckButton("deckCuePos6", "deck_cuepos_6"), DeckButton("deckCuePos7", "deck_cuepos_7"),
    DeckButton("deckCuePos8", "deck_cuepos_8"), DeckButton("deckCuePos9", "deck_cuepos_9"),
    DeckButton("deckCuePos10", "deck_cuepos_10"), DeckButton("deckCuePosClear", "deck_cuepos_clear"),
    // Per-deck sliders (30).
    DeckSlider("setDeckVolume", "deck_volume"), DeckSlider("setDeckPitch", "deck_pitch"),
    DeckSlider("setDeckPitchKey", "deck_pitch_key"), DeckSlider("setDeckPos", "deck_pos"),
    DeckSlider("setDeckCutoff", "deck_cutoff_filter"), DeckSlider("setDeckGain", "deck_gain"),
    DeckSlider("setDeckEqLow", "deck_eq_low"), DeckSlider("setDeckEqMid", "deck_eq_mid"),
    DeckSlider("setDeckEqHigh", "deck_eq_high"),
    DeckSlider("deckFxPanDW", "deck_fx_pan_drywet"),
    DeckSlider("deckFxFlangerDW", "deck_fx_flanger_drywet"),
    DeckSlider("deckFxPhaserDW", "deck_fx_phaser_drywet"),
    DeckSlider("deckFxReverbDW", "deck_fx_reverb_drywet"),
    DeckSlider("deckFxEchoDW", "deck_fx_echo_drywet"),
    DeckSlider("deckFxDelayDW", "deck_fx_delay_drywet"),
    DeckSlider("deckFxBeatwawDW", "deck_fx_beatwaw_drywet"),
    DeckSlider("deckFxPanP1", "deck_fx_pan_param1"),
    DeckSlider("deckFxFlangerP1", "deck_fx_flanger_param1"),
    DeckSlider("deckFxPhaserP1", "deck_fx_phaser_param1"),
    DeckSlider("deckFxReverbP1", "deck_fx_reverb_param1"),
    DeckSlider("deckFxEchoP1", "deck_fx_echo_param1"),
    DeckSlider("deckFxDelayP1", "deck_fx_delay_param1"),
    DeckSlider("deckFxBeatwawP1", "deck_fx_beatwaw_param1"),
    DeckSlider("deckFxPanP2", "deck_fx_pan_param2"),
    DeckSlider("deckFxFlangerP2", "deck_fx_flanger_param2"),
    DeckSlider("deckFxPhaserP2", "deck_fx_phaser_param2"),
    DeckSlider("deckFxReverbP2", "deck_fx_reverb_param2"),
    DeckSlider("deckFxEchoP2", "deck_fx_echo_param2"),
    DeckSlider("deckFxDelayP2", "deck_fx_delay_param2"),
    DeckSlider("deckFxBeatwawP2", "deck_fx_beatwaw_param2"),
    // Sliders of the selected effect (6).
    DeckOwn("deckFx1DryWet", &DeckFxSlider<1, 0>, 2), DeckOwn("deckFx1Param1", &DeckFxSlider<1, 1>, 2),
    DeckOwn("deckFx1Param2", &DeckFxSlider<1, 2>, 2), DeckOwn("deckFx2DryWet", &DeckFxSlider<2, 0>, 2),
    DeckOwn("deckFx2Param1", &DeckFxSlider<2, 1>, 2), DeckOwn("deckFx2Param2", &DeckFxSlider<2, 2>, 2),
    // Per-deck functions with their own action (31).
    DeckOwn("searchDeckJW", &SearchDeckJW, 2, 100), DeckOwn("scratchDeckJW", &ScratchDeckJW, 2, 100),
    DeckOwn("moveDeckJogWheel", &MoveDeckJogWheel, 2, 100),
    DeckOwn("holdDeckJogWheel", &HoldDeckJogWheel), DeckOwn("moveDeckPitch", &MoveDeckPitch, 2),
    DeckOwn("deckLBLoad", &DeckLBLoad), DeckOwn("deckEditBpm", &DeckEditBpm),
    DeckOwn("deckSaveBpm", &DeckSaveBpm), DeckOwn("deckTapBpm", &DeckTapBpm),
    DeckOwn("deckLoopNormal64ths", &DeckLoopNormal64ths),
    DeckOwn("deckLoopInstant64ths", &DeckLoopInstant64ths),
    DeckOwn("deckCuePos1Clear", &DeckCuePosClear<0>), DeckOwn("deckCuePos2Clear", &DeckCuePosClear<1>),
    DeckOwn("deckCuePos3Clear", &DeckCuePosClear<2>), DeckOwn("deckCuePos4Clear", &DeckCuePosClear<3>),
    DeckOwn("deckCuePos5Clear", &DeckCuePosClear<4>), DeckOwn("deckCuePos6Clear", &DeckCuePosClear<5>),
    DeckOwn("deckCuePos7Clear", &DeckCuePosClear<6>), DeckOwn("deckCuePos8Clear", &DeckCuePosClear<7>),
    DeckOwn("deckCuePos9Clear", &DeckCuePosClear<8>), DeckOwn("deckCuePos10Clear", &DeckCuePosClear<9>),
    DeckOwn("deckFx1Prev", &DeckFxStep<1, -1>), DeckOwn("deckFx2Prev", &DeckFxStep<2, -1>),
    DeckOwn("deckFx1Next", &DeckFxStep<1, 1>), DeckOwn("deckFx2Next", &DeckFxStep<2, 1>),
    DeckOwn("deckFx1SetOn", &DeckFxSetOn<1>), DeckOwn("deckFx2SetOn", &DeckFxSetOn<2>),
    DeckOwn("deckFx1ToggleOn", &DeckFxToggleOn<1>), DeckOwn("deckFx2ToggleOn", &DeckFxToggleOn<2>),
    DeckOwn("setDeckMonitor", &SetDeckMonitor), DeckOwn("setDeckAnalogIn", &SetDeckAnalogIn),
};
// GetEngineFunctionCount returns the constant and not the table's size, so a caller walking the
// table would stop early or run past the end if they differed.
static_assert(sizeof kTable / sizeof kTable[0] == kEngineFunctionCount, "one row per function");

// Only status, x, value and deck vary. Button events pass 0 for x and slider events -1.
QVInputEvent MidiRecord(int status, int x, int value, int deck) {
  return QVInputEvent{10, status, x, 0, 0, -1, -1, -1, -1, value, 32, deck};
}

}  // namespace

const TEngineFunction* GetEngineFunctionTable() { return kTable; }

int GetEngineFunctionCount() { return kEngineFunctionCount; }

// Returns -1 for a null or unknown name, 0 for a known name with too few arguments and 1 once a
// row was used. For example, "scratchDeckJW" with the arguments 1 and 5 gives deck 1, value 5 and
// extra 100, and ends in JogMove(5, -100, -1, 1, 100).
int CallEngineFunction(const char* name, int argCount, const int* values) {
  if (name == nullptr) return -1;
  int known = 0;
  for (const TEngineFunction& row : kTable) {
    if (std::strcmp(row.name, name) != 0) continue;
    known = 1;
    // Goes on searching instead of failing, so a later row of the same name could accept fewer
    // arguments.
    if (argCount < row.minParams) continue;
    // Reads values only below argCount, so the array may be null when argCount is 0. Arguments
    // after the third are ignored.
    auto arg = [&](int i) { return i < argCount && i < 3 ? values[i] : row.defaultValue; };
    int deck = -1;
    int value = arg(0);
    int extra = arg(1);
    // In per-deck functions the deck comes first and moves the other two arguments along by one.
    if (!row.isGlobal) {
      deck = arg(0);
      value = arg(1);
      extra = arg(2);
      // A negative deck means the first one. A deck above 3 does nothing but still returns 1,
      // since the name and the argument count were right.
      if (deck < 0) deck = 0;
      if (deck > 3) return 1;
    }
    switch (row.kind) {
      // The control is looked up by name on each call, so no pointer into the skin is kept between
      // calls.
      case kEngineButton: SendButtonEventToControl(GetActionIdByName(row.target), deck, value); break;
      case kEngineSlider: SendSliderEventToControl(GetActionIdByName(row.target), deck, value); break;
      default: if (row.handler) row.handler(value, extra, deck); break;
    }
    return 1;
  }
  return known ? 0 : -1;
}

void SendButtonEventToControl(int controlId, int deck, int value) {
  QVCustomControl* control = TargetControl(controlId, deck);
  if (!control) return;
  // -1 stands for a complete click, sent as note-on 127 followed by note-off. Any other value goes
  // out as a single note-on, so a script that holds a button has to send its release itself; in
  // MIDI a note-on with value 0 is a release.
  if (value == -1) {
    control->SendInput(MidiRecord(kNoteOn, 0, 127, deck));
    control->SendInput(MidiRecord(kNoteOff, 0, 0, deck));
  } else {
    control->SendInput(MidiRecord(kNoteOn, 0, value, deck));
  }
}

// The value is sent as a control change, whose MIDI range is 0..127; the effect functions use 0
// and 127 as the ends. A missing control is skipped silently.
void SendSliderEventToControl(int controlId, int deck, int value) {
  if (QVCustomControl* control = TargetControl(controlId, deck))
    control->SendInput(MidiRecord(kControlChange, -1, value, deck));
}

// Turns the absolute position of a round slider into relative jog movement and sends it to the
// deck's display control. Unlike the table's handlers it refuses a bad deck before touching the
// stored position, which is an array element.
void OnDeckJogWheelSlider(int value, int, int deck) {
  if (!ValidDeck(deck)) return;
  // The action id is looked up on the first call and kept; the control itself is found anew each
  // time.
  static const int display = GetActionIdByName("sd_deck");
  QVCustomControl* control = TargetControl(display, deck);
  if (!control) return;
  const int diff = value - g_jogSliderLast[deck];
  const int magnitude = std::abs(diff);
  // The slider's 100 positions are one turn: a jump of more than half a turn
  // wrapped around its end.
  const int delta = magnitude <= 50 ? diff : (diff > 0 ? -1 : 1) * (100 - magnitude);
  // Stored before the early return, because a jump from 0 to 100 is no movement but still changes
  // the position to compare with next time.
  g_jogSliderLast[deck] = value;
  if (delta == 0) return;
  // The movement is coded around 64, so 10 forward is sent as 74 and 10 back as 54. With at most
  // 50 either way the value stays between 14 and 114, inside the MIDI range.
  control->SendInput(QVInputEvent{10, kControlChange, 32, 0, 0, -1, 0, 0, deck == 0 ? 19 : 18,
                                  64 + delta, 32, deck});
}

// The index into g_deckEffects, or -1 for a wrong unit or deck.
int GetDeckFxSelection(int unit, int deck) {
  const int* selection = Selection(unit, deck);
  return selection ? *selection : -1;
}

// Reads the skin slider itself, so the result is 0 when the window or the slider is missing as
// well as when the slider stands at 0. A slider at 50 of 100 gives 64.
int GetDeckFxSliderValue127(int unit, int slider, int deck) {
  const char* target = SelectedEffectSlider(unit, slider, deck);
  auto* control = target ? dynamic_cast<CQVSlider*>(TargetControl(target, deck)) : nullptr;
  return control ? SliderValueTo127(control->GetValue(), control->GetMax()) : 0;
}

// Puts both units of each deck back on the first effect and forgets the jog positions. The
// installed services and the skin's sliders aren't touched.
void ResetEngineFunctionState() {
  for (int deck = 0; deck < kDecks; ++deck) {
    g_deckFx1Selection[deck] = 0;
    g_deckFx2Selection[deck] = 0;
    g_jogSliderLast[deck] = 0;
  }
}

void SetEngineFunctionServices(const TEngineFunctionServices* services) {
  // Copies the struct, so the caller needn't keep it. Null removes the services; their functions
  // then do nothing, except that Sleep falls back to the thread's own sleep and the tempo
  // functions press the edit button.
  g_services = services ? *services : TEngineFunctionServices{};
}
