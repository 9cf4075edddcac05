#pragma once
// Machine and process processor load since the previous sample, as fractions
// 0 to 1 of the machine's processor time (all processors together).
#include <cstdint>

class QVCpuUsage {
 public:
  // Sets both loads; both are 0 on the first call, when the system times
  // cannot be read, or when no processor time passed since the last call.
  void Sample(float* systemLoad, float* processLoad);

 private:
  int FInitialised = 0;
  uint64_t FIdle = 0;
  uint64_t FKernel = 0;
  uint64_t FUser = 0;
  uint64_t FProcessKernel = 0;
  uint64_t FProcessUser = 0;
};
