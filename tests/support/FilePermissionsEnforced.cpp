#include "support/FilePermissionsEnforced.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace hmtest {

namespace {

// The raw calls act on the calling thread only, which is what is wanted:
// threads started later inherit its set.
bool GetCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}

constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}  // namespace

FilePermissionsEnforced::FilePermissionsEnforced() {
  __user_cap_data_struct data[2] = {};
  if (!GetCaps(data)) return;
  if ((data[0].effective & kOverrides) == 0) {
    FOk = true;  // held to permissions already
    return;
  }
  FOldEffective = data[0].effective;
  data[0].effective &= ~kOverrides;
  FDropped = FOk = SetCaps(data);
}

FilePermissionsEnforced::~FilePermissionsEnforced() {
  if (!FDropped) return;
  __user_cap_data_struct data[2] = {};
  if (!GetCaps(data)) return;
  data[0].effective = FOldEffective;
  SetCaps(data);
}

}  // namespace hmtest
