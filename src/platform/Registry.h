#pragma once
// The settings registry of the original desktop platform does not exist here.
// Readers keep their shape and always hear "absent"; values that matter are
// application settings instead.
#include <cstdint>
#include <string>

namespace platform {

using HKEY = struct RegistryRoot*;
extern const HKEY HKEY_LOCAL_MACHINE;
extern const HKEY HKEY_CURRENT_USER;

// Returns false: no key can be opened. `value` is cleared.
bool RegistryReadString(HKEY root, const std::u16string& subkey,
                        const std::u16string& name, std::u16string& value);

}  // namespace platform
