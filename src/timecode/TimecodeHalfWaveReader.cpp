/*
 * Goes through the samples one by one and closes the half-wave under way at each sign change or
 * zero. EndHalfWave then measures it, tries to pair it with the record before it and passes a pair
 * to PushCycle, whose two newest cycles give the speed. All state lasts across calls, so a
 * half-wave may begin in one buffer and end in the next.
 */
#include "timecode/TimecodeHalfWaveReader.h"

#include <algorithm>

namespace {

int HalfWaveSign(int x) { return (x > 0) - (x < 0); }

// Samples per two cycles at speed 1.0.
constexpr double kNominalPairSamples = 40.0;

}  // namespace

void TimecodeHalfWaveReader::Process(const int16_t* samples, int n) { Read<false>(samples, n); }

void TimecodeHalfWaveReader::ProcessTrackingSpeed(const int16_t* samples, int n) { Read<true>(samples, n); }

void TimecodeHalfWaveReader::Reset() {
  FCycleWrite = 0;
  FCycleFill = 0;
  FNewestSkew = 0;
}

const THalfWaveRecord& TimecodeHalfWaveReader::Record(int newest) const {
  // FRecordWrite is one past the newest record; the added 2 * kRecords keeps the dividend
  // positive, so write index 0 and newest 0 give 799 % 400 = 399.
  return FRecords[(FRecordWrite - 1 - newest + 2 * kRecords) % kRecords];
}

const THalfWaveCycle& TimecodeHalfWaveReader::Cycle(int newest) const {
  return FCycles[(FCycleWrite - 1 - newest + 2 * kCycles) % kCycles];
}

void TimecodeHalfWaveReader::PushCycle(int skew, int length) {
  // A cycle leaning the other way starts the history anew.
  if (FCycleFill > 0 && skew != FNewestSkew) Reset();
  FCycles[FCycleWrite] = {length, skew};
  FCycleWrite = (FCycleWrite + 1) % kCycles;
  FCycleFill = std::min(FCycleFill + 1, kCycles);
  FNewestSkew = skew;
}

void TimecodeHalfWaveReader::EndHalfWave(bool trackSpeed) {
  THalfWaveRecord r;
  r.length = FLength;
  // FPrevious is still the closing half-wave's last sample, because Read stores the new one only
  // after this call.
  r.sign = HalfWaveSign(FPrevious);
  if (r.sign > 0) {
    // In 10 samples a crest at the 7th gives 1 (14 > 10), one at the 5th gives -1.
    r.skew = (2 * FMaxAt > FLength || FLength == 1) ? 1 : -1;
    r.peak = FMax;
  } else {
    r.skew = (2 * FMinAt <= FLength || FLength == 1) ? 1 : -1;
    // A trough of -32,768 would negate to 32,768, hence the cap.
    r.peak = std::min(-FMin, 32767);
  }
  if (FRecordFill > 0) {
    const THalfWaveRecord& earlier = Record(0);
    // If the earlier record is already paired, the new one stays unpaired and waits for its
    // successor, so no half-wave counts in two cycles.
    if (!earlier.paired) {
      if (earlier.sign == -r.sign && r.sign != 0 && r.sign == r.skew && earlier.skew == r.skew) {
        r.paired = true;
        PushCycle(r.skew, earlier.length + r.length);
      } else {
        Reset();
      }
    }
  }
  // Two cycles of 40 samples give 40 / 80 = 0.5. With fewer than two the old speed stays, also
  // after Reset.
  if (trackSpeed && FCycleFill >= 2) FSpeed = FNewestSkew * kNominalPairSamples / (Cycle(0).length + Cycle(1).length);
  FRecords[FRecordWrite] = r;
  FRecordWrite = (FRecordWrite + 1) % kRecords;
  FRecordFill = std::min(FRecordFill + 1, kRecords);
  FLength = 0;
  FMin = 32767;
  FMax = -32768;
}

template <bool kTrackSpeed>
void TimecodeHalfWaveReader::Read(const int16_t* samples, int n) {
  for (int i = 0; i < n; ++i) {
    const int x = samples[i];
    // Two zeros in a row count as opposite signs too.
    if (x == 0 || HalfWaveSign(x) == -HalfWaveSign(FPrevious)) EndHalfWave(kTrackSpeed);
    ++FLength;
    FPrevious = x;
    if (x < FMin) {
      FMin = x;
      FMinAt = FLength;
    }
    if (x > FMax) {
      FMax = x;
      FMaxAt = FLength;
    }
  }
}
