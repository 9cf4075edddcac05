#include "common/QVCpuUsage.h"

#include <algorithm>

#include "platform/SystemTimes.h"

namespace {

// Counters only grow; a smaller value (never seen in practice) counts as none.
uint64_t Delta(uint64_t now, uint64_t before) { return now > before ? now - before : 0; }

float Fraction(uint64_t part, uint64_t total) {
  return std::clamp(static_cast<float>(static_cast<double>(part) / static_cast<double>(total)), 0.0f,
                    1.0f);
}

}  // namespace

void QVCpuUsage::Sample(float* systemLoad, float* processLoad) {
  if (systemLoad) *systemLoad = 0.0f;
  if (processLoad) *processLoad = 0.0f;
  uint64_t idle, kernel, user, processKernel, processUser;
  if (!platform::GetSystemTimes(&idle, &kernel, &user) ||
      !platform::GetProcessTimes(&processKernel, &processUser))
    return;

  const uint64_t k = Delta(kernel, FKernel), u = Delta(user, FUser), i = Delta(idle, FIdle);
  const uint64_t pk = Delta(processKernel, FProcessKernel), pu = Delta(processUser, FProcessUser);
  FIdle = idle;
  FKernel = kernel;
  FUser = user;
  FProcessKernel = processKernel;
  FProcessUser = processUser;

  // Kernel time includes idle time. The machine's times come in clock ticks
  // and the process's finer, so short intervals can disagree: keep 0 to 1.
  const uint64_t total = k + u;
  if (FInitialised && total > 0) {
    if (systemLoad) *systemLoad = Fraction(total > i ? total - i : 0, total);
    if (processLoad) *processLoad = Fraction(pk + pu, total);
  }
  FInitialised = 1;
}
