/*
 * Small helpers that trim, change case, search and copy C strings, format numbers and deck times,
 * and turn skin keywords and colours into values. Most tolerate null text, but output buffers
 * carry no size, so the caller must provide enough room. Colour parsing builds on HexDigitValue,
 * and the codes from ParseAlignment are the ones GetAlignedOffset switches on.
 */
#include "common/TextHelpers.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
// The cast matters: isspace is undefined for negative values, which bytes above 127 give where
// char is signed.
bool IsCSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsTrimChar(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Removes leading and trailing characters matching `trim` in place.
template <typename Pred>
void TrimInPlace(char* text, Pred trim) {
  if (!text) return;
  char* start = text;
  while (*start && trim(*start)) ++start;
  std::size_t n = std::strlen(start);
  while (n > 0 && trim(start[n - 1])) --n;
  // The ranges overlap when leading characters were dropped, so memcpy would not do. Text made up
  // only of trim characters ends with n 0 and becomes empty.
  std::memmove(text, start, n);
  text[n] = '\0';
}
}  // namespace

// source and destination may be the same buffer, since the copy is a memmove. A null source gives
// an empty text.
void TrimSpacesCopy(const char* source, char* destination) {
  if (!destination) return;
  if (!source) {
    destination[0] = '\0';
    return;
  }
  while (*source && IsCSpace(*source)) ++source;
  std::size_t n = std::strlen(source);
  while (n > 0 && IsCSpace(source[n - 1])) --n;
  std::memmove(destination, source, n);
  destination[n] = '\0';
}

void TrimSpaces(char* text) { TrimInPlace(text, IsCSpace); }

void TrimWhitespace(char* text) { TrimInPlace(text, IsTrimChar); }

void ToUpperInPlace(char* text) {
  if (!text) return;
  for (; *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

void ToLowerInPlace(char* text) {
  if (!text) return;
  for (; *text; ++text) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

void ReplaceStringCopy(char** slot, const char* text) {
  if (!slot) return;
  // The old text is freed before the new one is copied, so text must not point into *slot.
  std::free(*slot);
  *slot = text ? ::strdup(text) : nullptr;
}

// Works on lowered local copies and leaves the arguments unchanged. An empty pattern matches every
// non-null text.
int StrStrNoCase(const char* text, const char* pattern) {
  if (!text || !pattern) return 0;
  char a[512];
  char b[512];
  std::snprintf(a, sizeof a, "%s", text);
  std::snprintf(b, sizeof b, "%s", pattern);
  ToLowerInPlace(a);
  ToLowerInPlace(b);
  return std::strstr(a, b) ? 1 : 0;
}

// A character that is no hex digit counts as 0, so callers cannot tell it from '0'.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// The returned position lets calls be chained to pack several terminated texts back to back.
// Neither pointer may be null, and the buffers must not overlap.
char* CopyTextReturnEnd(char* destination, const char* source) {
  const std::size_t n = std::strlen(source) + 1;
  std::memcpy(destination, source, n);
  return destination + n;
}

void FormatTwoDigits(int number, char* out) {
  if (!out) return;
  std::sprintf(out, number < 10 ? "0%d" : "%d", number);
}

void FormatTimeText(int64_t position, int rate, char* out, int tenths) {
  if (!out) return;
  // A rate below 100 would make the divisor below zero.
  if (position < 0 || rate < 100) {
    out[0] = '\0';
    return;
  }
  // Whole hundredths of a second, cut off rather than rounded. At rate 44100, position 3329550 /
  // 441 gives 7550: 1 minute, 15 seconds and 50 hundredths, shown as "01:15.50", or "01:15.5" with
  // tenths.
  const int64_t h = position / (rate / 100);
  const int64_t minutes = h / 6000;
  const int64_t seconds = h / 100 - minutes * 60;
  if (tenths)
    std::sprintf(out, "%02lld:%02lld.%lld", static_cast<long long>(minutes),
                 static_cast<long long>(seconds), static_cast<long long>((h % 100) / 10));
  else
    std::sprintf(out, "%02lld:%02lld.%02lld", static_cast<long long>(minutes),
                 static_cast<long long>(seconds), static_cast<long long>(h % 100));
}

void ParseHexColour(const char* text, unsigned char* r, unsigned char* g,
                    unsigned char* b, unsigned char* a) {
  *r = *g = *b = 0;
  *a = 255;
  if (!text) return;
  const std::size_t n = std::strlen(text);
  if (n < 7 || text[0] != '#') return;
  auto byte = [&](int i) {
    // Two digits make one byte: "7F" gives 16 * 7 + 15 = 127.
    return static_cast<unsigned char>(16 * HexDigitValue(text[i]) + HexDigitValue(text[i + 1]));
  };
  *r = byte(1);
  *g = byte(3);
  *b = byte(5);
  // Alpha needs both of its digits, hence at least 9 characters; with 8 it stays 255.
  if (n > 8) *a = byte(7);
}

void ParseHexColourF(float* rgba, const char* text) {
  unsigned char c[4];
  ParseHexColour(text, &c[0], &c[1], &c[2], &c[3]);
  for (int i = 0; i < 4; ++i) rgba[i] = c[i] / 255.0f;
}

int ParseAlignment(const char* text) {
  if (!text) return -1;
  // The index in this table is the returned code, so its order must stay in step with the cases in
  // GetAlignedOffset.
  static const char* const kNames[] = {"center", "top", "topright", "right", "bottomright",
                                       "bottom", "bottomleft", "left", "topleft"};
  for (int i = 0; i < 9; ++i)
    if (::strcasecmp(text, kNames[i]) == 0) return i;
  return -1;
}

int ParseFontStyle(const char* text) {
  if (!text) return -1;
  if (::strcasecmp(text, "bold") == 0) return 0;
  if (::strcasecmp(text, "italic") == 0) return 1;
  if (::strcasecmp(text, "italicbold") == 0 || ::strcasecmp(text, "bolditalic") == 0) return 2;
  return -1;
}

// Places an inner box within an outer one by sharing out the spare space, then adds the offsets.
// With widths 100 and 40, code 3 gives x = 60 and code 0 gives x = 30. Code 8 and unknown codes
// fall to the default, the top left corner. A larger inner box makes the spare space negative and
// sticks out.
void GetAlignedOffset(int alignment, float outerWidth, float outerHeight, float innerWidth,
                      float innerHeight, float* x, float* y, float xOffset, float yOffset) {
  const float dx = outerWidth - innerWidth;
  const float dy = outerHeight - innerHeight;
  float px = 0;
  float py = 0;
  switch (alignment) {
    case 0: px = dx / 2; py = dy / 2; break;
    case 1: px = dx / 2; py = 0; break;
    case 2: px = dx; py = 0; break;
    case 3: px = dx; py = dy / 2; break;
    case 4: px = dx; py = dy; break;
    case 5: px = dx / 2; py = dy; break;
    case 6: px = 0; py = dy; break;
    case 7: px = 0; py = dy / 2; break;
    default: break;
  }
  *x = px + xOffset;
  *y = py + yOffset;
}

// All four edges count as inside, so left 0 and right 10 cover 11 columns.
int IsPointInRect(int x, int y, int left, int top, int right, int bottom) {
  return (left <= x && x <= right && top <= y && y <= bottom) ? 1 : 0;
}
