/*
 * Percent-encodes and decodes text byte by byte, and tests text for a true value or for control
 * characters. The bytes are taken as unsigned before any range test, so UTF-8 text counts neither
 * as negative values nor as control characters.
 */
#include "channel/LHUrlText.h"

#include <cctype>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string LHUrlDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "%41" becomes "A", while "%4" and "%zz" are copied through, because an escape is taken only
    // when both digits exist and are valid.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string LHUrlEncode(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    // The 0x80 bound keeps a locale from letting accented bytes pass as letters; a space becomes
    // "%20".
    if (b < 0x80 && std::isalnum(b)) {
      out += c;
    } else {
      out += '%';
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  }
  return out;
}

int IsTrueText(const std::string& text) {
  if (text.empty()) return 0;
  const char c = text[0];
  return c == '1' || c == 'T' || c == 'Y' || c == 't' || c == 'y' ? 1 : 0;
}

int HasControlCharacters(const std::string& text) {
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return 1;
  }
  return 0;
}
