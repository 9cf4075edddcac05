/*
 * Turns presses, drags and slider moves on the skin's deck controls into calls on that deck's
 * CSoundSource, and writes pitch, key, sync and transport states back to the controls.
 * WireDeckTransportRows attaches the handlers in two passes; from then on a control calls its
 * handler with a value, user data and the deck index. Source and controls are looked up anew on
 * each call, so an absent deck or control is simply skipped. Search holds and the slow pitch reset
 * are shared per-deck state that the handlers set or clear. Analogue and timecode input move a
 * deck's channel between its own source and its line input, and the two handlers call each other
 * when switched off.
 */
#include "app/handlers/DeckTransportHandlers.h"

#include <wx/gdicmn.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/core/AppGlobals.h"
#include "app/core/AppSettings.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/handlers/DeckLoading.h"
#include "app/handlers/LoopCueHandlers.h"
#include "app/core/SkinControlAccess.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "analysis/KeyIndex.h"
#include "audio/deck/SoundSource.h"
#include "common/LanguageTexts.h"
#include "common/QVPreferences.h"
#include "common/TextHelpers.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVSoundDisplay.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/controls/CSpecialLHButton.h"
#include "skin/controls/CSpecialWheel.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/loading/SkinLoader.h"
#include "skin/windows/StandardDialogs.h"
#include "timecode/CLiveInputSource.h"

// -1 means the button is not held; a press sets 0. The press handlers put the opposite direction
// back to -1, so a deck does not search both ways at once.
int g_deckSearchLeftHold[kDeckCount] = {-1, -1, -1, -1};
int g_deckSearchRightHold[kDeckCount] = {-1, -1, -1, -1};

namespace {

// What the handlers set on the line inputs, kept also while no line input
// exists (before start-up makes them).
int g_timecodeOn[kDeckCount] = {};
// Keeps the button's value as it came, whereas g_timecodeOn is reduced to 0 or 1.
int g_timecodeRelative[kDeckCount] = {};
// The key-lock quality warning is shown once per run.
int g_timeStretchWarned = 0;
// Marks a call one input handler makes of the other.
constexpr int kCalledByOtherInput = 123;
// The four decks' key-lock settings.
const char* const kKeyLockSettings[kDeckCount] = {"KeyLockA", "KeyLockB", "KeyLockC", "KeyLockD"};

// Has to come before any indexing of the per-deck arrays, because -1 is also in use as a deck
// argument: for all decks in ForDecks and for the crossfader, which belongs to no deck.
bool ValidDeck(int deck) { return deck >= 0 && deck < kDeckCount; }

// Null stands both for an index out of range and for a deck that does not exist, so one null test
// in a handler covers the two cases.
CSoundSource* Deck(int deck) { return ValidDeck(deck) ? g_decks[deck] : nullptr; }

// Gives null before the main window exists without trying the lookup. Callers have to test the
// result, since a skin need not contain every control.
template <class T>
T* Control(const char* action, int deck) {
  return g_mainWindow ? FindSkinControlAs<T>(action, deck) : nullptr;
}

void ShowTimeStretchWarning() {
  if (g_timeStretchWarned) return;
  // Set before the box opens, so that another key change handled while the box is still up cannot
  // open a second one.
  g_timeStretchWarned = 1;
  ShowMessageBox(GetLanguageTextByName("txt_please_enable_hq_time_pitch"), wxString());
}

// The screen coordinate a scratch on the sound display follows.
int PointerCoordinate(int vertical) {
  const wxPoint pointer = wxGetMousePosition();
  return vertical ? pointer.y : pointer.x;
}

// A deck is on air when it plays on its side of the crossfader.
bool IsOnAir(int deck, int crossfader) {
  CSoundSource* source = Deck(deck);
  if (!source || !source->IsPlaying()) return false;
  // Even decks count below 80 and odd decks above 48, so the ranges overlap from 49 to 79. At 64 a
  // playing deck of either side is on air; at 80 only the odd decks are.
  return deck % 2 == 0 ? crossfader < 80 : crossfader > 48;
}

// Back to forward play without brake, shown and told to the scripts.
void ResetDirectionAndBrake(int deck) {
  // The caller must have made sure that the deck exists. Forward is 1 for the source but 0 for the
  // button and the scripts, which is why the values differ below.
  CSoundSource* source = g_decks[deck];
  SetButtonStateQuietly("deck_reverse", deck, 0);
  SetButtonStateQuietly("deck_brake", deck, 0);
  source->SetReverse(1);
  NotifyControllerState("reverse", deck, 0);
  source->SetBrake(0);
  NotifyControllerState("brake", deck, 0);
}

// The three steps that hand a deck's channel to its line input.
void SwitchToLineInput(int deck) {
  // The caller must have checked the deck and its channel. The key lock is stored before the
  // channel changes over; with no line input the channel keeps its present source.
  if (g_lineInputs[deck]) g_lineInputs[deck]->StoreDeckKeyLock();
  if (g_lineInputs[deck]) g_deckChannels[deck]->SetSource(g_lineInputs[deck]);
  g_decks[deck]->SetExternalControl(1);
}

// Pitch-bend flags of both directions cleared.
template <class Fn>
void ForDecks(int deck, Fn fn) {
  // -1 matches every existing deck. An index out of range matches none, so callers need no check
  // of their own.
  for (int d = 0; d < kDeckCount; ++d)
    if ((deck == -1 || deck == d) && g_decks[d]) fn(d, g_decks[d]);
}

}  // namespace

// ---- shared helpers ----

wxString FormatDeckPitchText(int deckPitch) {
  // The pitch counts hundredths: -350 gives 350 / 100 = 3 and 350 % 100 = 50, shown as "PITCH
  // -3.50". The sign is put in separately, because for -50 the whole part is 0 and the minus would
  // be lost.
  char digits[16] = {};
  FormatTwoDigits(std::abs(deckPitch) % 100, digits);
  // A blank keeps the place of the minus so that the digits do not jump at zero; without the label
  // the text starts directly with the number.
  const char* sign = deckPitch < 0 ? "-" : (g_skinNoTimePitchLabels ? "" : " ");
  char text[64];
  std::snprintf(text, sizeof text, "%s%s%d.%s", g_skinNoTimePitchLabels ? "" : "PITCH ", sign,
                std::abs(deckPitch) / 100, digits);
  return wxString::FromUTF8(text);
}

// Without a crossfader in the skin the value is 0, which the on-air tests read as fully on the
// side of the even decks.
int DeckCrossfaderValue() {
  auto* slider = Control<CQVSlider>("crossfader", -1);
  return slider ? slider->GetValue() : 0;
}


void SetDeckControlText(const char* action, int deck, const wxString& text) {
  if (auto* label = Control<CQVStaticText>(action, deck)) label->SetText(text.utf8_str().data());
}

void DrawDeckWaveform(int deck) {
  auto* slider = Control<CQVSlider>("deck_pos", deck);
  CSoundSource* source = Deck(deck);
  if (!slider) return;
  if (!source || source->GetLength() < 1) {
    slider->SetWaveform(nullptr, 0);
    return;
  }
  // A negative stripe count is raised to 0 first, since the cast to size_t would turn it into a
  // huge size. The slider is then given the count that CopyStripes reports, which need not be the
  // count asked for.
  std::vector<float> values(static_cast<std::size_t>(std::max(source->GetStripeCount(), 0)));
  const int count = values.empty() ? 0 : source->CopyStripes(values.data(), 0, static_cast<int>(values.size()));
  slider->SetWaveform(values.data(), count);
}

// ---- transport ----

void OnDeckPlayPausePress(int, int, int deck) {
  if (CSoundSource* source = Deck(deck)) source->PlayPause(-1);
}

void OnDeckPlaylivePress(int value, int userData, int deck) { OnDeckPlayPausePress(value, userData, deck); }

void OnDeckSetcuePress(int, int, int deck) {
  if (CSoundSource* source = Deck(deck)) source->SetCue();
}

void OnDeckCuePress(int, int, int deck) {
  if (CSoundSource* source = Deck(deck)) source->CuePress();
}

void OnDeckCueRelease(int, int, int deck) {
  if (CSoundSource* source = Deck(deck)) source->CueRelease();
}

void OnDeckCuePlayPress(int, int, int deck) {
  if (CSoundSource* source = Deck(deck)) source->CuePlay();
}

void OnDeckBackToTopPress(int, int, int deck) {
  if (CSoundSource* source = Deck(deck)) source->BackToTop();
}

// Besides a source, the four skip handlers ask for the main window; a skip that arrives before it
// exists is dropped.
void OnDeckSkipBeatPrevPress(int, int, int deck) {
  if (CSoundSource* source = Deck(deck); source && g_mainWindow) source->SkipBeatBack();
}

void OnDeckSkipBeatPress(int, int, int deck) {
  if (CSoundSource* source = Deck(deck); source && g_mainWindow) source->SkipBeatForward();
}

void OnDeckSkipBarPrevPress(int, int, int deck) {
  if (CSoundSource* source = Deck(deck); source && g_mainWindow) source->SkipBarBack();
}

void OnDeckSkipBarPress(int, int, int deck) {
  if (CSoundSource* source = Deck(deck); source && g_mainWindow) source->SkipBarForward();
}

void OnDeckReversePress(int value, int, int deck) {
  CSoundSource* source = Deck(deck);
  if (!source) return;
  // The source takes a direction, -1 for backwards and 1 for forwards, while the scripts are told
  // the button's own value.
  source->SetReverse(value ? -1 : 1);
  NotifyControllerState("reverse", deck, value);
}

void OnDeckBrakePress(int value, int, int deck) {
  CSoundSource* source = Deck(deck);
  if (!source) return;
  source->SetBrake(value);
  NotifyControllerState("brake", deck, value);
}

// The latest press wins. With rev held and then fwd pressed, the back hold is already -1, so
// letting go of rev afterwards leaves the forward search running.
void OnDeckRevPress(int, int, int deck) {
  if (!ValidDeck(deck)) return;
  g_searchBackHold[deck] = 0;
  g_searchForwardHold[deck] = -1;
}

void OnDeckRevRelease(int, int, int deck) {
  if (ValidDeck(deck)) g_searchBackHold[deck] = -1;
}

void OnDeckFwdPress(int, int, int deck) {
  if (!ValidDeck(deck)) return;
  g_searchBackHold[deck] = -1;
  g_searchForwardHold[deck] = 0;
}

void OnDeckFwdRelease(int, int, int deck) {
  if (ValidDeck(deck)) g_searchForwardHold[deck] = -1;
}

// Same scheme as OnDeckRevPress, but on a separate pair of holds, so these buttons and rev/fwd do
// not clear each other.
void OnDeckSearchLeftPress(int, int, int deck) {
  if (!ValidDeck(deck)) return;
  g_deckSearchLeftHold[deck] = 0;
  g_deckSearchRightHold[deck] = -1;
}

void OnDeckSearchLeftRelease(int, int, int deck) {
  if (ValidDeck(deck)) g_deckSearchLeftHold[deck] = -1;
}

void OnDeckSearchRightPress(int, int, int deck) {
  if (!ValidDeck(deck)) return;
  g_deckSearchLeftHold[deck] = -1;
  g_deckSearchRightHold[deck] = 0;
}

void OnDeckSearchRightRelease(int, int, int deck) {
  if (ValidDeck(deck)) g_deckSearchRightHold[deck] = -1;
}

void OnDeckScratchPress(int, int, int deck) {
  CSoundSource* source = Deck(deck);
  // The mode is left alone on a stopped deck and during a scratch, so it cannot change under a
  // hand that is moving the song.
  if (source && source->IsPlaying() && !source->IsScratching()) source->SetScratchMode(!source->GetScratchMode());
}

// ---- pitch, bends, key ----

void BeginDeckBendDown(int deck) {
  ForDecks(deck, [](int d, CSoundSource* source) {
    if (!g_slowPitchReset[d]) source->BeginBendDown();
  });
}

void BeginDeckBendUp(int deck) {
  ForDecks(deck, [](int d, CSoundSource* source) {
    if (!g_slowPitchReset[d]) source->BeginBendUp();
  });
}

// Unlike the begin functions this does not look at the slow reset: a bend begun before the reset
// must still end when the button is let go.
void EndDeckBendDown(int deck) {
  ForDecks(deck, [](int, CSoundSource* source) { source->EndBendDown(); });
}

void EndDeckBendUp(int deck) {
  ForDecks(deck, [](int, CSoundSource* source) { source->EndBendUp(); });
}

void OnDeckBendDownPress(int, int, int deck) { BeginDeckBendDown(deck); }
void OnDeckBendUpPress(int, int, int deck) { BeginDeckBendUp(deck); }
void OnDeckBendDownRelease(int, int, int deck) { EndDeckBendDown(deck); }
void OnDeckBendUpRelease(int, int, int deck) { EndDeckBendUp(deck); }

// Slider and pitch have opposite signs: slider value 800 sets pitch -800 and shows "PITCH -8.00".
// Code that moves the slider to fit a pitch has to negate as well, as PairAndApply does.
void OnDeckPitchChange(int value, int, int deck) {
  CSoundSource* source = Deck(deck);
  if (!source) return;
  source->SetPitch(-value);
  SetDeckControlText("deck_pitch_tempo", deck, FormatDeckPitchText(-value));
}

// A pitch set by hand ends a slow reset, which would otherwise go on pulling the pitch away from
// it.
void OnDeckPitchUserChange(int, int, int deck) {
  if (ValidDeck(deck)) g_slowPitchReset[deck] = 0;
}

void OnDeckResetPitchPress(int, int, int deck) { StartPitchReset(deck); }

void StartPitchReset(int deck) {
  CSoundSource* source = Deck(deck);
  if (!source) return;
  // With the setting on, the first call only raises the flag for the slow reset. A second call
  // during that reset, or any call with the setting off, takes the other branch and puts the
  // slider to 0 at once.
  if (!g_slowPitchReset[deck] && ReadSettingInt("UseSlowPitchReset")) {
    g_slowPitchReset[deck] = 1;
  } else {
    g_slowPitchReset[deck] = 0;
    SetSliderQuietly("deck_pitch", deck, 0);
  }
  // Needed in both branches: a bend still held would keep the deck off the pitch that the reset
  // aims at.
  EndBends(source);
}

void OnDeckPitchKeyChange(int value, int, int deck) {
  CSoundSource* source = Deck(deck);
  if (!source) return;
  // One slider step is 25 hundredths of a semitone, so the wired range of -48 to 48 gives -1200 to
  // 1200, an octave either way.
  source->SetKeyShift(value * 25);
  UpdateDeckKeyLabel(deck);
}

void OnDeckPitchKeyUserChange(int, int, int deck) {
  if (!ValidDeck(deck) || ReadSettingInt("HighQualityTimeStretch") == 1) return;
  ShowTimeStretchWarning();
}

void OnDeckKeyStepPress(int, int userData, int deck) {
  if (!ValidDeck(deck)) return;
  if (ReadSettingInt("HighQualityTimeStretch") == 0) ShowTimeStretchWarning();
  auto* slider = Control<CQVSlider>("deck_pitch_key", deck);
  if (!slider) return;
  const int base = slider->GetValue();
  // WireDeckFirstPass gives the up button 1 and the down button -1; a user data of 0 counts as up.
  const int direction = userData < 0 ? -1 : 1;
  int step = 0;
  // Steps are in slider units of a quarter semitone. With setting 1, pressing down at slider value
  // 3 gives 3 - 4 = -1, a shift of -25. Any other setting leaves the slider where it is.
  switch (ReadSettingInt("KeyStepperSemitone")) {
    case 1: step = 4; break;  // a semitone
    case 2: step = 2; break;  // half a semitone
    case 3: step = 1; break;  // a quarter
    default: return;
  }
  slider->SetValue(base + step * direction, 0);
}

// Only stores the setting. Source, line input and button are brought to a key-lock state by
// SetDeckKeyLock.
void OnDeckKeyLockPress(int value, int, int deck) {
  if (ValidDeck(deck)) WriteSettingInt(kKeyLockSettings[deck], value ? 1 : 0);
}

// Returns 0 without changing anything when the main window or the deck is absent, else 1.
int SetDeckKeyLock(int deck, int on) {
  CSoundSource* source = Deck(deck);
  if (!g_mainWindow || !source) return 0;
  source->SetKeyLock(on);
  // Comes after SetKeyLock, so that a line input reading the deck's key lock finds the new state.
  if (g_lineInputs[deck]) g_lineInputs[deck]->StoreDeckKeyLock();
  SetButtonStateQuietly("deck_key_lock", deck, on ? 1 : 0);
  return 1;
}

void UpdateDeckKeyLabel(int deck) {
  CSoundSource* source = Deck(deck);
  if (!source) return;
  const int shift = source->GetKeyShift();
  const char sign = shift >= 1 ? '+' : (shift < 0 ? '-' : ' ');
  char name[64] = {};
  // The name stays empty without a song and while a load is pending, so the label does not show a
  // key that is not the deck's current one.
  if (source->IsLoaded() && !source->IsLoadPending()) KeyIndexToName(source->GetShiftedKey(), name);
  // A name of a single blank counts as no name; otherwise the label would end in empty brackets.
  const bool hasName = name[0] != '\0' && !(name[0] == ' ' && name[1] == '\0');
  const char* prefix = g_skinNoTimePitchLabels ? "" : "KEY ";
  char text[160];
  // A shift of 150 with the name "Am" gives "KEY +1.50 (Am)", and -25 without a name gives "KEY
  // -0.25". With no shift the label is "KEY = (Am)", or just "KEY =". As with the pitch text, the
  // sign is separate because -25 / 100 is 0.
  if (shift != 0 && hasName)
    std::snprintf(text, sizeof text, "%s%c%d.%02d (%s)", prefix, sign, std::abs(shift) / 100, std::abs(shift) % 100,
                  name);
  else if (shift != 0)
    std::snprintf(text, sizeof text, "%s%c%d.%02d", prefix, sign, std::abs(shift) / 100, std::abs(shift) % 100);
  else if (hasName)
    std::snprintf(text, sizeof text, "%s= (%s)", prefix, name);
  else
    std::snprintf(text, sizeof text, "%s=", prefix);
  SetDeckControlText("deck_pitch_key_label", deck, wxString::FromUTF8(text));
}

// ---- sync and match ----

namespace {

// Shared frame of match and sync. It does nothing when either index is out of range, either deck
// is absent or both are the same deck, so callers may pass -1 or the deck itself.
template <class Fn>
void PairAndApply(int deck, int other, Fn apply) {
  if (deck < 0 || other < 0 || deck > 3 || other > 3 || deck == other || !g_decks[deck] || !g_decks[other]) return;
  // Decks 0 and 1 form one pair, 2 and 3 the other. The slow reset is ended for the pair that
  // `deck` belongs to, since it would move the newly matched pitch away again.
  const int first = deck < 2 ? 0 : 2;
  g_slowPitchReset[first] = g_slowPitchReset[first + 1] = 0;
  apply(g_decks[deck], g_decks[other]);
  // Must follow apply, as it reads the pitch which that call has just set; negated because the
  // slider runs opposite to the pitch.
  SetSliderQuietly("deck_pitch", deck, -g_decks[deck]->GetPitch());
}

}  // namespace

void MatchDeckTempo(int deck, int other) {
  PairAndApply(deck, other, [](CSoundSource* source, CSoundSource* partner) { source->MatchTempo(partner); });
}

void SyncDeckTo(int deck, int other) {
  PairAndApply(deck, other, [](CSoundSource* source, CSoundSource* partner) { source->SyncTo(partner); });
}

int ChooseSyncPartner(int deck) {
  // In each row the first three decks are tried in order and the fourth entry is the fallback when
  // none is on air. For deck 0 with the crossfader at 64, deck 1 stopped and deck 3 playing, the
  // result is 3; with nothing playing it is 1.
  static const int preference[kDeckCount][4] = {{1, 3, 2, 1}, {0, 2, 3, 0}, {1, 0, 3, 1}, {0, 1, 2, 0}};
  if (!ValidDeck(deck)) return -1;
  const int crossfader = DeckCrossfaderValue();
  for (int i = 0; i < 3; ++i)
    if (IsOnAir(preference[deck][i], crossfader)) return preference[deck][i];
  return preference[deck][3];
}

// Uses the fixed neighbour, 0 with 1 and 2 with 3, whether or not it plays; OnDeckSyncPress looks
// for a deck on air instead.
void OnDeckMatchPress(int, int, int deck) {
  static const int partner[kDeckCount] = {1, 0, 3, 2};
  if (ValidDeck(deck)) MatchDeckTempo(deck, partner[deck]);
}

void OnDeckSyncPress(int, int, int deck) {
  if (ValidDeck(deck)) SyncDeckTo(deck, ChooseSyncPartner(deck));
}

void UpdateDeckSyncLight(int deck) {
  CSoundSource* source = Deck(deck);
  // Lit both while a sync is requested and while it is held; a deck without a source shows unlit.
  if (auto* button = Control<CQVButton>("deck_sync", deck))
    button->SetLit(source && (source->IsSyncRequested() || source->IsSyncHeld()) ? 1 : 0);
}

// Pressed on the target deck itself, these four do nothing, because PairAndApply refuses a deck as
// its own partner.
void OnDeckSyncToAPress(int, int, int deck) { SyncDeckTo(deck, 0); }
void OnDeckSyncToBPress(int, int, int deck) { SyncDeckTo(deck, 1); }
void SyncDeckToC(int, int, int deck) { SyncDeckTo(deck, 2); }
void SyncDeckToD(int, int, int deck) { SyncDeckTo(deck, 3); }

// ---- position, displays, wheel ----

void OnDeckPosChange(int value, int, int deck) {
  // One slider unit is 100 units of song position, so 30000 seeks to 3000000. The factor is a
  // double, which keeps a large value from overflowing int.
  if (CSoundSource* source = Deck(deck)) source->SeekTo(value * 100.0);
}

void OnDeckPosDrawMarks(int, int, int deck) { DrawDeckWaveform(deck); }

// The setting is shared, so a click on one deck's time changes it for all decks.
void OnDeckTimeDisplayPress(int, int, int) {
  WriteSettingInt("RemainingTime", ReadSettingInt("RemainingTime") ? 0 : 1);
}

void OnSoundDisplayPress(int value, int, int deck) {
  if (CSoundSource* source = Deck(deck)) source->BeginScratch(PointerCoordinate(value), 0);
}

void OnSoundDisplayRelease(int, int, int deck) {
  if (CSoundSource* source = Deck(deck)) source->ReleaseScratch();
}

void OnSoundDisplayDrag(int value, int, int, int, int, int deck) {
  // Has to use the same axis as the press, since the source was given that screen coordinate as
  // the scratch's start.
  if (CSoundSource* source = Deck(deck)) source->ScratchMove(PointerCoordinate(value));
}

void OnSoundDisplayMidi(int value, int x, int, int button, int, int deck) {
  if (CSoundSource* source = Deck(deck)) source->JogMove(value, button, x, 0, 88);
}

void OnSoundDisplayZoom(int value, int, int deck) {
  auto* display = Control<CQVSoundDisplay>("sd_deck", deck);
  if (!display) return;
  const int zoom = display->GetZoomFactor();
  // Zoom moves in powers of two and stops at 16 and at 1. From the wired 8 one step in gives 16
  // and the next changes nothing; at 1 the integer division gives 0, which the lower limit
  // catches.
  if (value == 1) display->SetZoomFactor(std::min(zoom * 2, 16));
  if (value == 2) display->SetZoomFactor(std::max(zoom / 2, 1));
}

void OnDeckWheelPress(int, int, int deck) {
  // Where the sound display hands over a pointer coordinate and 0, the wheel passes -1 and 1; its
  // moves then arrive through OnDeckWheelMove as the wheel's own values.
  if (CSoundSource* source = Deck(deck)) source->BeginScratch(-1, 1);
}

void OnDeckWheelRelease(int value, int userData, int deck) { OnSoundDisplayRelease(value, userData, deck); }

void OnDeckWheelMove(int value, int, int, int, int, int deck) {
  if (CSoundSource* source = Deck(deck)) source->ScratchMove(value);
}

// An empty or absent deck counts as at its end. Otherwise the last 4410 position units do: with
// the end at 1000000 the answer is 1 from 995590 on.
int IsDeckNearEnd(int deck) {
  CSoundSource* source = Deck(deck);
  if (!source || source->GetLength() <= 0) return 1;
  return source->GetPosition() + 4410 >= source->GetEndPosition() ? 1 : 0;
}

// ---- unload ----

void OnDeckUnloadClick(int, int, int deck) {
  CSoundSource* source = Deck(deck);
  if (!source) return;
  const int crossfader = DeckCrossfaderValue();
  // Wider limits than in IsOnAir: at crossfader 90 an even deck still counts here, though it is no
  // longer picked for sync. A deck that is only partly faded out therefore still asks before it is
  // unloaded.
  const bool onAir = deck % 2 == 0 ? crossfader < 112 : crossfader > 16;
  // The question comes last, so it appears only for a playing deck on air with more than 88200
  // units left. In a song of 1000000, position 950000 unloads without asking. The sum is made in
  // 64 bits so that it cannot overflow near the top of int. Answering no leaves the deck
  // untouched.
  if (source->IsPlaying() && static_cast<int64_t>(source->GetPosition()) + 88200 < source->GetLength() && onAir &&
      !ShowConfirmDialog(GetLanguageTextByName("txt_confirm_unload_deck"), wxString()))
    return;
  source->LoadSong("---$", 0, nullptr, 0);
  // From here on the old song's state is cleared, so that the next song does not start with its
  // titles, cue, pitch, direction or brake.
  g_slowPitchReset[deck] = 0;
  SetDeckControlText("deck_titlename", deck, wxString());
  SetDeckControlText("deck_artistname", deck, wxString());
  SetDeckActiveCue(0, 0, deck);
  SetSliderQuietly("deck_pitch", deck, 0);
  ResetDirectionAndBrake(deck);
}

// ---- analogue and timecode input ----

void OnDeckAnalogInPress(int value, int userData, int deck) {
  if (!g_mainWindow || !ValidDeck(deck) || !g_deckChannels[deck] || !g_decks[deck]) return;
  CSoundSource* source = g_decks[deck];
  if (value) {
    SwitchToLineInput(deck);
  } else {
    source->SetExternalControl(0);
    g_deckChannels[deck]->SetSource(source);
    // Switching analogue input off also switches timecode off, as that control works on the line
    // input. The marker tells the other handler not to call back; without it the two would call
    // each other without end.
    if (userData != kCalledByOtherInput) {
      SetButtonStateQuietly("deck_timecodein", deck, 0);
      OnDeckTimecodeInPress(0, kCalledByOtherInput, deck);
    }
    SetDeckControlText("deck_pitch_tempo", deck, FormatDeckPitchText(source->GetPitch()));
  }
  NotifyControllerState("analogIn", deck, value);
}

void OnDeckTimecodeInPress(int value, int userData, int deck) {
  if (!ValidDeck(deck)) return;
  // Timecode needs the line input, so switching it on switches analogue input on too. Button,
  // channel and script notice are handled here directly instead of through OnDeckAnalogInPress.
  if (value) {
    SetButtonStateQuietly("deck_analogin", deck, 1);
    if (g_mainWindow && g_deckChannels[deck] && g_decks[deck]) {
      SwitchToLineInput(deck);
      NotifyControllerState("analogIn", deck, 1);
    }
  }
  g_timecodeOn[deck] = value ? 1 : 0;
  if (g_lineInputs[deck]) g_lineInputs[deck]->SetTimecodeControl(g_timecodeOn[deck]);
  // Switching off by the user gives the channel back to the deck, which OnDeckAnalogInPress does.
  // When that handler made this call it is already doing so, and the marker ends the round here.
  if (!value && userData != kCalledByOtherInput) {
    SetButtonStateQuietly("deck_analogin", deck, 0);
    OnDeckAnalogInPress(0, kCalledByOtherInput, deck);
  }
  NotifyControllerState("timecodeIn", deck, value);
}

void OnDeckTimecodeRelativePress(int value, int, int deck) {
  if (!ValidDeck(deck)) return;
  g_timecodeRelative[deck] = value;
  if (g_lineInputs[deck]) g_lineInputs[deck]->SetRelativeMode(value);
}

int IsDeckTimecodeOn(int deck) { return ValidDeck(deck) ? g_timecodeOn[deck] : 0; }

int GetDeckTimecodeRelative(int deck) { return ValidDeck(deck) ? g_timecodeRelative[deck] : 0; }

// ---- lights and the updater ----

void SetDeckTransportLight(const char* name, int deck, int state) {
  const char* action = nullptr;
  if (std::string_view(name) == "play") action = "deck_play_pause";
  if (std::string_view(name) == "cue") action = "deck_cue";
  if (!action) return;
  if (auto* button = Control<CQVButton>(action, deck)) button->SetHighlight(state);
}

void DeckUpdaterTick() {
  for (CSoundSource* source : g_decks)
    if (source) source->UpdateScratch(7);
}

// ---- the rows of the connection table ----

namespace {

void WireButton(const char* action, int deck, QVControlCallback press, QVControlCallback release = nullptr,
                int rightToo = 0) {
  auto* button = FindSkinControlAs<CQVButton>(action, deck);
  if (!button) return;
  button->FPressCallback = press;
  // Assigned even when null, so wiring a button again without a release handler removes the one it
  // had.
  button->FReleaseCallback = release;
  if (rightToo) button->FRightPressCallback = press;
}

void WireText(const char* action, int deck, QVControlCallback press, int userData) {
  auto* text = FindSkinControlAs<CQVStaticText>(action, deck);
  if (!text) return;
  text->SetUserData(userData);
  text->FPressCallback = press;
  text->FRightPressCallback = press;
}

// The change handler goes into OnPressCallback and the user-change handler into OnReleaseCallback,
// whatever those names suggest. With min not below max the slider keeps the range it has.
void WireSlider(const char* action, int deck, QVControlCallback change, QVControlCallback userChange, int min,
                int max) {
  auto* slider = FindSkinControlAs<CQVSlider>(action, deck);
  if (!slider) return;
  slider->OnPressCallback = change;
  slider->OnReleaseCallback = userChange;
  if (min < max) {
    slider->SetMin(min);
    slider->SetMax(max);
  }
}

void WireSoundDisplay(const char* action, int deck, int userData, int zoom, int withMidi) {
  auto* display = FindSkinControlAs<CQVSoundDisplay>(action, deck);
  if (!display) return;
  display->SetUserData(userData);
  display->SetZoomFactor(zoom);
  display->OnPressCallback = &OnSoundDisplayPress;
  display->OnReleaseCallback = &OnSoundDisplayRelease;
  display->OnMouseMoveCallback = &OnSoundDisplayDrag;
  if (withMidi) {
    display->OnMidiControlCallback = &OnSoundDisplayMidi;
    display->OnZoomCallback = &OnSoundDisplayZoom;
  } else {
    // A display without a MIDI handler is kept out of MIDI learning, so that no controller can be
    // assigned to something that would not respond.
    display->SetMidiLearnable(0);
  }
}

void WireDeckFirstPass(int deck) {
  WireButton("deck_play_pause", deck, &OnDeckPlayPausePress);
  WireButton("deck_setcue", deck, &OnDeckSetcuePress);
  WireButton("deck_cue", deck, &OnDeckCuePress, &OnDeckCueRelease);
  WireButton("deck_cue_play", deck, &OnDeckCuePlayPress);
  WireButton("deck_back_to_top", deck, &OnDeckBackToTopPress);
  // The reverse and brake handlers act on the value of the press, so these buttons have to work as
  // on/off switches.
  for (const char* action : {"deck_reverse", "deck_brake"}) {
    if (auto* button = FindSkinControlAs<CQVButton>(action, deck)) button->SetSwitchMode(1);
  }
  WireButton("deck_reverse", deck, &OnDeckReversePress, nullptr, 1);
  WireButton("deck_brake", deck, &OnDeckBrakePress, nullptr, 1);
  WireButton("deck_rev", deck, &OnDeckRevPress, &OnDeckRevRelease);
  WireButton("deck_fwd", deck, &OnDeckFwdPress, &OnDeckFwdRelease);
  WireButton("deck_search_left", deck, &OnDeckSearchLeftPress, &OnDeckSearchLeftRelease);
  WireButton("deck_search_right", deck, &OnDeckSearchRightPress, &OnDeckSearchRightRelease);
  WireButton("deck_scratch", deck, &OnDeckScratchPress);
  WireButton("deck_skip_beat_prev", deck, &OnDeckSkipBeatPrevPress);
  WireButton("deck_skip_beat", deck, &OnDeckSkipBeatPress);
  WireButton("deck_skip_bar_prev", deck, &OnDeckSkipBarPrevPress);
  WireButton("deck_skip_bar", deck, &OnDeckSkipBarPress);
  WireButton("deck_bend_down", deck, &OnDeckBendDownPress, &OnDeckBendDownRelease);
  WireButton("deck_bend_up", deck, &OnDeckBendUpPress, &OnDeckBendUpRelease);
  // The range is in hundredths like the pitch itself: 1600 shows as 16.00.
  WireSlider("deck_pitch", deck, &OnDeckPitchChange, &OnDeckPitchUserChange, -1600, 1600);
  WireButton("deck_reset_pitch", deck, &OnDeckResetPitchPress);
  WireText("deck_pitch_tempo", deck, &OnDeckResetPitchPress, 0);
  WireSlider("deck_pitch_key", deck, &OnDeckPitchKeyChange, &OnDeckPitchKeyUserChange, -48, 48);
  WireButton("deck_key_up", deck, &OnDeckKeyStepPress);
  WireButton("deck_key_down", deck, &OnDeckKeyStepPress);
  // Both buttons share OnDeckKeyStepPress, which tells up from down by this user data alone.
  if (auto* up = FindSkinControl("deck_key_up", deck)) up->SetUserData(1);
  if (auto* down = FindSkinControl("deck_key_down", deck)) down->SetUserData(-1);
  WireButton("deck_key_lock", deck, &OnDeckKeyLockPress, nullptr, 1);
  WireButton("deck_sync", deck, &OnDeckSyncPress);
  WireButton("deck_sync_to_a", deck, &OnDeckSyncToAPress);
  WireButton("deck_sync_to_b", deck, &OnDeckSyncToBPress);
  WireButton("deck_match", deck, &OnDeckMatchPress);
  // The change slot stays empty and the seek sits in the user-change slot, so showing the play
  // position on the slider is kept apart from seeking. The equal limits 0, 0 leave the slider's
  // range alone.
  WireSlider("deck_pos", deck, nullptr, &OnDeckPosChange, 0, 0);
  if (auto* position = FindSkinControl("deck_pos", deck)) position->SetExtraCallback(&OnDeckPosDrawMarks);
  WireText("deck_elapsed", deck, &OnDeckTimeDisplayPress, -1);
  WireText("deck_remained", deck, &OnDeckTimeDisplayPress, -1);
  if (auto* unload = FindSkinControlAs<CQVButton>("deck_unload", deck)) unload->FReleaseCallback = &OnDeckUnloadClick;
  WireButton("deck_analogin", deck, &OnDeckAnalogInPress, nullptr, 1);
  WireButton("deck_timecodein", deck, &OnDeckTimecodeInPress, nullptr, 1);
  WireSoundDisplay("sd_deck", deck, 0, 8, 1);
  WireSoundDisplay("sd_deck_alt", deck, 1, 4, 0);
  if (auto* wheel = FindSkinControlAs<CSpecialWheel>("deck_wheel", deck)) {
    wheel->OnPressCallback = &OnDeckWheelPress;
    wheel->OnReleaseCallback = &OnDeckWheelRelease;
    // The wheel's moves arrive through this callback despite its name; the handler passes the
    // value on as a scratch position.
    wheel->OnAltPressCallback = &OnDeckWheelMove;
  }
}

void WireDeckAfterLists(int deck) {
  if (auto* playLive = FindSkinControlAs<CSpecialLHButton>("deck_playlive", deck))
    playLive->FPressCallback = &OnDeckPlaylivePress;
  WireButton("deck_timecode_relative", deck, &OnDeckTimecodeRelativePress);
}

}  // namespace

// Called once for each wiring pass; a pass other than the two tested here wires nothing. All deck
// indexes are wired even if a deck does not exist yet, because the handlers look for the source
// only when they run.
void WireDeckTransportRows(int pass) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    if (pass == kWiringFirstPass) WireDeckFirstPass(deck);
    if (pass == kWiringAfterLists) WireDeckAfterLists(deck);
  }
}

// The source must not be null. Both directions are ended because the caller does not know which
// one is held.
void EndBends(CSoundSource* source) {
  source->EndBendDown();
  source->EndBendUp();
}
