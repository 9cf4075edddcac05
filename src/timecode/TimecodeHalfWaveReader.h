#pragma once
// A reader of 16-bit mono samples beside the native decoder (nothing in the
// program creates one yet). It cuts the signal into half-waves and keeps a
// record of each: its length, its polarity, its skew (+1 when its crest came
// late for a positive half-wave or its trough early for a negative one, -1
// otherwise: which way a lopsided wave leans, and so which way it is being
// played) and its peak. A half-wave is paired with the unpaired one before
// it when their polarities alternate and both lean the same way as the
// newer one's polarity; the pair is one cycle, kept in a history of cycle
// lengths that a change of leaning, or a half-wave that does not pair,
// clears. The speed variant turns the last two cycles into a speed: 40
// samples for the two is 1.0, its sign the leaning.
//
// Threads: one thread at a time; no allocation.
#include <cstdint>

struct THalfWaveRecord {
  int length = 0;     // samples
  int sign = 0;       // of the samples: -1, 0 or 1
  int skew = 0;       // -1 or 1
  int peak = 0;       // largest magnitude, at most 32,767
  bool paired = false;
};

struct THalfWaveCycle {
  int length = 0;  // samples of the two half-waves
  int skew = 0;
};

class TimecodeHalfWaveReader {
 public:
  static constexpr int kRecords = 400;
  static constexpr int kCycles = 50;

  // Reads n samples; the second variant also follows the speed.
  void Process(const int16_t* samples, int n);
  void ProcessTrackingSpeed(const int16_t* samples, int n);
  // Clears the cycle history alone.
  void Reset();

  // Half-wave records, 0 the newest (index below RecordCount(), at most
  // kRecords).
  int RecordCount() const { return FRecordFill; }
  const THalfWaveRecord& Record(int newest) const;
  // Cycles, 0 the newest (index below CycleCount(), at most kCycles).
  int CycleCount() const { return FCycleFill; }
  const THalfWaveCycle& Cycle(int newest) const;
  double Speed() const { return FSpeed; }

 private:
  template <bool kTrackSpeed>
  void Read(const int16_t* samples, int n);
  void EndHalfWave(bool trackSpeed);
  void PushCycle(int skew, int length);

  int FPrevious = 0;
  THalfWaveRecord FRecords[kRecords];
  int FRecordWrite = 0, FRecordFill = 0;
  // The half-wave under way: length, extremes and where (1-based) they were
  // reached.
  int FLength = 0;
  int FMin = 32767, FMax = -32768;
  int FMinAt = 0, FMaxAt = 0;
  THalfWaveCycle FCycles[kCycles];
  int FCycleWrite = 0, FCycleFill = 0;
  int FNewestSkew = 0;
  double FSpeed = 0.0;
};
