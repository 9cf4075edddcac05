/*
 * Reads numbers through one fixed locale, with integers going by way of long long, so "3000000000"
 * is still seen whole and comes back as INT_MAX.
 */
#include "common/CNumbers.h"

#include <climits>
#include <cstdlib>
#include <locale.h>

#include "platform/Locale.h"

int ParseCInt(const char* text) {
  if (!text) return 0;
  const long long v = ::strtoll_l(text, nullptr, 10, platform::Utf8CLocale());
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double ParseCDouble(const char* text) {
  if (!text) return 0.0;
  return ::strtod_l(text, nullptr, platform::Utf8CLocale());
}
