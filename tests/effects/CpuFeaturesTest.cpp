#include "effects/CpuFeatures.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstring>
#include <thread>

namespace {

constexpr unsigned kFtzDazBits = 0x8000 | 0x0800 | 0x0040;

// Runs InitCpuFeatures in a fresh thread, so the test runner's own MXCSR is
// never touched; gives that thread's MXCSR before and after.
void InitInFreshThread(unsigned* before, unsigned* after) {
  std::thread([&] {
    *before = _mm_getcsr();
    InitCpuFeatures();
    *after = _mm_getcsr();
  }).join();
}

}  // namespace

TEST(CpuFeatures, ProbeReportsTheBaselineAndTheVendor) {
  TQVCpuInfo cpu;
  std::memset(&cpu, 0x5A, sizeof cpu);
  const int bits = ProbeCpu(&cpu);
  const int baseline = kCpuFeatureMMX | kCpuFeatureSSE | kCpuFeatureSSE2;
  EXPECT_EQ(bits & baseline, baseline);
  EXPECT_EQ(cpu.FFeatureBits, bits);
  EXPECT_EQ(cpu.FOsSupportBits, bits);  // 3DNow! only ever from its CPUID bit
  EXPECT_EQ(ProbeCpu(nullptr), bits);
  EXPECT_EQ(CpuHasCpuid(), 1);
  EXPECT_GT(cpu.FFamily, 0);

  char vendor[13];
  CpuVendorString(vendor);
  EXPECT_STREQ(cpu.FVendor, vendor);
  EXPECT_EQ(std::strlen(vendor), 12u);
  const bool intel = std::strcmp(vendor, "GenuineIntel") == 0;
  EXPECT_EQ(cpu.FIntel, intel ? 1 : 0);
  if (!intel) {
    EXPECT_EQ(cpu.FDazSupported, 0);
  }

  EXPECT_EQ(OsSupportsFeature(kCpuFeatureSSE2), 1);
  EXPECT_EQ(OsSupportsFeature(16), 1);
}

TEST(CpuFeatures, InitSetsFlagsOnceAndOnlyTheCallingThreadsMxcsr) {
  const unsigned runnerBefore = _mm_getcsr();
  unsigned before = 0, after = 0;
  InitInFreshThread(&before, &after);

  TQVCpuInfo cpu;
  ProbeCpu(&cpu);
  EXPECT_EQ(g_cpuHasMMX.load(), 1);
  EXPECT_EQ(g_cpuHasSSE.load(), 1);
  EXPECT_EQ(g_cpuHas3DNow.load(), (cpu.FFeatureBits & kCpuFeature3DNow) ? 1 : 0);
  EXPECT_EQ(g_cpuHasDAZ.load(), cpu.FDazSupported);
  if (g_cpuHasDAZ)
    EXPECT_EQ(after, before | kFtzDazBits);
  else
    EXPECT_EQ(after, before);  // e.g. any vendor other than GenuineIntel
  EXPECT_EQ(_mm_getcsr(), runnerBefore);

  // A second call probes nothing: a flag changed since stays as it is, and
  // the new thread's MXCSR is left alone.
  g_cpuHasSSE = 0;
  InitInFreshThread(&before, &after);
  EXPECT_EQ(g_cpuHasSSE.load(), 0);
  EXPECT_EQ(after, before);
}

// Processing threads flush denormals whatever the vendor rule of the
// start-up probe says, and only the calling thread changes.
TEST(CpuFeatures, ThreadDenormalModeFlushesOnEveryProcessor) {
  const unsigned runnerBefore = _mm_getcsr();
  unsigned after = 0;
  float product = 1.0f;
  std::thread([&] {
    _mm_setcsr(_mm_getcsr() & ~0x8040u);
    SetThreadDenormalMode();
    after = _mm_getcsr();
    volatile float tiny = 1e-30f;
    volatile float factor = 1e-10f;
    product = tiny * factor;  // 1e-40 is a denormal: flushed to 0
  }).join();
  EXPECT_EQ(after & 0x8800u, 0x8800u);
  EXPECT_EQ(product, 0.0f);
  EXPECT_EQ(_mm_getcsr(), runnerBefore);
}

TEST(CpuFeatures, X87DenormalFlagIsTakenAndCleared) {
  TakeX87DenormalFlag();
  EXPECT_EQ(TakeX87DenormalFlag(), 0);
  volatile float tiny = 1e-40f;  // a single-precision denormal
  volatile long double widened = static_cast<long double>(tiny) * 2.0L;
  (void)widened;
  EXPECT_EQ(TakeX87DenormalFlag(), 1);
  EXPECT_EQ(TakeX87DenormalFlag(), 0);
}
