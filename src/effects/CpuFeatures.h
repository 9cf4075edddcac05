#pragma once
// One-time processor probe. It decides whether the sample kernels and the
// biquad filter take their SSE paths, and on processors that support it
// switches the calling thread to flush-to-zero / denormals-are-zero so that
// decaying filter states do not slow the float code down.
#include <atomic>

// Feature bits of ProbeCpu and OsSupportsFeature.
constexpr int kCpuFeatureMMX = 1;
constexpr int kCpuFeatureSSE = 2;
constexpr int kCpuFeatureSSE2 = 4;
constexpr int kCpuFeature3DNow = 8;

struct TQVCpuInfo {
  char FVendor[13];    // CPUID vendor text and a terminating zero
  int FFamily;         // with the extended family added when the base is 15
  int FModel;          // base model only
  int FStepping;
  int FFeatureBits;    // as CPUID reports them
  int FOsSupportBits;  // the same bits, where the feature is usable
  int FDazSupported;   // MXCSR accepts the denormals-are-zero bit
  int FIntel;          // vendor is "GenuineIntel"
};

// 0 until InitCpuFeatures runs, then written once. Only g_cpuHasSSE steers
// code; the others are kept for reports.
extern std::atomic<int> g_cpuHasMMX;
extern std::atomic<int> g_cpuHasSSE;
extern std::atomic<int> g_cpuHas3DNow;
extern std::atomic<int> g_cpuHasDAZ;

// Probes once at start-up, before any audio object exists; later calls
// return at once. FTZ/DAZ are set in the calling thread's MXCSR only.
void InitCpuFeatures();
// Feature bits as CPUID reports them (0 without CPUID). cpu may be null.
int ProbeCpu(TQVCpuInfo* cpu);
int CpuHasCpuid();
// 1 when the feature can be used; values other than the four bits give 1.
int OsSupportsFeature(int feature);
// The 12 vendor characters and a zero; out holds 13 bytes.
void CpuVendorString(char* out);
// 1 when the x87 denormal-operand flag was set; clears all x87 exception flags.
int TakeX87DenormalFlag();
// Switches the calling thread to flush-to-zero / denormals-are-zero where the
// processor supports it; every thread that runs signal processing calls it
// first. Probes the processor when that was not done yet.
void SetThreadDenormalMode();
