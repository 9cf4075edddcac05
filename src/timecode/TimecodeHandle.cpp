#include "timecode/TimecodeHandle.h"

#include <algorithm>
#include <memory>

#include "timecode/TimecodeCarrierDecoder.h"

namespace {

constexpr int kMaxResults = 512;
// The most samples per channel one pass decodes: 255 results of 32 samples
// leave room in the result arrays for the position decoder's extra one.
constexpr int kMaxSamplesPerPass = 8160;
constexpr int kMinCapacity = 2048;
constexpr double kDesignRate = 44100.0;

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

}  // namespace

struct TimecodeHandle {
  std::unique_ptr<TimecodeCarrierDecoder> carrier;
  double speed[kMaxResults] = {};
  double level[kMaxResults] = {};
  int spread[kMaxResults] = {};
  double sampleRate = kDesignRate;
  bool ready = false;
  int capacity = 0;
  std::unique_ptr<float[]> workLeft;
  std::unique_ptr<float[]> workRight;
  int mode = 0;
};

TimecodeHandle* timecodeCreate(int capacity, double sampleRate) {
  auto h = std::make_unique<TimecodeHandle>();
  h->sampleRate = sampleRate;
  h->carrier = std::make_unique<TimecodeCarrierDecoder>(kDesignRate, 32, 1, true, 0.125);
  h->carrier->SetShelfGain(0.0001);
  h->carrier->SetHighPassCutoff(100.0);
  h->carrier->SetLevelReference(-30.0);
  h->carrier->SetLevelSlope(2.0);
  h->capacity = std::max(capacity, kMinCapacity);
  h->workLeft = std::make_unique<float[]>(static_cast<size_t>(h->capacity));
  h->workRight = std::make_unique<float[]>(static_cast<size_t>(h->capacity));
  h->ready = true;
  return h.release();
}

void timecodeDestroy(TimecodeHandle* handle) { delete handle; }

void timecodeSetMode(TimecodeHandle* h, int mode) {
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
  h->ready = true;
}

void timecodeProcess(TimecodeHandle* h, const float* left, const float* right, int n, double* speedOut,
                     double* levelOut, double* positionOut, int* count) {
  if (!h->ready) return;
  const int room = std::max(*count, 0);
  // Passes bounded by the result arrays and the work copies: a longer call is
  // split, carrying the decoder's state across, so it gives what the same
  // audio in pieces gives.
  const int pass = std::min(h->capacity, kMaxSamplesPerPass);
  int written = 0, produced = 0;
  for (int at = 0; at < n; at += pass) {
    const int len = std::min(pass, n - at);
    std::copy(left + at, left + at + len, h->workLeft.get());
    std::copy(right + at, right + at + len, h->workRight.get());
    int results = kMaxResults;
    h->carrier->Decode(h->workLeft.get(), h->workRight.get(), len, h->speed, h->level, h->spread, &results,
                       h->sampleRate);
    produced += results;
    for (int i = 0; i < results && written < room; ++i, ++written) {
      speedOut[written] = h->speed[i];
      levelOut[written] = h->level[i];
    }
  }
  if (produced == 0 && room > 0) {
    // Too few samples for a result: the arrays' previous first entry stands in.
    speedOut[0] = h->speed[0];
    levelOut[0] = h->level[0];
    written = 1;
  }
  if (positionOut) std::fill(positionOut, positionOut + written, -1.0);
  *count = written;
}

void timecodeSetSampleRate(TimecodeHandle* h, double sampleRate) { h->sampleRate = sampleRate; }
void timecodeSetCarrierOption(TimecodeHandle* h, double slope) { h->carrier->SetLevelSlope(slope); }
void timecodeSetLevelReference(TimecodeHandle* h, double decibels) { h->carrier->SetLevelReference(decibels); }
int timecodeGetMode(const TimecodeHandle* h) { return h->mode; }
double timecodeGetSpeed(const TimecodeHandle* h) { return h->speed[0]; }
double timecodeGetLevel(const TimecodeHandle* h) { return h->level[0]; }
