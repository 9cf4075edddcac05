/*
 * Answers each registry read with "absent". The two roots are distinct non-null markers that
 * nothing here dereferences.
 */
#include "platform/Registry.h"

namespace platform {

const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{1});
const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{2});

bool RegistryReadString(HKEY, const std::u16string&, const std::u16string&,
                        std::u16string& value) {
  value.clear();
  return false;
}

}  // namespace platform
