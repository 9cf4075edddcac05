/*
 * Runs interleaved stereo through a reverb object that works on separate channels. SetParameter
 * leaves a checked preset number and posts a request; ApplyRequests hands that preset's values to
 * the reverb, which ProcessAudio then runs on two scratch buffers. The constructor applies preset
 * 0 directly, matching the initial FPreset.
 */
#include "effects/EffectPlateReverb.h"

#include "effects/NRevReverb.h"

const CEffectPlateReverb::TPreset CEffectPlateReverb::kPresets[kPresetCount] = {
    {2.05, -10, -2, 0.65, 0.3, 0.7, 0.43, 0.9, 10},  //
    {3.05, -15, -2, 0.6, 0.85, 0.85, 0.1, 1, 15},    //
    {1, -10, -2, 0.7, 0.4, 0.2, 0.25, 0.9, 1},       //
    {1, -10, -2, 0.6, 0.9, 0.9, 0.1, 1, 0},          //
    {2.98, -15, -2, 0.6, 0.21, 0.6, 0.05, 1, 20},    //
    {1.07, -10, -2, 0.56, 0.9, 0.9, 0.2, 1, 5},
};

namespace {
constexpr int kOversamplingFactor = 1;
constexpr int kConverterType = 101;
constexpr int kSampleRate = 44100;
}  // namespace

CEffectPlateReverb::CEffectPlateReverb(wxWindow* parentWindow, CEffectTempoSource* source)
    : CEffect(parentWindow, source),
      FReverb(std::make_unique<NRevReverb>()),
      FLeft(std::make_unique<float[]>(kEffectMaxFrames)),
      FRight(std::make_unique<float[]>(kEffectMaxFrames)) {
  FReverb->SetOversampling(kOversamplingFactor, kConverterType);
  FReverb->SetSampleRate(kSampleRate);
  ApplyPreset(*FReverb, 0);
}

// Defined here, where NRevReverb is a complete type: the unique_ptr cannot delete it from the
// header's forward declaration.
CEffectPlateReverb::~CEffectPlateReverb() = default;

void CEffectPlateReverb::Activate() {
  Reset();
  CEffect::Activate();
}

int CEffectPlateReverb::GetParameter(int index) { return index == 0 ? FPreset.load() : 0; }

void CEffectPlateReverb::SetParameter(int index, int value) {
  if (index != 0) return;
  FPreset.store(value);
  // The raw value is kept for GetParameter, but only one in range is requested, because
  // ApplyPreset indexes kPresets without a check: 9 reads back as 9 and leaves the reverb as it
  // was.
  if (value < 0 || value >= kPresetCount) return;
  FRequestedPreset.store(value);
  PostRequest(kRequestPreset);
}

void CEffectPlateReverb::ClearState() { FReverb->Mute(); }

void CEffectPlateReverb::ApplyRequests(unsigned bits) {
  if (bits & kRequestPreset) ApplyPreset(*FReverb, FRequestedPreset.load());
}

void CEffectPlateReverb::ApplyPreset(NRevReverb& reverb, int preset) {
  const TPreset& p = kPresets[preset];
  reverb.SetRoomSize(p.roomSize);
  reverb.SetWet(p.wetDb);
  reverb.SetDry(p.dryDb);
  reverb.SetFeedback(p.feedback);
  reverb.SetDamp(p.damp);
  reverb.SetDamp2(p.damp2);
  reverb.SetDamp3(p.damp3);
  reverb.SetWidth(p.width);
  reverb.SetPreDelay(p.preDelayMs);
}

void CEffectPlateReverb::ProcessAudio(float* frames, int count, float /*tempo*/) {
  float* left = FLeft.get();
  float* right = FRight.get();
  // count must not exceed kEffectMaxFrames, the size of each scratch buffer.
  for (int i = 0; i < count; ++i) {
    left[i] = frames[2 * i];
    right[i] = frames[2 * i + 1];
  }
  // The same buffers serve as input and output, so the result replaces the input.
  FReverb->Process(left, right, left, right, count);
  for (int i = 0; i < count; ++i) {
    frames[2 * i] = left[i];
    frames[2 * i + 1] = right[i];
  }
}
