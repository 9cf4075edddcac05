#pragma once
// Finds, once per period of P values (the tone powers of one symbol), the
// index of the largest value: where the correlator window lay best on a
// symbol. Keeps the previous period's result beside the current one.
// Audio thread; no allocation after construction; one owner thread.
#include <vector>

class TimecodeSymbolClock {
 public:
  explicit TimecodeSymbolClock(int period);

  // Stores value; at the end of a period moves the previous results into
  // argmax[1], max[1], fraction[1], writes the new ones into argmax[0],
  // max[0] (earliest of equal values wins) and fraction[0] = (P - 1 -
  // argmax) / P, and returns true.
  bool Process(double value, int* argmax, double* max, double* fraction);
  void SetState(const double* values, int fill);
  void GetState(double* values, int* fill) const;
  void Reset();
  int Period() const { return FPeriod; }

 private:
  int FPeriod;
  double FInversePeriod;
  std::vector<double> FValues;
  int FFill = 0;
};
