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
  if (!(mix > kEffectMixBypass)) {
    if (FActive.load()) {
      Deactivate();
      Reset();
      ApplyPendingRequests();  // stopped from a clean state, not at the next start
    }
    return;
  }
  if (!FActive.load()) Activate();
  // An effect that refuses long calls leaves them dry whatever the mix.
  if (mix > kEffectMixFullyWet || (count > kEffectMaxFrames && !SplitsLongCalls())) {
    Process(frames, count, tempo);
    return;
  }
  const float dryLevel = 1.0f - mix;
  float* wet = FWorkBuffer.get();
  for (int done = 0; done < count;) {
    const int n = std::min(count - done, kEffectMaxFrames);
    float* dry = frames + 2 * static_cast<size_t>(done);
    std::memcpy(wet, dry, sizeof(float) * 2 * static_cast<size_t>(n));
    Process(wet, n, tempo);
    for (int i = 0; i < 2 * n; ++i) dry[i] = wet[i] * mix + dry[i] * dryLevel;
    done += n;
  }
}

void CEffect::Process(float* frames, int count, float tempo) {
  // The active flag is read before the requests are taken: Activate posts
  // its reset before it raises the flag, so an effect seen active here
  // always finds that reset.
  const int active = FActive.load();
  ApplyPendingRequests();
  if (!active || !frames || count <= 0) return;
  if (count > kEffectMaxFrames && !SplitsLongCalls()) return;
  for (int done = 0; done < count;) {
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

void CEffect::PostRequest(unsigned bits) { FPendingRequests.fetch_or(bits); }

void CEffect::ApplyRequests(unsigned /*bits*/) {}

void CEffect::ApplyPendingRequests() {
  const unsigned bits = FPendingRequests.exchange(0);
  if (bits & kRequestReset) ClearState();
  if (bits & ~kRequestReset) ApplyRequests(bits & ~kRequestReset);
}

