/*
 * Connects each deck's loop and cue buttons to its CSoundSource and shows the outcome in the
 * button lights. WireLoopCueRows is given a pass number: the first pass attaches the loop, set-cue
 * and clear buttons, the later one the cue buttons themselves. A press then arrives with its size,
 * slot or cue in the user data, is checked against the range and becomes calls on the deck. The
 * shared state is g_decks and the two hold tables, where a press writes 0 and a release writes -1.
 */
#include "app/handlers/LoopCueHandlers.h"

#include "app/core/AppGlobals.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/core/SkinControlAccess.h"
#include "skin/controls/CQVButton.h"

namespace {

constexpr int kLoopSizeCount = 10;
// In 64ths of a beat, so 4096 is 64 beats. The largest button asks for 2048, but callers that pass
// their own size may go up to this limit.
constexpr int kMaxLoopSize = 4096;
constexpr int kCueCount = 12;
constexpr int kLoopSlotCount = 5;
// A cue at or before this frame counts as empty: the press stores instead.
constexpr int kEmptyCueFrames = 44;
// OnDeckCuePosPress with this value only selects the cue.
constexpr int kSelectOnlyValue = -100;

struct TLoopSizeButton {
  const char* name;
  int size;  // 64ths of a beat
};

// The size doubles as the button's user data and as the value compared with the deck's active
// loop, so one table drives both wiring and lights. The array length is fixed: a removed row
// without a smaller kLoopSizeCount would leave an entry with a null name.
constexpr TLoopSizeButton kLoopSizeButtons[kLoopSizeCount] = {
    {"deck_loop_sixteenth", 4}, {"deck_loop_eighth", 8}, {"deck_loop_quarter", 16},
    {"deck_loop_half", 32},     {"deck_loop_1", 64},     {"deck_loop_2", 128},
    {"deck_loop_4", 256},       {"deck_loop_8", 512},    {"deck_loop_16", 1024},
    {"deck_loop_32", 2048},
};

// The index is the cue number handed to the deck, so the order matters: 0 to 9 are the numbered
// cues, 10 is cue in and 11 is cue out.
constexpr const char* kCueButtons[kCueCount] = {
    "deck_cuepos_1", "deck_cuepos_2", "deck_cuepos_3", "deck_cuepos_4",
    "deck_cuepos_5", "deck_cuepos_6", "deck_cuepos_7", "deck_cuepos_8",
    "deck_cuepos_9", "deck_cuepos_10", "deck_cue_in", "deck_cue_out",
};

constexpr const char* kSetCueButtons[10] = {
    "deck_setcuepos_1", "deck_setcuepos_2", "deck_setcuepos_3", "deck_setcuepos_4",
    "deck_setcuepos_5", "deck_setcuepos_6", "deck_setcuepos_7", "deck_setcuepos_8",
    "deck_setcuepos_9", "deck_setcuepos_10",
};

constexpr const char* kLoopSlotButtons[kLoopSlotCount] = {"deck_loop1", "deck_loop2", "deck_loop3",
                                                          "deck_loop4", "deck_loop5"};

// Null covers both a deck number out of range and a deck that does not exist, so handlers need one
// test before they use the source.
CSoundSource* CueDeck(int deck) { return deck >= 0 && deck < kDeckCount ? g_decks[deck] : nullptr; }

int ValidSize(int size) { return size >= 1 && size <= kMaxLoopSize; }

CQVButton* LoopCueButton(const char* name, int deck) { return FindSkinControlAs<CQVButton>(name, deck); }

// Wires one button's slots; a slot given null is left as it is.
void WireLoopCueButton(const char* name, int deck, int userData, QVControlCallback press,
                QVControlCallback release = nullptr, QVControlCallback rightPress = nullptr,
                QVControlCallback rightRelease = nullptr) {
  CQVButton* button = LoopCueButton(name, deck);
  // A skin need not contain every button; a missing one is skipped.
  if (!button) return;
  // -1 means that the user data stays untouched, which is why slot 0 and cue 0 can still be passed
  // as real values.
  if (userData != -1) button->SetUserData(userData);
  if (press) button->FPressCallback = press;
  if (release) button->FReleaseCallback = release;
  if (rightPress) button->FRightPressCallback = rightPress;
  if (rightRelease) button->FRightReleaseCallback = rightRelease;
}

void WireFirstPass(int deck) {
  WireLoopCueButton("deck_loop_in_end", deck, -1, &OnDeckLoopInEndPress);
  WireLoopCueButton("deck_loop_out", deck, -1, &OnDeckLoopOutPress);
  WireLoopCueButton("deck_loop_reloop", deck, -1, &OnDeckLoopReloopPress);
  WireLoopCueButton("deck_loop_out_or_reloop", deck, -1, &OnDeckLoopOutOrReloopPress);
  WireLoopCueButton("deck_loop_less", deck, -1, &OnDeckLoopLessPress);
  WireLoopCueButton("deck_loop_more", deck, -1, &OnDeckLoopMorePress);
  WireLoopCueButton("deck_loop_prev", deck, -1, &OnDeckLoopPrevPress);
  WireLoopCueButton("deck_loop_next", deck, -1, &OnDeckLoopNextPress);
  for (const TLoopSizeButton& b : kLoopSizeButtons)
    WireLoopCueButton(b.name, deck, b.size, &OnDeckLoopSizePress, nullptr, &OnDeckLoopSizeRightPress,
               &OnDeckLoopSizeRightRelease);
  for (int slot = 0; slot < kLoopSlotCount; ++slot)
    WireLoopCueButton(kLoopSlotButtons[slot], deck, slot, &OnDeckLoopPointPress, &OnDeckLoopPointRelease,
               &OnDeckLoopPointRightPress, &OnDeckLoopPointRightRelease);
  for (int cue = 0; cue < 10; ++cue) WireLoopCueButton(kSetCueButtons[cue], deck, cue, &OnDeckSetCuePosPress);
  WireLoopCueButton("deck_cuepos_clear", deck, -1, &OnDeckCuePosClearPress);
}

void WireAfterLists(int deck) {
  for (int cue = 0; cue < kCueCount; ++cue)
    WireLoopCueButton(kCueButtons[cue], deck, cue, &OnDeckCuePosPress, &OnDeckCuePosRelease,
               &OnDeckCuePosRightPress);
  // Matches the highlight to cue 0 at start-up. This touches the button alone and does not select
  // a slot on the deck.
  if (CQVButton* first = LoopCueButton(kCueButtons[0], deck)) first->SetHighlight(1);
}

}  // namespace

void WireLoopCueRows(int pass) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    if (pass == kWiringFirstPass)
      WireFirstPass(deck);
    else if (pass == kWiringAfterLists)
      WireAfterLists(deck);
  }
}

void UpdateDeckLoopSizeLights(int deck) {
  CSoundSource* source = CueDeck(deck);
  if (!source) return;
  // The sizes in the table are all different, so at most one button lights. A loop of 96, one and
  // a half beats, matches no row and leaves them all off.
  const int beats64 = source->GetLoopBeats64();
  for (const TLoopSizeButton& b : kLoopSizeButtons)
    if (CQVButton* button = LoopCueButton(b.name, deck)) button->SetState(b.size == beats64 ? 1 : 0, 0);
}

void SetDeckActiveCue(int, int cue, int deck) {
  if (deck < 0 || deck >= kDeckCount) return;
  // The highlight loop below runs even without a source, so the buttons of a missing deck still
  // follow the chosen cue.
  if (CSoundSource* source = CueDeck(deck)) source->SelectCueSlot(cue);
  for (int c = 0; c < kCueCount; ++c)
    if (CQVButton* button = LoopCueButton(kCueButtons[c], deck)) button->SetHighlight(c == cue ? 1 : 0);
}

void UpdateDeckCueLights(int deck) {
  CSoundSource* source = CueDeck(deck);
  // While a load is pending the cue points may not belong to the song being loaded, so the lights
  // stay off until it is done.
  const bool song = source && source->IsLoaded() && !source->IsLoadPending();
  for (int c = 0; c < kCueCount; ++c)
    if (CQVButton* button = LoopCueButton(kCueButtons[c], deck))
      button->SetLit(song && source->GetCuePoint(c) > kEmptyCueFrames ? 1 : 0);
}

// ---- Loop buttons ----

void OnDeckLoopInEndPress(int, int, int deck) {
  if (CSoundSource* source = CueDeck(deck)) source->LoopInOut();
}

void OnDeckLoopOutPress(int, int, int deck) {
  if (CSoundSource* source = CueDeck(deck)) source->ExitLoop(0);
}

void OnDeckLoopOutOrReloopPress(int, int, int deck) {
  CSoundSource* source = CueDeck(deck);
  if (!source) return;
  if (source->IsLoopActive())
    source->ExitLoop(0);
  else
    source->Reloop();
}

void OnDeckLoopReloopPress(int, int, int deck) {
  if (CSoundSource* source = CueDeck(deck)) source->Reloop();
}

void OnDeckLoopLessPress(int, int, int deck) {
  // The argument is a signed change, not the new length: a loop of 1000 asks for -500 and ends up
  // at half. The "more" button passes +1000 and doubles it.
  if (CSoundSource* source = CueDeck(deck)) source->ResizeLoop(-source->GetLoopLength() / 2);
}

void OnDeckLoopMorePress(int, int, int deck) {
  if (CSoundSource* source = CueDeck(deck)) source->ResizeLoop(source->GetLoopLength());
}

void OnDeckLoopPrevPress(int, int, int deck) {
  // Moves by exactly one loop length, so the shifted loop ends where the old one began.
  if (CSoundSource* source = CueDeck(deck)) source->ShiftLoop(-source->GetLoopLength());
}

void OnDeckLoopNextPress(int, int, int deck) {
  if (CSoundSource* source = CueDeck(deck)) source->ShiftLoop(source->GetLoopLength());
}

void OnDeckLoopSizePress(int, int size, int deck) {
  CSoundSource* source = CueDeck(deck);
  if (!source || !ValidSize(size)) return;
  source->LoopNormal64ths(size);
  UpdateDeckLoopSizeLights(deck);
}

void OnDeckLoopSizeRightPress(int, int size, int deck) {
  CSoundSource* source = CueDeck(deck);
  if (!source || !ValidSize(size)) return;
  // The right button loops for as long as it is held: this press starts the loop and
  // OnDeckLoopSizeRightRelease ends it with ExitLoop(1), where the loop-out buttons pass 0.
  source->LoopInstant64ths(size);
  UpdateDeckLoopSizeLights(deck);
}

void OnDeckLoopSizeRightRelease(int, int size, int deck) {
  CSoundSource* source = CueDeck(deck);
  if (!source || !ValidSize(size)) return;
  source->ExitLoop(1);
  UpdateDeckLoopSizeLights(deck);
}

void OnDeckLoopPointPress(int, int slot, int deck) {
  CSoundSource* source = CueDeck(deck);
  if (!source || slot < 0 || slot >= kLoopSlotCount) return;
  source->UseLoopSlot(slot);
  // 0 starts the hold count for this slot; the release puts it back to -1, which means not held.
  g_loopSlotHold[deck][slot] = 0;
}

void OnDeckLoopPointRelease(int, int slot, int deck) {
  // Checks the indexes but not the source, so a hold still ends if the deck has gone away since
  // the press.
  if (deck < 0 || deck >= kDeckCount || slot < 0 || slot >= kLoopSlotCount) return;
  g_loopSlotHold[deck][slot] = -1;
}

void OnDeckLoopPointRightPress(int, int slot, int deck) {
  CSoundSource* source = CueDeck(deck);
  if (!source || slot < 0 || slot >= kLoopSlotCount) return;
  source->ClearLoopSlot(slot);
}

void OnDeckLoopPointRightRelease(int, int, int) {}

// ---- Cue buttons ----

void OnDeckCuePosPress(int value, int cue, int deck) {
  CSoundSource* source = CueDeck(deck);
  if (!source || cue < 0 || cue >= kCueCount) return;
  if (value != kSelectOnlyValue) {
    // The slot must be selected first, because GetCuePoint(-1), CuePlay and SetCue name no cue and
    // work on the active one. A cue at frame 44 is stored anew, one at frame 45 is played.
    source->SelectCueSlot(cue);
    if (source->GetCuePoint(-1) > kEmptyCueFrames)
      source->CuePlay();
    else
      source->SetCue();
  }
  SetDeckActiveCue(value, cue, deck);
  // Runs for the select-only value too, so the hold count starts on that press as well.
  g_cuePointHold[deck][cue] = 0;
}

void OnDeckCuePosRelease(int, int cue, int deck) {
  if (deck < 0 || deck >= kDeckCount || cue < 0 || cue >= kCueCount) return;
  g_cuePointHold[deck][cue] = -1;
}

void OnDeckCuePosRightPress(int value, int cue, int deck) {
  CSoundSource* source = CueDeck(deck);
  // An unknown cue would clear the cue that stays active.
  if (!source || cue < 0 || cue >= kCueCount) return;
  // Selecting comes before clearing, since ClearCue takes no cue number and acts on the active
  // cue.
  SetDeckActiveCue(value, cue, deck);
  source->ClearCue();
}

void OnDeckSetCuePosPress(int, int cue, int deck) {
  CSoundSource* source = CueDeck(deck);
  if (!source || cue < 0 || cue >= kCueCount) return;
  // Stores the current position under the given cue without making it active, so the highlight
  // stays where it was. The cue's light follows when UpdateDeckCueLights next runs.
  source->SetCuePoint(cue, source->GetPosition());
}

void OnDeckCuePosClearPress(int, int, int deck) {
  if (CSoundSource* source = CueDeck(deck)) source->ClearCue();
}
