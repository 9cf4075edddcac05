/*
 * Turns stereo timecode audio into matching lists of speed, level and position, using two decoders
 * held by one handle. timecodeProcess cuts a call into passes; in each the carrier decoder runs
 * first, because its speeds and spreads are inputs of the position decoder, which reads the same
 * audio through the delay line. timecodeSetMode sets up both decoders and the delay from two
 * tables indexed by mode. The getters report what the last processing left in the handle.
 */
#include "timecode/TimecodeHandle.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "timecode/TimecodeCarrierDecoder.h"
#include "timecode/TimecodeDelayLine.h"
#include "timecode/TimecodeHannWindow.h"
#include "timecode/TimecodePositionDecoder.h"

namespace {

// The carrier decoder is offered one entry fewer, which leaves a slot for the repeated last speed.
constexpr int kMaxResults = 512;
// The most samples per channel one pass decodes: 255 results of 32 samples
// leave room in the result arrays for the position decoder's extra one.
constexpr int kMaxSamplesPerPass = 8160;
constexpr int kMinCapacity = 2048;
constexpr double kDesignRate = 44100.0;

// Input samples per result are hop << stages: 16 << 1 and 32 << 0 are both 32 in this table.
// kMaxSamplesPerPass counts on that, so a row with a smaller product would overfill the position
// arrays.
struct CarrierMode {
  int stages;
  int hop;
  int medianLength;
  bool peakTracking;
  double speedScale;
  double highPassCutoff;
};

// Per mode: the analysis rate is 44,100 Hz halved per stage; the nominal
// pilot lies at bin 1 / speedScale of the 256-point spectrum.
constexpr CarrierMode kCarrierModes[9] = {
    {1, 16, 5, true, 1.0 / 8, 100.0},   {1, 16, 5, true, 1.0 / 9, 100.0},   {1, 16, 3, true, 1.0 / 12, 200.0},
    {0, 32, 3, false, 1.0 / 7, 250.0},  {0, 32, 3, false, 1.0 / 7, 250.0},  {0, 32, 5, false, 1.0 / 14, 200.0},
    {0, 32, 3, false, 1.0 / 7, 250.0},  {0, 32, 3, false, 2.0 / 15, 250.0}, {0, 32, 3, false, 2.0 / 15, 250.0},
};

// One row sets up the position decoder and its delay for one mode. binCount must match the bins
// listed; the unused ones of the 11 slots are zero.
struct PositionMode {
  int delay;
  int referenceBin;
  int binCount;
  int bins[11];
  int family;
  int bits;
  int tail;
  int wordBits;
  bool bitReversal;
  bool invert;
  bool deinterleave;
  int amplitudeSplit;  // -1 keeps the decoder's setting
  bool parity;
  int firstStages;
  int symbolLength;
  double thresholds[2];
  double minSpeed, maxSpeed;
  int spreadLimit;
};

constexpr PositionMode kPositionModes[9] = {
    {256, 17, 10, {17, 20, 23, 26, 29, 32, 35, 38, 41, 44}, 8, 3, 3, 17, false, false, true, -1, false, 1, 512,
     {0.2, 0.6}, 0.25, 2.5, 2},
    {256, 18, 10, {18, 21, 24, 27, 30, 33, 36, 39, 42, 45}, 8, 3, 3, 17, false, false, true, -1, false, 1, 512,
     {0.2, 0.6}, 0.25, 2.5, 2},
    {256, 16, 10, {2, 5, 8, 16, 19, 22, 25, 28, 31, 34}, 8, 3, 3, 17, false, false, true, -1, false, 1, 512,
     {0.2, 0.6}, 0.25, 2.5, 2},
    {128, 20, 11, {2, 5, 8, 11, 17, 20, 23, 26, 30, 33, 36}, 8, 4, 2, 18, false, false, true, -1, true, 1, 512,
     {0.45, 0.9}, 0.25, 2.5, 2},
    {128, 20, 11, {2, 5, 8, 11, 17, 20, 23, 26, 30, 33, 36}, 8, 4, 2, 18, true, false, true, -1, true, 1, 512,
     {0.45, 0.9}, 0.25, 2.5, 2},
    {128, 23, 8, {2, 5, 8, 11, 17, 20, 23, 26}, 16, 4, 2, 20, false, false, true, 1, true, 0, 256, {0.2, 0.6}, 0.4,
     2.0, 2},
    {128, 20, 11, {2, 5, 8, 11, 17, 20, 23, 26, 30, 33, 36}, 8, 4, 2, 18, false, true, true, -1, true, 1, 512,
     {0.45, 0.9}, 0.25, 2.5, 2},
    {128, 21, 8, {27, 24, 21, 18, 12, 9, 6, 3}, 8, 5, 2, 18, true, false, false, 0, true, 1, 512, {0.45, 0.9}, 0.25,
     2.5, 3},
    {128, 21, 8, {3, 6, 9, 12, 18, 21, 24, 27}, 8, 5, 2, 18, true, false, true, -1, true, 1, 512, {0.45, 0.9}, 0.25,
     2.5, 3},
};

constexpr int kKernelLength = 128;

// The reference tone's correlation kernels for bin k of a 128-point
// spectrum at the correlators' rate, Hann-windowed and scaled by 1/128.
void BuildKernels(int k, float* cosKernel, float* sinKernel) {
  const TimecodeHannWindow window(kKernelLength);
  // Bin k makes k whole cycles in the kernel: k = 16 advances by pi / 4 per sample, eight samples
  // to a cycle.
  const double step = 2 * std::numbers::pi * k / kKernelLength;
  for (int t = 0; t < kKernelLength; ++t) {
    cosKernel[t] = static_cast<float>(std::cos(t * step) * window.Values()[t] / kKernelLength);
    sinKernel[t] = static_cast<float>(std::sin(t * step) * window.Values()[t] / kKernelLength);
  }
}

}  // namespace

// Holds the decoders and every array a pass fills, so timecodeProcess needs no large arrays on the
// stack. speed, level and spread outlast the call: their first entries stand in when a later call
// is too short for a result.
struct TimecodeHandle {
  std::unique_ptr<TimecodeCarrierDecoder> carrier;
  std::unique_ptr<TimecodePositionDecoder> position;
  std::unique_ptr<TimecodeDelayLine> delay;
  double speed[kMaxResults] = {};
  double level[kMaxResults] = {};
  int spread[kMaxResults] = {};
  double sampleRate = kDesignRate;
  bool ready = false;
  int capacity = 0;
  std::unique_ptr<float[]> workLeft;
  std::unique_ptr<float[]> workRight;
  int bins[11] = {};
  double symbolRe[TimecodePositionDecoder::kMaxSymbols * TimecodePositionDecoder::kRowWidth] = {};
  double symbolIm[TimecodePositionDecoder::kMaxSymbols * TimecodePositionDecoder::kRowWidth] = {};
  // 256 entries for codes, errors and positions: the 255 results of the longest pass and one
  // extra.
  int codes[kMaxResults / 2] = {};
  double errors[kMaxResults / 2] = {};
  double positions[kMaxResults / 2] = {};
  bool positionEnabled = true;
  int mode = 0;
  double carrierLock = 0.0;  // of the last process call
};

TimecodeHandle* timecodeCreate(int capacity, double sampleRate) {
  // Owned here until release, so an exception from a later allocation frees what was built.
  // Afterwards the caller owns the handle and gives it back through timecodeDestroy.
  auto h = std::make_unique<TimecodeHandle>();
  h->sampleRate = sampleRate;
  {
    float cosKernel[kKernelLength], sinKernel[kKernelLength];
    BuildKernels(17, cosKernel, sinKernel);
    const PositionMode& m = kPositionModes[0];
    std::copy(m.bins, m.bins + 11, h->bins);
    const TimecodeHannWindow window(TimecodeFft::kSize);
    h->position = std::make_unique<TimecodePositionDecoder>(512, window.Values(), cosKernel, sinKernel, 768, 0.25,
                                                            2.5, 8, 3, 3, 17, 8, 10, h->bins, kDesignRate);
    h->position->SetThreshold(0.2, 0);
    h->position->SetThreshold(0.6, 1);
  }
  h->carrier = std::make_unique<TimecodeCarrierDecoder>(kDesignRate, 32, 1, true, 0.125);
  h->carrier->SetShelfGain(0.0001);
  h->carrier->SetHighPassCutoff(100.0);
  h->carrier->SetLevelReference(-30.0);
  h->carrier->SetLevelSlope(2.0);
  // Sizes the work arrays. A pass is the smaller of this and 8,160 samples, so a larger capacity
  // does not lengthen passes.
  h->capacity = std::max(capacity, kMinCapacity);
  h->workLeft = std::make_unique<float[]>(static_cast<size_t>(h->capacity));
  h->workRight = std::make_unique<float[]>(static_cast<size_t>(h->capacity));
  h->delay = std::make_unique<TimecodeDelayLine>(128);
  h->ready = true;
  return h.release();
}

// Null is accepted, as deleting it does nothing.
void timecodeDestroy(TimecodeHandle* handle) { delete handle; }

void timecodeSetMode(TimecodeHandle* h, int mode) {
  // The nine table rows are modes 0 to 8; any other number leaves the current mode and its
  // settings in force.
  if (mode < 0 || mode > 8) {
    h->ready = true;
    return;
  }
  h->ready = false;
  h->mode = mode;
  const CarrierMode& m = kCarrierModes[mode];
  h->carrier->Configure(m.stages, m.hop, m.medianLength, m.peakTracking);
  h->carrier->SetSpeedScale(m.speedScale);
  h->carrier->SetHighPassCutoff(m.highPassCutoff);
  h->carrier->Reset();

  const PositionMode& p = kPositionModes[mode];
  // A delay line's length is fixed at construction, so a new one takes its place. It starts
  // silent, dropping the audio under way, and it allocates, which belongs outside the audio
  // thread.
  h->delay = std::make_unique<TimecodeDelayLine>(p.delay);
  float cosKernel[kKernelLength], sinKernel[kKernelLength];
  BuildKernels(p.referenceBin, cosKernel, sinKernel);
  std::copy(p.bins, p.bins + 11, h->bins);
  TimecodePositionDecoder& d = *h->position;
  d.SetKernels(cosKernel, sinKernel);
  d.SetBitReversal(p.bitReversal);
  d.SetInvert(p.invert);
  d.SetDeinterleave(p.deinterleave);
  d.SetBins(p.binCount, h->bins);
  d.SetTailSymbols(p.tail);
  d.SetWordBits(p.wordBits);
  // Only modes 5 (on) and 7 (off) make this call.
  if (p.amplitudeSplit >= 0) d.SetAmplitudeSplit(p.amplitudeSplit != 0);
  d.ConfigureConstellation(p.family, p.bits);
  d.SetParity(p.parity);
  d.SetFirstDecimation(p.firstStages);
  d.SetSymbolLength(p.symbolLength);
  d.SetThreshold(p.thresholds[0], 0);
  d.SetThreshold(p.thresholds[1], 1);
  d.SetSpeedRange(p.minSpeed, p.maxSpeed);
  d.SetSpreadLimit(p.spreadLimit);
  h->ready = true;
}

void timecodeProcess(TimecodeHandle* h, const float* left, const float* right, int n, double* speedOut,
                     double* levelOut, double* positionOut, int* count) {
  // Leaves the output arrays and count untouched.
  if (!h->ready) return;
  // On entry count is the room in the output arrays, on return the entries written; a negative one
  // counts as zero. Without room the carrier decoder and the delay line still take in the audio,
  // so their state stays current.
  const int room = std::max(*count, 0);
  // Passes bounded by the result arrays and the work copies: a longer call is
  // split, carrying the decoders' state across, so it gives what the same
  // audio in pieces gives.
  const int pass = std::min(h->capacity, kMaxSamplesPerPass);
  int written = 0, produced = 0, locked = 0;
  double firstPosition = -1.0;
  for (int at = 0; at < n; at += pass) {
    const int len = std::min(pass, n - at);
    // The carrier decoder works on copies, never on the caller's arrays; further down the delay
    // line's output overwrites these copies.
    std::copy(left + at, left + at + len, h->workLeft.get());
    std::copy(right + at, right + at + len, h->workRight.get());
    int results = kMaxResults - 1;
    h->carrier->Decode(h->workLeft.get(), h->workRight.get(), len, h->speed, h->level, h->spread, &results,
                       h->sampleRate);
    produced += results;
    locked += h->carrier->LockedResults();
    // The position decoder reads the raw input, delayed to the middle of the
    // carrier decoder's analysis window.
    h->delay->Process(left + at, right + at, h->workLeft.get(), h->workRight.get(), len);
    int entries = 0;
    if (h->positionEnabled && room > 0) {
      // A pass too short for a result still needs a speed for its samples.
      int speeds = std::max(results, 1);
      // Repeats the last entry, making the list one longer than the results: 255 results pass 256
      // speeds, and no result passes entry 0 twice. At 511 results the copy takes the last slot.
      h->speed[speeds] = h->speed[speeds - 1];
      h->spread[speeds] = h->spread[speeds - 1];
      ++speeds;
      int symbols = 0;
      const int samplesPerSpeed = h->carrier->Hop() << h->carrier->Stages();
      // Any nonzero answer counts as no positions, and this pass then reports -1.
      if (h->position->Decode(h->workLeft.get(), h->workRight.get(), len, h->speed, h->spread, speeds,
                              samplesPerSpeed, 32, h->symbolRe, h->symbolIm, &symbols, h->codes, h->errors,
                              h->positions, &entries, h->sampleRate) != 0)
        entries = 0;
      // Kept for the fallback after the loop, where a call without a result may still have a
      // position.
      if (at == 0 && entries > 0) firstPosition = h->positions[0];
    }
    // Stops at the caller's room, while the outer loop goes on feeding the decoders.
    for (int i = 0; i < results && written < room; ++i, ++written) {
      speedOut[written] = h->speed[i];
      levelOut[written] = h->level[i];
      // With fewer positions than results the last one repeats: three positions for five results
      // are read at 0, 1, 2, 2, 2.
      if (positionOut) positionOut[written] = entries > 0 ? h->positions[std::min(i, entries - 1)] : -1.0;
    }
  }
  // A call too short for a result keeps the last share, as it repeats the
  // last speed.
  if (produced > 0) h->carrierLock = static_cast<double>(locked) / produced;
  // Any call with room therefore returns at least one entry, even with n = 0, where the position
  // is -1.
  if (produced == 0 && room > 0) {
    // Too few samples for a result: the arrays' previous first entry stands in.
    speedOut[0] = h->speed[0];
    levelOut[0] = h->level[0];
    if (positionOut) positionOut[0] = firstPosition;
    written = 1;
  }
  *count = written;
}

// Takes effect at the next timecodeProcess, which hands the rate to both decoders; nothing is
// rebuilt here.
void timecodeSetSampleRate(TimecodeHandle* h, double sampleRate) { h->sampleRate = sampleRate; }
void timecodeSetCarrierOption(TimecodeHandle* h, double slope) { h->carrier->SetLevelSlope(slope); }
void timecodeSetLevelReference(TimecodeHandle* h, double decibels) { h->carrier->SetLevelReference(decibels); }
int timecodeGetMode(const TimecodeHandle* h) { return h->mode; }
double timecodeGetCarrierLock(const TimecodeHandle* h) { return h->carrierLock; }
// The first result of the last pass, not of the whole call when that was split; 0 before any
// processing. timecodeGetLevel works the same way.
double timecodeGetSpeed(const TimecodeHandle* h) { return h->speed[0]; }
double timecodeGetLevel(const TimecodeHandle* h) { return h->level[0]; }
void timecodeEnablePosition(TimecodeHandle* h, bool on) { h->positionEnabled = on; }
bool timecodeIsPositionEnabled(const TimecodeHandle* h) { return h->positionEnabled; }

double timecodeGetPositionQuality(const TimecodeHandle* h) {
  // -1 stands for no answer while position decoding is off, here and in timecodeGetPosition.
  if (!h->positionEnabled || !h->position) return -1.0;
  const double error = h->position->SmoothedError();
  // Mode 5 caps the error: 3.0 is reported as 2.49 there and as 3.0 in the other modes.
  return h->mode == 5 ? std::min(error, 2.49) : error;
}

double timecodeGetPosition(const TimecodeHandle* h) {
  if (!h->positionEnabled || !h->position) return -1.0;
  return h->position->LastPosition();
}
