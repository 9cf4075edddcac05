#include "effects/EffectEqualizerFFT.h"

#include <algorithm>
#include <cstring>

#include "effects/LevelHelpers.h"
#include "effects/WindowFunction.h"
#include "effects/FFT.h"
#include "effects/VectorKernels.h"

namespace {

std::atomic<int> s_liveCount{0};

// Ring room for a whole call on top of what may wait from the last one:
// at most a block's worth of frames in the input ring, at most the silence
// in the output ring.
constexpr int kRingFrames = 2 * (kEffectMaxFrames + CEffectEqualizerFFT::kBlockFrames);
constexpr int kEqRingBytes = kRingFrames * 2 * static_cast<int>(sizeof(float));

// First bins of the mid band (340 Hz) and of the high band (6,995 Hz) at
// 86.1328125 Hz per bin, rounded to the nearest bin.
constexpr int kFirstMidBin = 4;
constexpr int kFirstHighBin = 81;

}  // namespace

CEffectEqualizerFFT::CEffectEqualizerFFT(wxWindow* parentWindow, CEffectTempoSource* source)
    : CEffect(parentWindow, source) {
  s_liveCount.fetch_add(1);
  InitFFTTables();  // not on the audio thread
  std::fill(std::begin(FWindow), std::end(FWindow), 1.0f);
  ApplyWindowFunction(kWindowHann, kBlockFrames, FWindow);
  std::fill(std::begin(FZeros), std::end(FZeros), 0.0f);
  FInput.Create(kEqRingBytes, 0);
  FOutput.Create(kEqRingBytes, 0);
  ClearState();
  UpdateGains();
}

CEffectEqualizerFFT::~CEffectEqualizerFFT() { s_liveCount.fetch_sub(1); }

int CEffectEqualizerFFT::GetLiveCount() { return s_liveCount.load(); }

void CEffectEqualizerFFT::Activate() {
  Reset();
  CEffect::Activate();
}

int CEffectEqualizerFFT::UsesDryWet() { return 0; }

void CEffectEqualizerFFT::SetParameter(int index, int value) {
  if (index < 1 || index > 3) return;
  FBandDb[index - 1].store(static_cast<float>(value));
  PostRequest(kRequestGains);
}

void CEffectEqualizerFFT::ApplyRequests(unsigned bits) {
  if (bits & kRequestGains) UpdateGains();
}

void CEffectEqualizerFFT::UpdateGains() {
  const float low = DbToLinear(FBandDb[0].load());
  const float mid = DbToLinear(FBandDb[1].load());
  const float high = DbToLinear(FBandDb[2].load());
  for (int k = 0; k <= kBlockFrames / 2; ++k) FGains[k] = k < kFirstMidBin ? low : k < kFirstHighBin ? mid : high;
  for (int k = kBlockFrames / 2 + 1; k < kBlockFrames; ++k) FGains[k] = FGains[kBlockFrames - k];
}

void CEffectEqualizerFFT::ClearState() {
  FInput.Reset();
  FOutput.Reset();
  std::memset(FBlock, 0, sizeof(FBlock));
  std::memset(FChannels, 0, sizeof(FChannels));
  FOutput.Write(FBlock, kBlockBytes);  // the fixed latency: no read ever finds the ring short
}

void CEffectEqualizerFFT::ProcessAudio(float* frames, int count, float /*tempo*/) {
  const int bytes = count * 2 * static_cast<int>(sizeof(float));
  FInput.Write(frames, bytes);
  std::memset(frames, 0, static_cast<size_t>(bytes));
  while (FInput.GetUsed() >= kBlockBytes) {
    FInput.Read(FBlock, kBlockBytes);
    ProcessBlock();
    FOutput.Write(FBlock, kBlockBytes);
  }
  FOutput.Read(frames, bytes);  // refused when short: the frames stay silent
}

void CEffectEqualizerFFT::Filter(const float* in, float* out) {
  ComplexFFT(kBlockFrames, 0, in, FZeros, FRe, FIm);
  MultiplySamples(FRe, FGains, kBlockFrames);
  MultiplySamples(FIm, FGains, kBlockFrames);
  ComplexFFT(kBlockFrames, 1, FRe, FIm, FOutRe, FOutIm);
  MultiplySamples(FOutRe, FWindow, kBlockFrames);
  std::memcpy(out, FOutRe, sizeof(FOutRe));
}

// Two half-overlapping windowed blocks per call: A straddles the previous
// and the new block, B is the new block. Each output half adds the two
// windowed blocks that cover it, which delays the input by one block.
void CEffectEqualizerFFT::ProcessBlock() {
  for (int c = 0; c < 2; ++c) {
    Channel& ch = FChannels[c];
    for (int i = 0; i < kBlockFrames; ++i) FNew[i] = FBlock[2 * i + c];

    std::memcpy(FA, ch.previousInput + kHop, sizeof(float) * kHop);
    std::memcpy(FA + kHop, FNew, sizeof(float) * kHop);
    Filter(FA, FWindowedA);
    SumSamples(ch.previousA + kHop, ch.previousB, FOut, kHop);
    SumSamples(FWindowedA, ch.previousB + kHop, FOut + kHop, kHop);
    std::memcpy(ch.previousA, FWindowedA, sizeof(FWindowedA));

    std::memcpy(ch.previousInput, FNew, sizeof(FNew));
    Filter(FNew, ch.previousB);

    for (int i = 0; i < kBlockFrames; ++i) FBlock[2 * i + c] = FOut[i];
  }
}
