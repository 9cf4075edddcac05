/*
 * Fixes number formatting for the process and builds, on first use, one shared locale object that
 * sets only character types.
 */
#include "platform/Locale.h"

#include <clocale>
#include <locale.h>

namespace platform {

void PinNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

locale_t Utf8CLocale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

}  // namespace platform
