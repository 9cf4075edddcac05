/*
 * Remembers the process-wide locale by name and sets it again in the destructor, even if the
 * switch failed.
 */
#include "support/ScopedLocale.h"

#include <clocale>

namespace hmtest {

ScopedLocale::ScopedLocale(const char* name) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied before the switch, as the next setlocale call may overwrite the returned string.
  FPrevious = previous ? previous : "C";
  FOk = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedLocale::~ScopedLocale() { std::setlocale(LC_ALL, FPrevious.c_str()); }

}  // namespace hmtest
