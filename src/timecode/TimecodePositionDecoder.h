#pragma once
// Reads the absolute position a timecode carries. Each symbol (512 input
// samples at nominal speed, 256 in the fast family) carries one position
// word as a trellis-coded point per data tone, in the phase (and for the
// grid family the amplitude) relation of left to right. The decoder undoes
// the playback speed with the carrier decoder's speed values, halves the
// rate, finds the symbol boundaries with a correlator on one reference tone
// and a symbol clock, takes one spectrum per symbol, forms one point per
// data bin, decodes the word and turns it into a position in symbols.
//
// Threads: built and configured (constructor, the setters, Configure-
// Constellation) by the handle's owner outside the audio thread or between
// decode calls; Decode runs on the audio thread and allocates nothing.
// Every member belongs to that one owner.
#include <cstdint>
#include <memory>

#include "timecode/TimecodeDelayLine.h"
#include "timecode/TimecodeFft.h"
#include "timecode/TimecodeHalfbandDecimator.h"
#include "timecode/TimecodeMedians.h"
#include "timecode/TimecodeResampler.h"
#include "timecode/TimecodeSymbolClock.h"
#include "timecode/TimecodeToneCorrelator.h"
#include "timecode/TimecodeTrellisDecoder.h"

class TimecodePositionDecoder {
 public:
  static constexpr int kFrameLength = TimecodeFft::kSize;
  static constexpr int kMaxBins = 11;
  // Columns per row of the symbol scratch (the eight-bin family extends
  // its rows to eleven trellis symbols).
  static constexpr int kRowWidth = 11;
  static constexpr int kMaxSymbols = 64;
  static constexpr int kNoCode = -32767;
  static constexpr double kNoError = 10000.0;

  // window: 256 values; kernels: 128 values each (copied).
  TimecodePositionDecoder(int symbolLength, const float* window, const float* cosKernel, const float* sinKernel,
                          int maxChunk, double minSpeed, double maxSpeed, int constellationFamily,
                          int constellationBits, int tailSymbols, int wordBits, int clockPeriod, int binCount,
                          const int* bins, double designRate);

  // Decodes n delayed input samples per channel. speed and spread: one carrier
  // result per samplesPerSpeed input samples (speedCount of them); hop: the
  // symbol clock's hop in delay-line samples. symbolRe/symbolIm: scratch of
  // kMaxSymbols rows of kRowWidth. codes, errors and positions receive one
  // entry per speed value used (*entries of them; position -1 where none
  // was accepted). Returns -1, writing nothing, when the speed values do not
  // cover n samples; else 0.
  int Decode(const float* left, const float* right, int n, const double* speed, const int* spread, int speedCount,
             int samplesPerSpeed, int hop, double* symbolRe, double* symbolIm, int* symbols, int* codes,
             double* errors, double* positions, int* entries, double sampleRate);

  // Clears the timing state (delay line, correlators, clocks, resampler,
  // decimators, tracker); the direction state stays.
  void Reset();

  // Timing state, for saving and restoring it. The resampler's phase, and
  // its previous and current sample per channel (TimecodeResampler's rules:
  // -1 when the capacity or count is below 2).
  double ResamplerPhase() const { return FResampler.Phase(); }
  void SetResamplerPhase(double phase) { FResampler.SetPhase(phase); }
  int GetResamplerLeftState(float* out, int capacity) const { return FResampler.GetLeftState(out, capacity); }
  int SetResamplerLeftState(const float* in, int count) { return FResampler.SetLeftState(in, count); }
  int GetResamplerRightState(float* out, int capacity) const { return FResampler.GetRightState(out, capacity); }
  int SetResamplerRightState(const float* in, int count) { return FResampler.SetRightState(in, count); }

  void SetFirstDecimation(int stages) { FFirstDecimator.SetStages(stages); }
  // Both decimators' state as one array per channel of DecimatorStateSize()
  // values: the first decimator's (per stage in use chain A, chain B and
  // the held sample, then its phase), then the second's the same way.
  void SetDecimatorState(const double* left, const double* right);
  void GetDecimatorState(double* left, double* right) const;
  int DecimatorStateSize() const { return FFirstDecimator.StateSize() + FSecondDecimator.StateSize(); }

  // The delay line: its length, and the whole line per channel, oldest
  // first (DelayLength() values each).
  int DelayLength() const { return FDelayLine.Length(); }
  void ReadDelay(float* left, float* right) const { FDelayLine.Read(left, right, FDelayLine.Length(), 0); }
  void LoadDelay(const float* left, const float* right) { FDelayLine.Load(left, right, FDelayLine.Length()); }

  void SetKernels(const float* cosKernel, const float* sinKernel);
  // The left correlator's kernels (TimecodeToneCorrelator::kLength each).
  void GetKernels(float* cosKernel, float* sinKernel) const { FLeftCorrelator.GetKernels(cosKernel, sinKernel); }
  // The left symbol clock: its ClockPeriod() values and fill position.
  void GetLeftClockState(double* values, int* fill) const { FLeftClock.GetState(values, fill); }
  void SetLeftClockState(const double* values, int fill) { FLeftClock.SetState(values, fill); }
  int ClockPeriod() const { return FClockPeriod; }
  int DirectionState() const { return FDirectionState; }
  void SetDirectionState(int state) { FDirectionState = state; }
  double LastPosition() const { return FLastPosition; }
  // index 0: direct acceptance; 1: acceptance through the median check.
  void SetThreshold(double value, int index);
  double SmoothedError() const { return FSmoothedError; }
  int BinCount() const { return FBinCount; }
  // At most kMaxBins are kept.
  void SetBins(int count, const int* bins);
  const int* Bins() const { return FBins; }
  void SetTailSymbols(int symbols) { FTailSymbols = symbols; }
  // Family 8 with 3 or 4 bits: phase code; 8 with 5: table code on eight
  // phases; 16 with 3 or 4: grid code; 16 with 6: table code on the grid;
  // anything else: no decoder, and no symbol gives a position.
  void ConfigureConstellation(int family, int bits);
  const TimecodeTrellisDecoder* Trellis() const { return FTrellis.get(); }
  void SetWordBits(int bits) { FWordBits = bits; }
  bool BitReversal() const { return FBitReversal; }
  void SetBitReversal(bool on) { FBitReversal = on; }
  bool Invert() const { return FInvert; }
  void SetInvert(bool on) { FInvert = on; }
  bool Parity() const { return FParity; }
  void SetParity(bool on) { FParity = on; }
  bool AmplitudeSplit() const { return FAmplitudeSplit; }
  void SetAmplitudeSplit(bool on) { FAmplitudeSplit = on; }
  bool Deinterleave() const { return FDeinterleave; }
  void SetDeinterleave(bool on) { FDeinterleave = on; }
  void SetSymbolLength(int length) { FSymbolLength = length; }
  double MinSpeed() const { return FMinSpeed; }
  double MaxSpeed() const { return FMaxSpeed; }
  void SetSpeedRange(double minSpeed, double maxSpeed);
  void SetSpreadLimit(int limit) { FSpreadLimit = limit; }

  // The word options, each on count values of n bits. Deinterleave: even
  // bit positions to the low half, odd ones above them.
  static void DeinterleaveBits(const uint32_t* in, uint32_t* out, int count, int n);
  static void ReverseBits(const uint32_t* in, uint32_t* out, int count, int n);
  // out: 1 where a value has an odd number of ones, else 0.
  static void ParityBits(const uint32_t* in, uint32_t* out, int count, int n);

  // Takes one decoded word (before the options) with its error and the
  // symbol fraction; updates the tracker and the last position. Returns true
  // when the position was accepted.
  bool TakeWord(uint32_t word, double error, double fraction, bool forward, int* code);

 private:
  // Returns true when a symbol was decoded and its position accepted.
  bool HopCompleted(bool forward, double* symbolRe, double* symbolIm, int* symbols, int entry, int* codes,
                    double* errors);
  // One point per data bin into the row (eleven for the eight-phase table
  // family).
  void Demodulate(bool forward, double* rowRe, double* rowIm);

  TimecodeFft FFft;
  TimecodeComplex FFrame[kFrameLength] = {};
  TimecodeDelayLine FDelayLine;
  TimecodeToneCorrelator FLeftCorrelator, FRightCorrelator;
  TimecodeSymbolClock FLeftClock, FRightClock;
  std::unique_ptr<TimecodeTrellisDecoder> FTrellis;
  TimecodeResampler FResampler;
  TimecodeHalfbandDecimator FFirstDecimator{1}, FSecondDecimator{1};
  TimecodeMedian3 FTracker;
  float FWindow[kFrameLength] = {};
  double FMinSpeed, FMaxSpeed;
  int FMaxChunk;
  int FSymbolLength;
  int FConstellationFamily = 0, FConstellationBits = 0;
  int FTailSymbols;
  int FWordBits;
  int FResampleCapacity;
  int FDirectionState = 0;
  double FLastPosition = -1.0;
  double FSmoothedError = -1.0;
  double FLeftMax[2] = {}, FRightMax[2] = {};
  double FSymbolFraction[2] = {}, FLeftFraction[2] = {};
  int FLeftArgmax[2] = {}, FRightArgmax[2] = {};
  int FBacklog = 0;
  int FClockPeriod;
  int FHop = 32;
  bool FAccepted = false;
  double FMetrics[TimecodeTrellisDecoder::kMaxStates] = {};
  int32_t FPaths[TimecodeTrellisDecoder::kMaxStates] = {};
  float FWindowLeft[kFrameLength] = {}, FWindowRight[kFrameLength] = {};
  float FSpectrumRe[kFrameLength] = {}, FSpectrumIm[kFrameLength] = {};
  std::unique_ptr<float[]> FResampledLeft, FResampledRight;
  double FThresholds[2] = {0.2, 1.0};
  int FBins[kMaxBins] = {};
  int FBinCount = 0;
  int FSpreadLimit = 2;
  bool FBitReversal = false, FParity = false, FInvert = false, FAmplitudeSplit = false, FDeinterleave = true;
  double FDesignRate;
};
