/*
 * Turns decoded audio blocks into a mono signal and drives the loudness, key and tempo analyses
 * from it. A feed call mixes the block down, updates the peak, lets the subclass write waveform
 * values, then passes the mono samples to the loudness and key analysers. Start must come before
 * the first block, since it clears the results and done flags; detectAudioFeatures then collects
 * the gain and key and hands over to the subclass for the tempo.
 */
#include "analysis/QVAudioDetection.h"

#include <cmath>
#include <cstring>
#include <new>

#include "analysis/KeyDetector.h"
#include "analysis/KeyIndex.h"
#include "effects/VectorKernels.h"

namespace {

constexpr std::align_val_t kBufferAlignment{128};

// Downmix factors per channel count 1..8: the sum of the channels times the
// factor. The 16-bit ones also bring the samples to -1..1.
constexpr float kInt16Downmix[8] = {3.052e-5f, 1.526e-5f, 1.018e-5f, 7.63e-6f,
                                    6.11e-6f,  5.09e-6f,  4.36e-6f,  3.82e-6f};
constexpr float kFloatDownmix[8] = {1.0f, 0.5f, 0.33334f, 0.25f, 0.2f, 0.16667f, 0.14286f, 0.125f};

template <typename Sample>
void Downmix(const Sample* in, int frames, int channels, const float (&factors)[8], float* mono) {
  // Null input or an unsupported channel count still fills the mono buffer, so the previous
  // block's samples are not analysed again. The check also keeps the factor index inside the
  // table.
  if (!in || channels < 1 || channels > 8) {
    std::memset(mono, 0, sizeof(float) * frames);
    return;
  }
  const float k = factors[channels - 1];
  for (int i = 0; i < frames; ++i) {
    const Sample* frame = in + static_cast<std::size_t>(i) * channels;
    float sum = static_cast<float>(frame[0]);
    for (int c = 1; c < channels; ++c) sum += static_cast<float>(frame[c]);
    mono[i] = sum * k;
  }
}

// The largest magnitude of any sample, scaled to full scale 1.0.
template <typename Sample>
float PeakOf(const Sample* in, int frames, int channels, float scale) {
  if (!in || channels < 1 || channels > 8) return 0.0f;
  float peak = 0.0f;
  const std::size_t count = static_cast<std::size_t>(frames) * channels;
  // Taken per channel, before mixing: opposite channels that cancel in mono still count. fmax
  // drops a NaN sample instead of keeping it as the peak.
  for (std::size_t i = 0; i < count; ++i) peak = std::fmax(peak, std::fabs(static_cast<float>(in[i])));
  return peak * scale;
}

}  // namespace

int RoundToInt(double x) { return static_cast<int>(std::nearbyint(x)); }

// Memory from the aligned new must be released with the same alignment, which a default deleter
// would not pass.
void QVAudioDetection::AlignedFree::operator()(float* p) const {
  ::operator delete[](p, kBufferAlignment);
}

QVAudioDetection::AlignedBuffer QVAudioDetection::MakeBuffer() {
  return AlignedBuffer(new (kBufferAlignment) float[kDetectionMaxBlock]());
}

QVAudioDetection::QVAudioDetection()
    : FMono(MakeBuffer()), FWork(MakeBuffer()), FKeyDetector(std::make_unique<KeyDetector>()) {}

// Defined here because destroying the unique_ptr needs the complete KeyDetector type, which the
// header only declares.
QVAudioDetection::~QVAudioDetection() = default;

void QVAudioDetection::TempoChanged() {}

void QVAudioDetection::Start(int totalFrames, int keyFrames) {
  if (keyFrames < 0) keyFrames = totalFrames;
  FKeyAnalysisOn = keyFrames > 0;
  FTotalFrames = totalFrames;
  FKeyFrames = keyFrames;
  FFed = 0;
  FGain = 0.0f;
  FPeak = 0.0f;
  FLoudness.Init(kDetectionRate);
  FGainDone = 0;
  FKeyDone = 0;
  FKeyText[0] = '\0';
  if (FKeyAnalysisOn) FKeyDetector->Start(keyFrames, kDetectionRate);
  // Comes last so that the subclass can already read the new TotalFrames, for example to reserve
  // room.
  OnStart();
}

void QVAudioDetection::FeedInt16(const short* interleaved, int frames, int channels,
                                 float* waveform, int keyFlag) {
  // Checked before anything is written, as the mono buffer holds just kDetectionMaxBlock floats.
  if (frames < 0 || frames > kDetectionMaxBlock) return;
  Downmix(interleaved, frames, channels, kInt16Downmix, FMono.get());
  FPeak = std::fmax(FPeak, PeakOf(interleaved, frames, channels, 1.0f / 32768.0f));
  FinishBlock(frames, waveform, keyFlag);
}

void QVAudioDetection::FeedFloat(const float* interleaved, int frames, int channels,
                                 float* waveform, int keyFlag) {
  if (frames < 0 || frames > kDetectionMaxBlock) return;
  Downmix(interleaved, frames, channels, kFloatDownmix, FMono.get());
  FPeak = std::fmax(FPeak, PeakOf(interleaved, frames, channels, 1.0f));
  FinishBlock(frames, waveform, keyFlag);
}

void QVAudioDetection::FinishBlock(int frames, float* waveform, int keyFlag) {
  // Must run before AnalyzeMono, which multiplies the same buffer by 32768 in place.
  ProcessEnvelope(FMono.get(), frames, waveform);
  AnalyzeMono(FMono.get(), frames, keyFlag);
}

void QVAudioDetection::AnalyzeMono(float* mono, int frames, int keyFlag) {
  FFed = 1;
  if (!FGainAnalysisOn && !FKeyAnalysisOn) return;
  // Both analyses expect the 16-bit scale.
  ScaleSamples(mono, 32768.0f, frames);
  if (FGainAnalysisOn) FLoudness.AnalyzeSamples(mono, nullptr, frames, 1);
  if (FKeyAnalysisOn && keyFlag) FKeyDetector->Feed(mono, frames, 1);
}

void QVAudioDetection::WaveformMoved(const float*, const float*) {}

void QVAudioDetection::SetBeatOffsets(float a, float b) {
  FBeatOffsets[0] = a;
  FBeatOffsets[1] = b;
}

void QVAudioDetection::RemoveBeatOffsets(float* values, int n) {
  if (!values) return;
  const float larger = std::fmax(FBeatOffsets[0], FBeatOffsets[1]);
  const float smaller = std::fmin(FBeatOffsets[0], FBeatOffsets[1]);
  for (int i = 0; i < n; ++i) {
    float v = values[i];
    // The larger offset has to go first. With offsets 4 and 2, 6.3 becomes 2.3 and then 0.3; the
    // other way round it would stop at 2.3.
    if (v >= larger) v -= larger;
    if (v >= smaller) v -= smaller;
    values[i] = v;
  }
}

int QVAudioDetection::detectAudioFeatures(float* waveform, int count, int bpmHint) {
  // The gain is taken once per Start: a second call (a re-analysis with a
  // forced tempo) keeps it rather than overwriting it.
  if (FGainAnalysisOn && FFed && !FGainDone) FGain = FLoudness.GetTitleGain();
  if (FKeyAnalysisOn && FFed && !FKeyDone) {
    char found[kKeyResultTextSize];
    if (FKeyDetector->Finish(found, false) == 1) {
      char display[8];
      // Going through the key index gives the detector's text one uniform display spelling.
      KeyIndexToName(KeyIndexFromName(found), display);
      std::strncpy(FKeyText, display, sizeof FKeyText - 1);
      FKeyText[sizeof FKeyText - 1] = '\0';
    } else {
      FKeyText[0] = '\0';
    }
  }
  // Set even when nothing was fed or an analysis is off, so later calls leave both results alone
  // until Start; the tempo is estimated on every call.
  FGainDone = 1;
  FKeyDone = 1;
  return EstimateTempo(waveform, count, bpmHint);
}

float QVAudioDetection::GetGain() { return FGain; }

void QVAudioDetection::GetKey(char* out) {
  if (out) std::strcpy(out, FKeyText);
}
