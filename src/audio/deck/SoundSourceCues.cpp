// The deck's cue points, automatic cue-in and cue-out, and the markers of the
// sound display. Called on the GUI thread, except ComputeAutoCues, which also
// runs at the end of the loader's song open and of the analysis.
#include <wx/string.h>

#include <algorithm>
#include <cmath>

#include "analysis/BeatMark.h"
#include "audio/deck/DeckMarker.h"
#include "effects/LevelHelpers.h"
#include "audio/deck/SoundSource.h"
#include "audio/deck/SoundSourceParts.h"

namespace {
constexpr int kCueInSlot = 10;
constexpr int kCueOutSlot = 11;
// Slots 0 to 9 are the user's and show as "1" to "10" in GetMarkers; 10 and 11 hold the automatic
// cue-in and cue-out in the same array.
constexpr int kUserCueSlots = 10;
// Songs shorter than a minute get no automatic cue points.
constexpr int kAutoCueMinFrames = 2646000;
constexpr float kCueInLevelDb = -10.0f;
// Lower than the cue-in level: a stripe at -11 dB still counts for the cue-out but not for the
// cue-in.
constexpr float kCueOutLevelDb = -12.0f;
// Further than this from the cue, releasing a held cue returns to it.
constexpr double kCueHoldSlack = 3.0;
}  // namespace

void CSoundSource::CuePress() {
  if (!FSongReady.load(std::memory_order_acquire)) return;
  const int cue = FCue.load(std::memory_order_relaxed);
  // The comparison is exact, so a position half a frame off the cue does not count as being on it.
  if (FPosition.load(std::memory_order_relaxed) == static_cast<double>(cue)) {
    if (FPlaying.load(std::memory_order_relaxed)) return;
    PlayPause(-1);
    // CueRelease acts only while this flag is set, so it marks a play that lasts as long as the
    // button is held.
    FCueHoldPlay.store(1, std::memory_order_relaxed);
    return;
  }
  if (!FPlaying.load(std::memory_order_relaxed) && FCueScratched.load(std::memory_order_relaxed)) {
    // Unpinning needs the old cue frame, so it comes before the store that replaces it.
    UnpinBlocksAt(cue);
    const int here = GetPosition();
    FCue.store(here, std::memory_order_relaxed);
    PinBlocksAt(here);
    // Without this the next press would move the cue again instead of returning to it.
    FCueScratched.store(0, std::memory_order_relaxed);
    return;
  }
  FCueScratched.store(0, std::memory_order_relaxed);
  FCueHoldPlay.store(0, std::memory_order_relaxed);
  // The position is not moved here; the flag only requests the return, and CuePlay withdraws it
  // when it jumps by itself.
  FReturnToCue.store(1, std::memory_order_relaxed);
}

// Returns by way of CuePress: this far from the cue its exact test fails, so a playing deck gets
// the return request and loses the hold flag. With the cue at 1000, a release at 1500 returns and
// one at 1002 does nothing.
void CSoundSource::CueRelease() {
  if (FCueHoldPlay.load(std::memory_order_relaxed) &&
      std::fabs(FPosition.load(std::memory_order_relaxed) - FCue.load(std::memory_order_relaxed)) > kCueHoldSlack)
    CuePress();
}

void CSoundSource::CuePlay() {
  if (!FPlaying.load(std::memory_order_relaxed)) PlayPause(1);
  FCueScratched.store(0, std::memory_order_relaxed);
  ExitLoop(1);
  StorePosition(FCue.load(std::memory_order_relaxed));
  // The reader belongs to the loader thread; its seek pass keeps it in step.
  FReturnToCue.store(0, std::memory_order_relaxed);
}

void CSoundSource::SetCue() {
  FCueScratched.store(0, std::memory_order_relaxed);
  const int old = FCue.load(std::memory_order_relaxed);
  if (old > 0) UnpinBlocksAt(old);
  const int here = GetPosition();
  FCue.store(here, std::memory_order_relaxed);
  PinBlocksAt(here);
}

// Frame 0 stands for no cue, and GetMarkers draws none for it. The selected slot's array entry
// keeps its old value until SelectCueSlot saves the 0 over it.
void CSoundSource::ClearCue() {
  const int old = FCue.load(std::memory_order_relaxed);
  if (old > 0) UnpinBlocksAt(old);
  FCue.store(0, std::memory_order_relaxed);
}

// Returns 0 when the point was set and the slot number itself when it is too high. A negative slot
// means the current cue.
int CSoundSource::SetCuePoint(int slot, int frame) {
  if (slot >= kDeckCueSlots) return slot;
  // The selected slot lives in FCue; its entry in FCuePoints is stale until SelectCueSlot writes
  // it back.
  if (slot < 0 || slot == FCueSlot.load(std::memory_order_relaxed)) {
    UnpinBlocksAt(FCue.load(std::memory_order_relaxed));
    FCue.store(frame, std::memory_order_relaxed);
  } else {
    UnpinBlocksAt(FCuePoints[slot].load(std::memory_order_relaxed));
    FCuePoints[slot].store(frame, std::memory_order_relaxed);
  }
  PinBlocksAt(frame);
  return 0;
}

int CSoundSource::GetCuePoint(int slot) {
  if (slot >= kDeckCueSlots) return 0;
  if (slot < 0 || slot == FCueSlot.load(std::memory_order_relaxed)) return FCue.load(std::memory_order_relaxed);
  return FCuePoints[slot].load(std::memory_order_relaxed);
}

void CSoundSource::SelectCueSlot(int slot) {
  if (slot < 0 || slot >= kDeckCueSlots) return;
  // The clamp keeps the array index valid whatever FCueSlot holds; -1 would save into slot 0.
  const int old = std::clamp(FCueSlot.load(std::memory_order_relaxed), 0, kDeckCueSlots - 1);
  // Saved before the new slot is loaded, or edits to the current cue would be lost. Selecting the
  // same slot again therefore changes nothing.
  FCuePoints[old].store(FCue.load(std::memory_order_relaxed), std::memory_order_relaxed);
  FCueSlot.store(slot, std::memory_order_relaxed);
  FCue.store(FCuePoints[slot].load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// A cue-out counts only in the second half of the song. With a length of 10000000, a point at
// 9000000 is the end, while one at 4000000 is ignored and the full length returned.
int CSoundSource::GetEndPosition() {
  const int length = FLength.load(std::memory_order_relaxed);
  const int out = FCuePoints[kCueOutSlot].load(std::memory_order_relaxed);
  if (FAutoCueing.load(std::memory_order_relaxed) && length > 0 && out > length / 2 && out < length) return out;
  return length;
}

int CSoundSource::GetAutoCueIn() {
  if (!FAutoCueing.load(std::memory_order_relaxed)) return 0;
  const int in = FCuePoints[kCueInSlot].load(std::memory_order_relaxed);
  return in < FLength.load(std::memory_order_relaxed) / 2 ? in : 0;
}

// Fills in only the automatic points still at frame 9 or below, so a point placed later in the
// song survives repeated runs.
void CSoundSource::ComputeAutoCues() {
  if (FLength.load(std::memory_order_relaxed) < kAutoCueMinFrames) return;
  if (!FStripesComputed.load(std::memory_order_relaxed) && !FStripesLoaded.load(std::memory_order_relaxed)) return;
  // The loader or the analysis thread, which own the stripes at this moment.
  const float* stripes = FStripes.load(std::memory_order_acquire);
  const int count = FStripeCount.load(std::memory_order_relaxed);
  if (!stripes || count <= 0) return;
  auto level = [&](int k) { return FastLinearToDb(UnmarkBeat(LoadWaveValue(stripes, k))); };
  const int slot = FCueSlot.load(std::memory_order_relaxed);
  if (FCuePoints[kCueInSlot].load(std::memory_order_relaxed) <= 9) {
    int in = 0;
    // Searches the first half for the first loud stripe; if there is none, the point stays 0,
    // which counts as unset and is searched again next time.
    for (int k = 0; k < count / 2; ++k)
      if (level(k) > kCueInLevelDb) {
        in = k * kDeckStripeFrames;
        break;
      }
    FCuePoints[kCueInSlot].store(in, std::memory_order_relaxed);
    // With this slot selected FCue is the live value, and SelectCueSlot would otherwise write the
    // old cue back over the result.
    if (slot == kCueInSlot) FCue.store(in, std::memory_order_relaxed);
  }
  if (FCuePoints[kCueOutSlot].load(std::memory_order_relaxed) <= 9) {
    int out = (count - 1) * kDeckStripeFrames;
    // Runs backwards and stays in the second half: 1000 stripes are tried from 999 down to 501.
    // Without a loud one the start of the last stripe remains.
    for (int k = count - 1; k > count / 2; --k)
      if (level(k) > kCueOutLevelDb) {
        out = k * kDeckStripeFrames;
        break;
      }
    FCuePoints[kCueOutSlot].store(out, std::memory_order_relaxed);
    if (slot == kCueOutSlot) FCue.store(out, std::memory_order_relaxed);
  }
}

// The array is allocated once and refilled on each call, so the caller's pointer shows the new
// markers after the next call.
void CSoundSource::GetMarkers(TDeckMarker** markers, int* count) {
  if (!FMarkers) FMarkers.reset(new TDeckMarker[kDeckMaxMarkers]);
  FMarkerCount = 0;
  const int length = FLength.load(std::memory_order_relaxed);
  auto add = [&](int frame, int kind, const wxString& text) {
    // Markers beyond the capacity are dropped silently, so the building order decides which
    // survive; saved loops come last.
    if (FMarkerCount >= kDeckMaxMarkers) return;
    TDeckMarker& m = FMarkers[FMarkerCount++];
    m.FText = text;
    // A fraction of the song: frame 2500000 of 10000000 gives 0.25. Without a length it is 0,
    // which avoids the division.
    m.FPosition = length > 0 ? static_cast<float>(frame) / static_cast<float>(length) : 0.0f;
    m.FReserved = 0;
    m.FKind = kind;
  };
  const int slot = FCueSlot.load(std::memory_order_relaxed);
  const int cue = FCue.load(std::memory_order_relaxed);

  const int in = slot == kCueInSlot ? cue : GetAutoCueIn();
  if (in >= 1) add(in, kMarkerAutoIn, "In");
  // Without a usable cue-out this is the song length, so the marker sits at 1.0.
  const int out = slot == kCueOutSlot ? cue : GetEndPosition();
  if (out >= 1) add(out, kMarkerAutoOut, "Out");
  for (int k = 0; k < kUserCueSlots; ++k) {
    const int point = FCuePoints[k].load(std::memory_order_relaxed);
    if (point > 0 && k != slot) add(point, kMarkerCuePoint, wxString::Format("%d", k + 1));
  }
  // The selected slot was skipped above because its live value is in FCue. Slots 10 and 11 are
  // left out, having been drawn as "In" and "Out".
  if (cue > 0 && slot >= 0 && slot < kUserCueSlots) add(cue, kMarkerMainCue, wxString::Format("%d", slot + 1));

  const int active = FLoopActive.load(std::memory_order_relaxed);
  const int loopStart = FLoopStart.load(std::memory_order_relaxed);
  const int loopEnd = FLoopEnd.load(std::memory_order_relaxed);
  const int showActive = active && loopStart >= 0 && loopEnd >= 0;
  if (showActive) {
    add(loopStart, kMarkerLoopStart, ">");
    add(loopEnd, kMarkerLoopEnd, wxString());
  }
  for (int k = 0; k < kDeckSavedLoops; ++k) {
    const int a = FSavedLoops[k][0].load(std::memory_order_relaxed);
    const int b = FSavedLoops[k][1].load(std::memory_order_relaxed);
    // A negative end means the loop is not set; a saved loop equal to the active one is skipped so
    // its markers do not appear twice.
    if (a < 0 || b < 0 || (showActive && a == loopStart && b == loopEnd)) continue;
    add(a, kMarkerSavedLoopStart, wxString::Format("%d", k + 1));
    add(b, kMarkerSavedLoopEnd, wxString());
  }
  // Stable: equal positions keep their building order.
  std::stable_sort(FMarkers.get(), FMarkers.get() + FMarkerCount,
                   [](const TDeckMarker& a, const TDeckMarker& b) { return a.FPosition < b.FPosition; });
  *markers = FMarkers.get();
  *count = FMarkerCount;
}
