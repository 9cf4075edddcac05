/*
 * Keeps name/value texts in two parallel arrays and converts numbers, flags and colours to and
 * from text at the edges. The typed setters format their value and pass it to SetString, which
 * overwrites the first match or falls back to Add. The getters go through Find, and use the
 * caller's default only when the name is absent, not when its text is malformed.
 */
#include "common/QVAttributeBag.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/CNumbers.h"
#include "common/QVString.h"
#include "common/TextHelpers.h"
#include "common/Utf.h"

void QVAttributeBag::Add(const char* name, const char* value) {
  // A full bag drops the pair silently, also when the call came from a setter. Repeated names are
  // not checked: the later pair takes a slot, but Find stops at the earlier one.
  if (!name || !value || FCount >= kMaxPairs) return;
  FNames[FCount] = name;
  FValues[FCount] = value;
  ++FCount;
}

void QVAttributeBag::Clear() {
  for (int i = 0; i < FCount; ++i) {
    FNames[i].clear();
    FValues[i].clear();
  }
  FCount = 0;
}

// The pointer refers to the stored string, so it holds only until that value is changed or
// cleared.
const char* QVAttributeBag::Find(const char* name) const {
  if (!name) return nullptr;
  for (int i = 0; i < FCount; ++i)
    if (FNames[i] == name) return FValues[i].c_str();
  return nullptr;
}

void QVAttributeBag::SetString(const char* name, const char* value) {
  if (!name || !value) return;
  for (int i = 0; i < FCount; ++i) {
    if (FNames[i] == name) {
      FValues[i] = value;
      return;
    }
  }
  Add(name, value);
}

void QVAttributeBag::SetInt(const char* name, int value) {
  SetString(name, std::to_string(value).c_str());
}

void QVAttributeBag::SetBool(const char* name, int flag) { SetString(name, flag ? "yes" : "no"); }

void QVAttributeBag::SetFloat(const char* name, float value) {
  char text[64];
  // The largest float needs 39 digits before the point, so sign, point and 5 decimals fit; the
  // byte held back is for the terminator.
  const auto r = std::to_chars(text, text + sizeof text - 1, static_cast<double>(value),
                               std::chars_format::fixed, 5);
  *r.ptr = '\0';
  SetString(name, text);
}

void QVAttributeBag::SetColour(const char* name, float r, float g, float b, float a) {
  auto byte = [](float v) {
    // Rounds, then clamps: 0.5 gives 127.5, so 128, written 80; 1.2 gives 306, cut to 255.
    const long n = std::lround(static_cast<double>(v) * 255.0);
    return static_cast<unsigned>(n < 0 ? 0 : (n > 255 ? 255 : n));
  };
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
  SetString(name, text);
}

void QVAttributeBag::GetString(const char* name, char* out, int size, const char* defaultValue) const {
  if (!name || !out || size < 1) return;
  const char* value = Find(name);
  if (!value) value = defaultValue ? defaultValue : "";
  const std::size_t n = Utf8PrefixLength(value, static_cast<std::size_t>(size - 1));
  // memmove lets the caller pass out itself as the default.
  std::memmove(out, value, n);
  out[n] = '\0';
}

QVString QVAttributeBag::GetQVString(const char* name, const char* defaultValue) const {
  const char* value = Find(name);
  return QVString(value ? value : (defaultValue ? defaultValue : ""));
}

int QVAttributeBag::GetInt(const char* name, int defaultValue) const {
  const char* value = Find(name);
  return value ? ParseCInt(value) : defaultValue;
}

int QVAttributeBag::GetBool(const char* name, int defaultValue) const {
  const char* value = Find(name);
  if (!value) return defaultValue;
  // A value such as "1" gives 0 even when defaultValue is 1.
  return (::strcasecmp(value, "yes") == 0 || ::strcasecmp(value, "true") == 0) ? 1 : 0;
}

float QVAttributeBag::GetFloat(const char* name, float defaultValue) const {
  const char* value = Find(name);
  return value ? static_cast<float>(ParseCDouble(value)) : defaultValue;
}

void QVAttributeBag::GetColour(const char* name, float* rgba, const float* defaultRgba) const {
  if (!rgba) return;
  const char* value = Find(name);
  if (value) {
    ParseHexColourF(rgba, value);
  } else if (defaultRgba) {
    std::memcpy(rgba, defaultRgba, 4 * sizeof(float));
  } else {
    rgba[0] = rgba[1] = rgba[2] = 0.0f;
    rgba[3] = 1.0f;
  }
}

int QVAttributeBag::GetAlignment(const char* name, int defaultValue) const {
  const char* value = Find(name);
  return value ? ParseAlignment(value) : defaultValue;
}

int QVAttributeBag::GetFontStyle(const char* name, int defaultValue) const {
  const char* value = Find(name);
  return value ? ParseFontStyle(value) : defaultValue;
}
