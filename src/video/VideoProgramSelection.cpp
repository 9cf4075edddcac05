/*
 * Passes program choices from the GUI thread to the render thread's textures. The setters store an
 * index or amount in atomics and then raise g_programsChanged; ApplyVideoProgramChanges takes that
 * flag and has ApplyDeckVideoPrograms read the latest values for both decks. The mix and the clock
 * bypass the flag, as the render thread owns them.
 */
#include "video/VideoProgramSelection.h"

#include <atomic>
#include <cmath>

#include "video/QVTexture.h"
#include "video/QVTextureDirect3D.h"
#include "video/QVVideoDeckSource.h"
#include "video/VideoPrograms.h"
#include "video/VideoProgramsDirect3D.h"

namespace {

// Written by the GUI thread, read by the render thread.
std::atomic<int> g_effect[2] = {0, 0};
std::atomic<float> g_amount[2] = {1.0f, 1.0f};
std::atomic<int> g_transition[2] = {0, 0};
std::atomic<int> g_selectedTransition{0};
std::atomic<int> g_programsChanged{0};
// The render thread's own.
double g_transitionMix = 0.5;
double g_effectClock = 0.0;

// This is 50 full turns of 2 pi, so a sine of the clock does not jump at the wrap; Water's 8.0 *
// totalTime moves by 400 whole turns.
constexpr double kEffectClockWrap = 100.0 * 3.14159265358979323846;

bool ValidDeck(int deck) { return deck == 0 || deck == 1; }

QVVideoDeckSource* Deck(int deck) { return GetVideoDeckSources()->GetDeck(deck); }

}  // namespace

void SetDeckVideoEffect(int deck, int index, int force) {
  if (!ValidDeck(deck) || !GetVideoEffectSource(index)) return;
  if (!force && g_effect[deck].load() == index) return;
  g_effect[deck].store(index);
  // Raised after the value is stored, so a pass that takes the flag reads the new index.
  g_programsChanged.store(1);
}

void SelectDeckVideoEffect(int deck, int index) { SetDeckVideoEffect(deck, index, 0); }

void SetDeckVideoEffectAmount(int deck, float amount) {
  if (!ValidDeck(deck)) return;
  g_amount[deck].store(amount);
  g_programsChanged.store(1);
}

void SetVideoTransition(int index) {
  // Compares with the last choice made here, not with the decks' own: after
  // SetDeckVideoTransition(1, 3), choosing the already selected index again leaves deck 1 on 3.
  if (!GetVideoTransitionSource(index, 0) || g_selectedTransition.load() == index) return;
  g_selectedTransition.store(index);
  g_transition[0].store(index);
  g_transition[1].store(index);
  g_programsChanged.store(1);
}

void SetDeckVideoTransition(int deck, int index) {
  if (!ValidDeck(deck) || !GetVideoTransitionSource(index, deck)) return;
  g_transition[deck].store(index);
  g_programsChanged.store(1);
}

int GetDeckVideoEffect(int deck) { return ValidDeck(deck) ? g_effect[deck].load() : -1; }
int GetDeckVideoTransition(int deck) { return ValidDeck(deck) ? g_transition[deck].load() : -1; }

void ApplyDeckVideoPrograms(int deck) {
  QVVideoDeckSource* source = ValidDeck(deck) ? Deck(deck) : nullptr;
  if (!source) return;
  // The frame texture and the render target are tested separately: a missing one is skipped, and
  // each gets the Direct3D or the GLSL text according to its own type.
  if (QVTexture* frame = source->GetFrameTexture()) {
    const int effect = g_effect[deck].load();
    frame->SetProgramSource(IsDirect3DTexture(frame) ? GetVideoEffectSourceDirect3D(effect) : GetVideoEffectSource(effect),
                            kVideoEffectEntry);
    frame->SetMix(g_amount[deck].load());
  }
  if (QVTexture* target = source->GetRenderTarget()) {
    const int transition = g_transition[deck].load();
    target->SetProgramSource(IsDirect3DTexture(target) ? GetVideoTransitionSourceDirect3D(transition)
                                                       : GetVideoTransitionSource(transition, deck),
                             VideoTransitionEntry(deck));
    target->SetMix(static_cast<float>(g_transitionMix));
  }
}

int ApplyVideoProgramChanges() {
  // Taken in one step: a request raised while the textures are given their
  // programs raises the flag again for the next pass.
  if (!g_programsChanged.exchange(0)) return 0;
  ApplyDeckVideoPrograms(0);
  ApplyDeckVideoPrograms(1);
  return 1;
}

void SetVideoMix(double value) {
  // Compares with the last value applied, so small steps add up: from 0.5, 0.5004 and 0.5008 are
  // ignored and 0.5012 is applied.
  if (std::fabs(g_transitionMix - value) < 0.001) return;
  g_transitionMix = value;
  for (int deck = 0; deck < 2; ++deck)
    if (QVVideoDeckSource* source = Deck(deck))
      if (QVTexture* target = source->GetRenderTarget()) target->SetMix(static_cast<float>(value));
}

double GetVideoMix() { return g_transitionMix; }

double AdvanceVideoEffectClock(double frameTime) {
  g_effectClock += frameTime;
  // Subtracting keeps the remainder: 314.15 + 0.02 becomes about 0.011. One subtraction is enough
  // for a frameTime below 100 pi.
  if (g_effectClock > kEffectClockWrap) g_effectClock -= kEffectClockWrap;
  return g_effectClock;
}

void ResetVideoProgramSelection() {
  for (int deck = 0; deck < 2; ++deck) {
    g_effect[deck].store(0);
    g_amount[deck].store(1.0f);
    g_transition[deck].store(0);
  }
  g_selectedTransition.store(0);
  g_programsChanged.store(0);
  g_transitionMix = 0.5;
  g_effectClock = 0.0;
}
