#include "effects/CpuFeatures.h"

#include <cpuid.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

#if !defined(__x86_64__)
#error "the processor probe is written for x86-64"
#endif

std::atomic<int> g_cpuHasMMX{0};
std::atomic<int> g_cpuHasSSE{0};
std::atomic<int> g_cpuHas3DNow{0};
std::atomic<int> g_cpuHasDAZ{0};

namespace {

std::atomic<bool> s_probed{false};

constexpr unsigned kMxcsrFlushToZero = 0x8000;
constexpr unsigned kMxcsrUnderflowMask = 0x0800;
constexpr unsigned kMxcsrDenormalsAreZero = 0x0040;

struct CpuidRegs {
  unsigned a = 0, b = 0, c = 0, d = 0;
};

// Leaves above the processor's range read as zeros instead of whatever the
// processor repeats for them.
CpuidRegs Cpuid(unsigned leaf) {
  CpuidRegs r;
  if (!__get_cpuid(leaf, &r.a, &r.b, &r.c, &r.d)) r = CpuidRegs{};
  return r;
}

void VendorFromRegs(const CpuidRegs& r, char* out) {
  std::memcpy(out, &r.b, 4);
  std::memcpy(out + 4, &r.d, 4);
  std::memcpy(out + 8, &r.c, 4);
  out[12] = 0;
}

bool IsIntelVendor(const CpuidRegs& leaf0) {
  char vendor[13];
  VendorFromRegs(leaf0, vendor);
  return std::strcmp(vendor, "GenuineIntel") == 0;
}

// The MXCSR mask that FXSAVE stores tells which MXCSR bits the processor
// accepts; a stored 0 means the original mask without the DAZ bit.
int MxcsrAcceptsDaz(unsigned leaf1Edx) {
  const bool fxsave = leaf1Edx & (1u << 24);
  const bool sse = leaf1Edx & ((1u << 25) | (1u << 26));
  if (!fxsave || !sse) return 0;
  struct alignas(16) FxsaveArea {
    unsigned char bytes[512];
  } area;
  std::memset(&area, 0, sizeof area);
  __asm__ volatile("fxsave %0" : "=m"(area));
  uint32_t mask;
  std::memcpy(&mask, area.bytes + 28, sizeof mask);
  if (mask == 0) mask = 0xFFBF;
  return (mask >> 6) & 1;
}

// The reported flag keeps the vendor rule of the processor report.
int ProbeDaz(unsigned leaf1Edx) { return IsIntelVendor(Cpuid(0)) ? MxcsrAcceptsDaz(leaf1Edx) : 0; }

void SetDenormalBits(bool daz) {
  _mm_setcsr(_mm_getcsr() | kMxcsrFlushToZero | kMxcsrUnderflowMask);
  if (daz) _mm_setcsr(_mm_getcsr() | kMxcsrDenormalsAreZero);
}

}  // namespace

int CpuHasCpuid() {
  // Every x86-64 processor has CPUID; this only confirms a basic leaf exists.
  return __get_cpuid_max(0, nullptr) != 0 ? 1 : 0;
}

int OsSupportsFeature(int feature) {
  switch (feature) {
    case kCpuFeatureMMX:
    case kCpuFeatureSSE:
    case kCpuFeatureSSE2:
      return 1;  // part of the x86-64 baseline, and the system saves their state
    case kCpuFeature3DNow:
      // Never executed: taken from its CPUID bit alone.
      return (Cpuid(0x80000001).d >> 31) & 1;
    default:
      return 1;
  }
}

void CpuVendorString(char* out) { VendorFromRegs(Cpuid(0), out); }

int ProbeCpu(TQVCpuInfo* cpu) {
  if (!CpuHasCpuid()) return 0;
  const CpuidRegs leaf0 = Cpuid(0);
  const CpuidRegs leaf1 = Cpuid(1);
  const CpuidRegs ext1 = Cpuid(0x80000001);

  int features = 0, osBits = 0;
  const struct {
    int bit;
    unsigned reported;
  } checks[] = {
      {kCpuFeatureMMX, (leaf1.d >> 23) & 1},
      {kCpuFeature3DNow, (ext1.d >> 31) & 1},
      {kCpuFeatureSSE, (leaf1.d >> 25) & 1},
      {kCpuFeatureSSE2, (leaf1.d >> 26) & 1},
  };
  for (const auto& c : checks) {
    if (!c.reported) continue;
    features |= c.bit;
    if (OsSupportsFeature(c.bit)) osBits |= c.bit;
  }

  if (cpu) {
    std::memset(cpu, 0, sizeof *cpu);
    cpu->FFeatureBits = features;
    cpu->FOsSupportBits = osBits;
    const unsigned sig = leaf1.a;
    cpu->FFamily = (sig >> 8) & 0xF;
    if (cpu->FFamily == 15) cpu->FFamily += (sig >> 20) & 0xFF;
    cpu->FModel = (sig >> 4) & 0xF;
    cpu->FStepping = sig & 0xF;
    VendorFromRegs(leaf0, cpu->FVendor);
    if (IsIntelVendor(leaf0)) {
      cpu->FIntel = 1;
      cpu->FDazSupported = ProbeDaz(leaf1.d);
    }
  }
  return features;
}

void InitCpuFeatures() {
  if (s_probed.exchange(true)) return;
  TQVCpuInfo cpu;
  ProbeCpu(&cpu);
  auto both = [&](int bit) { return (cpu.FFeatureBits & bit) && (cpu.FOsSupportBits & bit) ? 1 : 0; };
  g_cpuHasMMX = both(kCpuFeatureMMX);
  g_cpuHasSSE = both(kCpuFeatureSSE);
  g_cpuHas3DNow = both(kCpuFeature3DNow);
  g_cpuHasDAZ = cpu.FDazSupported;
  if (g_cpuHasDAZ) SetDenormalBits(true);
}

int TakeX87DenormalFlag() {
  unsigned short status;
  __asm__ volatile("fnstsw %0" : "=m"(status));
  __asm__ volatile("fnclex");
  return (status >> 1) & 1;  // DE, the denormal-operand flag
}

// Unlike the start-up probe this does not go by vendor: flush-to-zero is part
// of every x86-64 processor, and DAZ is set wherever MXCSR accepts it, so
// signal-processing threads never crawl through denormals on any machine.
void SetThreadDenormalMode() {
  InitCpuFeatures();
  static const bool daz = MxcsrAcceptsDaz(Cpuid(1).d) != 0;
  SetDenormalBits(daz);
}
