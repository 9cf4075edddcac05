/*
 * Runs the automatic crossfade between decks 0 and 1 and picks the tracks that follow. A button
 * press or AutoMixSkip goes through StartFade, which stores direction, position and step in the
 * g_autoMix globals. AutoMixTick then measures the beat phases and lets FadeStep move the
 * crossfader until EndFade parks it and reloads the silent deck. LoadNextTrackIntoDeck chooses
 * between the automix list and the list in view. The fade flag steers that choice too, so its
 * place before or after a load matters.
 */
#include "app/handlers/AutoMix.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/core/AppGlobals.h"
#include "app/core/AppSettings.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/handlers/BackgroundAnalysis.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/handlers/DeckLoading.h"
#include "app/handlers/DeckTransportHandlers.h"
#include "app/core/SkinControlAccess.h"
#include "audio/deck/SoundSource.h"
#include "common/DebugLog.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"
#include "library/ListRandom.h"
#include "library/TQVListElement.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVSoundDisplay.h"
#include "skin/controls/CSpecialBeatPos.h"

float g_autoMixFadeStepUnits = 0.0f;

namespace {

constexpr int kFadeUp = 1;
constexpr int kFadeDown = -1;
constexpr int kSecondPlaylistKind = 111;
constexpr int kCrossfaderEnd = 127;

// A counter rather than a flag, so it stays non-zero if one load leads to another.
int s_nextTrackGuard = 0;
// When set the tick bends the silent deck toward the audible deck's beat;
// nothing switches it on yet.
int s_autoPhaseBend = 0;
AutoMixDeckLoader s_deckLoader = nullptr;

CQVSlider* Crossfader() { return g_mainWindow ? FindSkinControlAs<CQVSlider>("crossfader", -1) : nullptr; }

int CrossfaderValue() { return g_mainWindow ? DeckCrossfaderValue() : 0; }

void SetCrossfader(int value) {
  if (CQVSlider* slider = Crossfader()) slider->SetValue(value, 0);
}

// A deck that does not exist counts as empty, so callers need no null test of their own.
int DeckIsEmpty(int deck) { return !g_decks[deck] || g_decks[deck]->GetLength() <= 0; }

// A deck its line input drives is not bent into phase.
int DeckUnderExternalControl(int deck) { return g_decks[deck] && g_decks[deck]->GetExternalControl(); }

int LoadTrack(const wxString& path, const TQVListElement* element, int deck) {
  return s_deckLoader ? s_deckLoader(path, element, deck) : LoadFileIntoDeck(path, element, deck);
}

// The fade starts at the present crossfader value c, so a press during a fade turns it round
// without a jump. userData is handed on as the list kind for the load.
void StartFade(int direction, int userData, int c) {
  const int deck = direction == kFadeUp ? 1 : 0;
  if (DeckIsEmpty(deck)) LoadNextTrackIntoDeck(0, userData, deck);
  // The setting counts tenths of a second: 80 gives 10160 / 8000 = 1.27 units a tick, so the full
  // 127 units take 100 ticks.
  const int fadeTime = ReadSettingInt("AutoMixFadeTime");
  g_autoMixFadeDirection = direction;
  g_autoMixFadePosition = static_cast<float>(c);
  // A fade time of 0 (or a broken setting) covers the whole way in one tick.
  g_autoMixFadeStepUnits = fadeTime > 0 ? 10160.0f / (static_cast<float>(fadeTime) * 100.0f) : kCrossfaderEnd;
  g_autoMixFading = 1;
}

// Takes one row out of the list. The list's own removal takes every selected
// row when there is a selection, so the selection is set aside around it.
void RemoveRow(CQVAbstractList* list, const TQVListElement* row) {
  // The row is found by its address, and a row that is no longer in the list changes nothing.
  int index = -1;
  for (int i = 0; i < list->GetCount() && index < 0; ++i)
    if (list->GetElement(i) == row) index = i;
  if (index < 0) return;
  std::vector<int> selected;
  if (list->GetSelectedCount() > 0) {
    for (int i = 0; i < list->GetCount(); ++i)
      if (i != index && list->GetElement(i)->FSelected) selected.push_back(i);
    list->SelectAll(1);
  }
  list->RemoveElement(index, 0);
  // Rows behind the removed one have moved up by one: with row 2 removed, a selection of rows 1
  // and 5 comes back as 1 and 4.
  for (int i : selected) list->SelectElement(i > index ? i - 1 : i, 1);
}

// Both playlist views can show the same list, so each is checked; a view whose redraw is suspended
// is left for whoever suspended it.
void RedrawViewsOf(const CQVAbstractList* list) {
  for (const char* name : {"playlist", "lh_playlist"}) {
    CQVPlaylist* view = FindSkinControlAs<CQVPlaylist>(name, -1);
    if (view && view->GetList() == list && !view->FRedrawSuspended) view->EnableRedraw(1);
  }
}

void LogSkippedTrack(const wxString& path) { DebugLog("automix: file not found, skipped: %s", path.utf8_str().data()); }

// The first track from the start index on whose file is there goes to the
// deck and leaves the list once the deck took it. Missing files stay in the
// list; a refused load keeps the track for the next try.
void LoadFromAutoMixList(CQVAbstractList* list, int deck) {
  const int count = list->GetCount();
  if (count <= 0) return;
  const int start = ReadSettingInt("Random") ? PickListIndex(count) : 0;
  // Visits each row at most once and wraps at the end: 5 rows from start 3 are tried as 3, 4, 0,
  // 1, 2.
  for (int k = 0; k < count; ++k) {
    const TQVListElement* row = list->GetElement((start + k) % count);
    if (!row) continue;
    // The load works on a copy, so the path and element do not depend on the row staying in the
    // list.
    const TQVListElement copy = *row;
    if (!TrackFileExists(copy.GetPath())) {
      LogSkippedTrack(copy.GetPath());
      continue;
    }
    if (!LoadTrack(copy.GetPath(), &copy, deck)) return;
    RemoveRow(list, row);
    RedrawViewsOf(list);
    return;
  }
}

// The row at the next cursor (0 when unset), or the first after it whose file
// is there; the next cursor moves on only when the deck took the track.
void LoadFromCurrentList(CQVPlaylist* view, int deck) {
  CQVAbstractList* list = view->GetList();
  const int count = list ? list->GetCount() : 0;
  if (count < 1) return;
  int start = list->GetNextCursor();
  if (start < 0 || start >= count) start = 0;
  for (int k = 0; k < count; ++k) {
    const int index = (start + k) % count;
    const TQVListElement* row = list->GetElement(index);
    if (!row) continue;
    const TQVListElement copy = *row;
    if (!TrackFileExists(copy.GetPath())) {
      LogSkippedTrack(copy.GetPath());
      continue;
    }
    if (!LoadTrack(copy.GetPath(), &copy, deck)) {
      // After skipped files the cursor goes to the refused row, so the next try begins there and
      // does not walk over the same absent files again.
      if (index != start) view->SetNextCursor(index);
      return;
    }
    view->SetNextCursor(ReadSettingInt("Random") ? PickListIndex(count) : (index + 1) % count);
    return;
  }
}

// The button's userData becomes the list kind, which decides the list the track comes from.
void OnDeckLoadRelease(int value, int userData, int deck) { LoadNextTrackIntoDeck(value, userData, deck); }

void PhaseBend(int c, int d, CSoundSource* a, CSoundSource* b) {
  if (std::abs(d) <= 3) {
    EndBends(a);
    EndBends(b);
  } else if (c > 63) {
    if (d < -3) a->BeginBendDown(); else a->BeginBendUp();
  } else {
    if (d > 3) b->BeginBendDown(); else b->BeginBendUp();
  }
}

// Moves the incoming deck's tempo and beat onto the outgoing one's; the
// pitch slider shows the new pitch without running its handler's user slot.
void MatchBeat(CSoundSource* incoming, CSoundSource* outgoing, int incomingDeck) {
  g_slowPitchReset[0] = 0;
  g_slowPitchReset[1] = 0;
  // SyncTo has to run before the slider is set, because the pitch it gives is read back. The sign
  // flips since the slider runs against the pitch: a slider value of -500 means 5% faster in
  // ShowDeckTempo.
  incoming->SyncTo(outgoing);
  if (CQVSlider* pitch = FindSkinControlAs<CQVSlider>("deck_pitch", incomingDeck))
    pitch->SetValue(-incoming->GetPitch(), 0);
}

void EndFade(int position, int arrivedDeck, int silentDeck) {
  // The crossfader is parked before the load, since LoadFileIntoDeck asks for confirmation only on
  // an audible deck: at 127 deck 0 is silent, at 0 deck 1 is.
  SetCrossfader(position);
  g_autoMixFadePosition = static_cast<float>(position);
  if (ReadSettingInt("UseSlowPitchReset")) StartPitchReset(arrivedDeck);
  // The fading flag must still be set here, as it lets LoadNextTrackIntoDeck use the automix list
  // even with AutoMixOn off. Clearing it first could take the track from the other list.
  LoadNextTrackIntoDeck(0, 0, silentDeck);
  g_autoMixFading = 0;
}

// c is the crossfader value from before this step and d the phase difference in hundredths of a
// beat. Both decks must exist; AutoMixTick checks that.
void FadeStep(int c, int d) {
  CSoundSource* a = g_decks[0];
  CSoundSource* b = g_decks[1];
  const float step = g_autoMixFadeStepUnits;
  const bool up = g_autoMixFadeDirection == kFadeUp;
  // The position is kept as a float because the slider holds whole units: a 30 s fade moves about
  // 0.34 a tick, which would round away each time. A crossfader moved by hand is overwritten at
  // the next step.
  g_autoMixFadePosition += up ? step : -step;
  SetCrossfader(static_cast<int>(std::lround(g_autoMixFadePosition)));
  CSoundSource* incoming = up ? b : a;
  // Checked on each tick, so a deck that could not start yet is tried again.
  if (!incoming->IsPlaying()) incoming->PlayPause(1);
  // Beats are matched only in about the first third of the way. d is 0 unless both decks play, so
  // the tick that starts the incoming deck does not match yet.
  if (ReadSettingInt("BeatMatchingWhenAutoMix") && std::abs(d) > 3 && (up ? c < 42 : c > 84))
    MatchBeat(incoming, up ? a : b, up ? 1 : 0);
  // Ends one step early so the last move cannot overshoot: at 1.27 a tick an upward fade ends from
  // 125.73 on. A step of 127 ends on its first tick.
  if (up && g_autoMixFadePosition >= kCrossfaderEnd - step)
    EndFade(kCrossfaderEnd, 1, 0);
  else if (!up && g_autoMixFadePosition <= step)
    EndFade(0, 0, 1);
}

}  // namespace

// One correction is enough because both phases lie in 0 to 1: 0.05 against 0.95 gives -0.9 and
// becomes 0.1. Exactly 0.5 either way stays as it is.
float WrapBeatPhaseDifference(float phaseA, float phaseB) {
  float d = phaseA - phaseB;
  if (std::fabs(d) > 0.5f) d += d > 0.0f ? -1.0f : 1.0f;
  return d;
}

int IsLoadingNextTrack() { return s_nextTrackGuard; }

void SetAutoMixDeckLoader(AutoMixDeckLoader loader) { s_deckLoader = loader; }

void AutoMixSkip(int, int userData, int) {
  const int c = CrossfaderValue();
  // Fades away from the side the crossfader is on; 64 and above counts as deck 1's side.
  StartFade(c < 64 ? kFadeUp : kFadeDown, userData, c);
}

void OnAutodjToLeftPress(int, int userData, int) {
  if (!g_mainWindow) return;
  const int c = CrossfaderValue();
  // Within two units of the left end there is nothing to fade; the right button has the same
  // margin from 125 up.
  if (c < 3) return;
  StartFade(kFadeDown, userData, c);
}

void OnAutodjToRightPress(int, int userData, int) {
  const int c = CrossfaderValue();
  if (c > 124) return;
  StartFade(kFadeUp, userData, c);
}

// The first argument is ignored, and the result is 0 whether or not a track was loaded. List kind
// 111 forces the automix list, even an empty one, which then loads nothing. Other kinds use it
// only while automix is on or a fade runs, the list has rows and AllowAutoMixOnAllLists is off.
int LoadNextTrackIntoDeck(int, int listKind, int deck) {
  if (deck < 0 || deck >= kDeckCount) return 0;
  CQVPlaylist* view =
      FindSkinControlAs<CQVPlaylist>(listKind == kSecondPlaylistKind ? "lh_playlist" : "playlist", -1);
  CQVBrowser* browser = GetBrowser();
  CQVAbstractList* autoMixList = browser ? browser->GetSlotList(browser->FSlotAutomix) : nullptr;
  if (!view || !autoMixList) return 0;

  ++s_nextTrackGuard;
  const bool useAutoMixList =
      listKind == kSecondPlaylistKind ||
      (!ReadSettingInt("AllowAutoMixOnAllLists") && (ReadSettingInt("AutoMixOn") || g_autoMixFading) &&
       autoMixList->GetCount() > 0);
  if (useAutoMixList)
    LoadFromAutoMixList(autoMixList, deck);
  else
    LoadFromCurrentList(view, deck);
  --s_nextTrackGuard;
  return 0;
}

void AutoMixTick(int* phaseDifference) {
  if (phaseDifference) *phaseDifference = 0;
  CSoundSource* a = g_decks[0];
  CSoundSource* b = g_decks[1];
  // Without both of the first two decks even the beat display of the others is not updated.
  if (!a || !b) return;
  const int c = CrossfaderValue();

  int position[kDeckCount] = {}, beatLength[kDeckCount] = {}, beatIndex[kDeckCount] = {};
  float phase[kDeckCount] = {};
  for (int deck = 0; deck < kDeckCount; ++deck) {
    CSoundSource* source = g_decks[deck];
    if (!source) continue;
    source->GetBeatPhase(&position[deck], &beatLength[deck], &phase[deck], &beatIndex[deck]);
    if (auto* beat = FindSkinControlAs<CSpecialBeatPos>("deck_beatpos", deck)) beat->SetBeatPosition(beatIndex[deck]);
    // Beat indexes start at 0 here, while controllers are sent numbers from 1.
    NotifyControllerState("beatPos", deck, beatIndex[deck] + 1);
    // The window spans the beat's wrap: phases 0.95 and 0.1 are both on the beat, 0.5 is not.
    const int onBeat = source->IsPlaying() && (phase[deck] < 0.25f || phase[deck] > 0.9f);
    NotifyControllerState("onbeat", deck, onBeat);
  }

  const float d = WrapBeatPhaseDifference(phase[0], phase[1]);
  const bool bothPlay =
      a->IsPlaying() && b->IsPlaying() && !DeckUnderExternalControl(0) && !DeckUnderExternalControl(1);
  const float shown = bothPlay ? -d : 0.0f;
  for (int deck = 0; deck < 2; ++deck)
    if (auto* display = FindSkinControlAs<CQVSoundDisplay>("sd_deck", deck))
      display->SetBeatInfo(shown, phase[deck], g_decks[deck]->GetLength(), position[deck], beatLength[deck],
                           beatIndex[deck]);
  // The sign is turned: deck 0 being 0.10 of a beat ahead gives -10. Unless both decks play
  // without external control the value is 0, which also keeps FadeStep from matching beats.
  const int difference = bothPlay ? -static_cast<int>(std::lround(d * 100.0f)) : 0;
  if (s_autoPhaseBend) {
    if (bothPlay) {
      PhaseBend(c, difference, a, b);
    } else {
      EndBends(a);
      EndBends(b);
    }
  }
  if (phaseDifference) *phaseDifference = difference;
  if (!g_autoMixFading) return;
  FadeStep(c, difference);
}

// Controls the skin lacks are passed over. The next and load buttons are connected in the first
// pass, the two direction buttons only once the lists are loaded.
void WireAutoMixRows(int pass) {
  if (pass == kWiringFirstPass) {
    if (auto* next = FindSkinControlAs<CQVButton>("autodj_next", -1)) next->FPressCallback = &AutoMixSkip;
    for (int deck = 0; deck < kDeckCount; ++deck)
      if (auto* load = FindSkinControlAs<CQVButton>("deck_load", deck)) load->FReleaseCallback = &OnDeckLoadRelease;
    return;
  }
  if (pass == kWiringAfterLists) {
    if (auto* left = FindSkinControlAs<CQVButton>("autodj_to_left", -1)) left->FPressCallback = &OnAutodjToLeftPress;
    if (auto* right = FindSkinControlAs<CQVButton>("autodj_to_right", -1))
      right->FPressCallback = &OnAutodjToRightPress;
  }
}
