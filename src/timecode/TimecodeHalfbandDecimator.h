#pragma once
// A stereo polyphase half-band decimator: each stage halves the rate with
// two all-pass chains (A on the odd input samples, B on the held even ones)
// and averages them. Stages 0 copies the input. Built outside the audio
// thread (allocates the per-stage state there); Process and the state
// access run on the audio thread without allocating. One owner thread at
// a time.
#include <vector>

class TimecodeHalfbandDecimator {
 public:
  static constexpr int kCoefficients = 2;  // per chain

  // maximumStages: the most stages SetStages accepts; starts with all of them.
  explicit TimecodeHalfbandDecimator(int maximumStages);

  // Output may be the input arrays (it never runs ahead of them). produced
  // receives the number of output samples per channel.
  void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n, int* produced);

  // State of one stage's chains, kCoefficients values per channel; a stage
  // beyond the maximum is ignored.
  void SetStateA(int stage, const double* left, const double* right);
  void SetStateB(int stage, const double* left, const double* right);
  void GetStateA(int stage, double* left, double* right) const;
  void GetStateB(int stage, double* left, double* right) const;
  void SetHeld(int stage, double left, double right);
  void GetHeld(int stage, double* left, double* right) const;
  // The whole state of the stages in use as one array per channel: per
  // stage chain A, chain B and the held sample, then the phase counter.
  int StateSize() const { return (2 * kCoefficients + 1) * FStages + 1; }
  void GetState(double* left, double* right) const;
  void SetState(const double* left, const double* right);
  void Reset();

  int Stages() const { return FStages; }
  int MaximumStages() const { return FMaximumStages; }
  // Ignored when negative or above the maximum.
  void SetStages(int stages);
  int CoefficientCountA() const { return kCoefficients; }
  int CoefficientCountB() const { return kCoefficients; }
  int Phase() const { return FPhase; }
  void SetPhase(int phase) { FPhase = phase & FMask; }

 private:
  struct Chain {
    double state[kCoefficients];
  };
  struct StageState {
    Chain a[2];  // per channel
    Chain b[2];
    double held[2];
  };
  bool Valid(int stage) const { return stage >= 0 && stage < FMaximumStages; }

  int FMaximumStages;
  int FStages;
  int FMask;
  int FPhase = 0;
  std::vector<StageState> FState;
};
