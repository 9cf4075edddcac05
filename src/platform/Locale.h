#pragma once
#include <locale.h>

// Numbers in our files never follow the user's locale. The toolkit sets the C
// library locale from the environment when it starts; call this right after.

namespace platform {

// Sets LC_NUMERIC back to "C" for the whole process.
void PinNumericLocale();

// A C.UTF-8 locale object for locale-independent character classification and
// case mapping (towlower_l, towupper_l); falls back to the "C" locale.
// Created once; never freed.
locale_t Utf8CLocale();

}  // namespace platform
