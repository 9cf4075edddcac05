#pragma once
// The analysis engine a deck or the file analyser drives while a track is
// decoded: blocks of at most one second are mixed down to mono, turned into
// waveform values (one per 100 frames), measured for loudness and, inside the
// key window, handed to the key detector; detectAudioFeatures then takes the
// gain and key and estimates tempo and beats from the waveform values.
//
// Per track: Start, one FeedInt16 per block in track order (the waveform
// pointer at 441 x block index), detectAudioFeatures once, then GetBPM,
// GetKey, GetGain, GetPeak. One thread at a time drives an engine; it has no lock and
// allocates nothing per block.
#include <memory>

#include "effects/ReplayGainAnalyzer.h"

class KeyDetector;

constexpr int kDetectionRate = 44100;
constexpr int kDetectionMaxBlock = 44100;  // frames per block at most
constexpr int kDetectionFramesPerValue = 100;
constexpr int kDetectionKeyTextSize = 64;

// The nearest int in the current rounding mode (halves to even by default).
int RoundToInt(double x);

class QVAudioDetection {
 public:
  QVAudioDetection();
  virtual ~QVAudioDetection();
  QVAudioDetection(const QVAudioDetection&) = delete;
  QVAudioDetection& operator=(const QVAudioDetection&) = delete;

  // Called when the user forces a tempo; nothing depends on it.
  virtual void TempoChanged();
  // Resets gain, key and the loudness analysis for a new track. keyFrames
  // below 0 means the whole track, 0 no key analysis.
  virtual void Start(int totalFrames, int keyFrames);
  // One block of interleaved 16-bit samples (1 to 8 channels; any other count
  // feeds silence). Writes one waveform value per 100 frames when waveform is
  // not null; blocks of more than 44,100 frames are ignored. keyFlag: the
  // block lies inside the key window.
  virtual void FeedInt16(const short* interleaved, int frames, int channels, float* waveform,
                         int keyFlag);
  // The same for float samples in -1..1.
  virtual void FeedFloat(const float* interleaved, int frames, int channels, float* waveform,
                         int keyFlag);
  // The values the last feed wrote at from were copied to to (a deck feeds
  // a copy of its block's values, then publishes them): what the engine keeps
  // per value follows them. Nothing for an engine that keeps nothing.
  virtual void WaveformMoved(const float* from, const float* to);
  virtual void SetBeatOffsets(float a, float b);
  // Takes the larger offset, then the smaller one, off every value at or
  // above it.
  virtual void RemoveBeatOffsets(float* values, int n);
  // Ends the track: takes the gain and the key (once per Start), then
  // estimates tempo and beats, marking the beats in waveform[0..count) with
  // atomic stores (a deck reads the values meanwhile).
  virtual int detectAudioFeatures(float* waveform, int count, int bpmHint);
  virtual float GetGain();
  // The largest sample magnitude of any channel fed since Start (1.0 = full
  // scale), so a gain put on the track can be kept from pushing it over.
  float GetPeak() const { return FPeak; }
  // Copies the key's display name (kDetectionKeyTextSize bytes at most, " "
  // when no key was found, empty without key analysis) into out.
  virtual void GetKey(char* out);
  virtual float GetBPM() = 0;
  virtual float GetBPMAt(int frame) = 0;
  // 1 once a block was fed since Start.
  int WasFed() const { return FFed; }

 protected:
  // Loudness and key analysis of one mono block; scales it in place.
  virtual void AnalyzeMono(float* mono, int frames, int keyFlag);
  virtual void OnStart() = 0;
  // Waveform values of one mono block.
  virtual void ProcessEnvelope(float* mono, int frames, float* waveform) = 0;
  virtual int EstimateTempo(float* waveform, int count, int bpmHint) = 0;

  int TotalFrames() const { return FTotalFrames; }
  float* WorkBuffer() { return FWork.get(); }

 private:
  struct AlignedFree {
    void operator()(float* p) const;
  };
  using AlignedBuffer = std::unique_ptr<float[], AlignedFree>;
  static AlignedBuffer MakeBuffer();
  void FinishBlock(int frames, float* waveform, int keyFlag);

  float FBeatOffsets[2] = {0.0f, 0.0f};
  AlignedBuffer FMono;
  AlignedBuffer FWork;
  int FFed = 0;
  float FGain = 0.0f;  // dB
  float FPeak = 0.0f;
  int FGainAnalysisOn = 1;
  int FGainDone = 0;
  ReplayGainAnalyzer FLoudness;
  char FKeyText[kDetectionKeyTextSize] = {};
  int FKeyAnalysisOn = 0;
  int FKeyDone = 0;
  std::unique_ptr<KeyDetector> FKeyDetector;
  int FTotalFrames = 0;
  int FKeyFrames = 0;
};
