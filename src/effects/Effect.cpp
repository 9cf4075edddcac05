/*
 * Provides the audio path that effects share. ProcessMix starts and stops the effect according to
 * the mix and blends its output with the dry signal; it calls Process, which takes the posted
 * requests and passes the audio in bounded pieces to the derived class's ProcessAudio. Requests
 * from other threads travel as bits in one atomic word. The remaining virtual methods are neutral
 * defaults for effects without an editor or parameters.
 */
#include "effects/Effect.h"

#include <algorithm>
#include <cstring>

CEffect::CEffect(wxWindow* parentWindow, CEffectTempoSource* source)
    : FParentWindow(parentWindow),
      FWorkBuffer(std::make_unique<float[]>(2 * kEffectMaxFrames)),
      FSource(source) {}

CEffect::~CEffect() = default;

void CEffect::GetName(char* /*buffer*/, int /*size*/) {}
int CEffect::HasEditor() { return 0; }
int CEffect::IsEditorVisible() { return 0; }

void CEffect::GetEditorPosition(int* x, int* y) {
  if (x) *x = 0;
  if (y) *y = 0;
}

void CEffect::SetEditorPosition(int /*x*/, int /*y*/) {}
void CEffect::ToggleEditor() {}

void CEffect::Activate() { FActive.store(1); }
void CEffect::Deactivate() { FActive.store(0); }
void CEffect::Reset() { PostRequest(kRequestReset); }

void CEffect::SetDryWet(float mix) { FMixLevel.store(mix, std::memory_order_relaxed); }
float CEffect::GetDryWet() const { return FMixLevel.load(std::memory_order_relaxed); }
int CEffect::UsesDryWet() { return 1; }
int CEffect::IsActive() const { return FActive.load(); }

void CEffect::ProcessMix(float* frames, int count, float tempo) {
  if (!frames || count <= 0) return;
  const float mix = GetDryWet();
  const bool on = mix > kEffectMixBypass;
  if (!FActive.load()) {
    // Deactivate may have been called in mid-mix, leaving an old level here; clearing it makes the
    // next start fade in from dry.
    FMixApplied = 0.0f;
    if (!on) return;
    Activate();  // from a clean state, faded in from dry
    FInputFade = 0.0f;
  }
  // An effect that refuses long calls leaves them dry whatever the mix.
  if (count > kEffectMaxFrames && !SplitsLongCalls()) {
    Process(frames, count, tempo);
    return;
  }
  const float target = on ? mix : 0.0f;
  // In place only once both glides have ended. A mix of 0.98 is first blended up to 0.98, then
  // runs without the dry part.
  if (FMixApplied == target && FInputFade == 1.0f && mix > kEffectMixFullyWet) {
    Process(frames, count, tempo);
  } else if (FMixApplied != 0.0f || target != 0.0f) {
    float* wet = FWorkBuffer.get();
    for (int done = 0; done < count;) {
      const int n = std::min(count - done, kEffectMaxFrames);
      float* dry = frames + 2 * static_cast<size_t>(done);
      // Process overwrites its buffer, so it gets a copy and the dry frames stay available for
      // Blend.
      std::memcpy(wet, dry, sizeof(float) * 2 * static_cast<size_t>(n));
      FadeInInput(wet, n);
      Process(wet, n, tempo);
      Blend(dry, wet, n, target);
      done += n;
    }
  }
  // Also reached at once when an effect was activated elsewhere while its mix is at or below the
  // bypass level.
  if (!on && FMixApplied == 0.0f) {
    // Faded out: stopped and cleared now, not at the next start.
    Deactivate();
    // Reset only posts its bit; the next call takes it at once, which is allowed because this is
    // the audio thread.
    Reset();
    ApplyPendingRequests();
  }
}

void CEffect::FadeInInput(float* wet, int n) {
  constexpr float kStep = 1.0f / kEffectMixRampFrames;
  for (int f = 0; f < n && FInputFade < 1.0f; ++f) {
    FInputFade = std::min(FInputFade + kStep, 1.0f);
    wet[2 * f] *= FInputFade;
    wet[2 * f + 1] *= FInputFade;
  }
}

void CEffect::Blend(float* dry, const float* wet, int n, float target) {
  constexpr float kStep = 1.0f / kEffectMixRampFrames;
  float m = FMixApplied;
  for (int f = 0; f < n; ++f) {
    // The clamp makes m land exactly on target, which the equality test in ProcessMix relies on.
    // From 0 to 0.5 takes 111 frames, half of 221 rounded up.
    if (m != target) m = m < target ? std::min(m + kStep, target) : std::max(m - kStep, target);
    const float dryLevel = 1.0f - m;
    dry[2 * f] = wet[2 * f] * m + dry[2 * f] * dryLevel;
    dry[2 * f + 1] = wet[2 * f + 1] * m + dry[2 * f + 1] * dryLevel;
  }
  FMixApplied = m;
}

void CEffect::Process(float* frames, int count, float tempo) {
  // The active flag is read before the requests are taken: Activate posts
  // its reset before it raises the flag, so an effect seen active here
  // always finds that reset.
  const int active = FActive.load();
  // Done before the early returns, so a stopped effect or an empty call still gets its pending
  // reset.
  ApplyPendingRequests();
  if (!active || !frames || count <= 0) return;
  if (count > kEffectMaxFrames && !SplitsLongCalls()) return;
  for (int done = 0; done < count;) {
    // A call of 10,000 frames runs as 4410, 4410 and 1180.
    const int n = std::min(count - done, kEffectMaxFrames);
    ProcessAudio(frames + 2 * static_cast<size_t>(done), n, tempo);
    done += n;
  }
}

int CEffect::GetParameterCount() { return 0; }

int CEffect::DescribeParameter(int /*index*/, char* /*name*/, char* /*valueText*/, char* /*unit*/, int /*size*/) {
  return 0;
}

int CEffect::GetParameter(int /*index*/) { return 0; }
void CEffect::SetParameter(int /*index*/, int /*value*/) {}
void CEffect::Idle() {}

float CEffect::GetSourceTempo() const { return FSource ? FSource->GetBPM() : kEffectDefaultTempo; }

// Bits merge: two resets posted before the same block clear the state once.
void CEffect::PostRequest(unsigned bits) { FPendingRequests.fetch_or(bits); }

void CEffect::ApplyRequests(unsigned /*bits*/) {}

void CEffect::ApplyPendingRequests() {
  // Reads and empties the word in one step, so a bit posted meanwhile is either taken now or kept
  // for the next call.
  const unsigned bits = FPendingRequests.exchange(0);
  if (bits & kRequestReset) ClearState();
  if (bits & ~kRequestReset) ApplyRequests(bits & ~kRequestReset);
}

