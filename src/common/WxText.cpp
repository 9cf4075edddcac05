/*
 * Moves text between wxString and the buffers of C-style callers, and unpacks file URLs and
 * colours. Conversions to and from UTF-16 pass through wide strings and the helpers of Utf.h,
 * while UTF-8 output goes through one bounded copy. Functions that fill a wxString from UTF-16, a
 * URL or the registry clear it first, so a refused input leaves it empty.
 */
#include "common/WxText.h"

#include <wx/colour.h>
#include <wx/filename.h>
#include <wx/string.h>

#include <cstring>
#include <strings.h>
#include <string>

#include "common/TextHelpers.h"
#include "common/Utf.h"

namespace {

// Copies UTF-8 bytes into a sized buffer, cut at a character boundary.
void CopyUtf8Bounded(std::string_view utf8, char* out, int size) {
  if (!out || size <= 0) return;
  out[0] = '\0';
  // One byte is held back for the terminator; with size 1 only the terminator is written.
  const std::size_t n = Utf8PrefixLength(utf8, static_cast<std::size_t>(size - 1));
  std::memcpy(out, utf8.data(), n);
  out[n] = '\0';
}

constexpr char kLocalhostPrefix[] = "file://localhost/";
constexpr char kEmptyHostPrefix[] = "file:///";
constexpr std::size_t kUrlMaxBytes = 8191;

}  // namespace

void WxFromUTF8(wxString& out, const char* text) {
  out = text ? wxString::FromUTF8(text) : wxString();
}

void WxToUTF8(const wxString& text, char* out, int size) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  CopyUtf8Bounded(std::string_view(utf8.data(), utf8.length()), out, size);
}

void WxToLocal(const wxString& text, char* out, int size) { WxToUTF8(text, out, size); }

int WxToUTF16(const wxString& text, char16_t* out) {
  if (!out) return -1;
  const std::wstring wide = text.ToStdWstring();
  const std::u16string u16 = WideToUtf16(wide);
  const std::size_t bytes = (u16.size() + 1) * sizeof(char16_t);
  // The limit counts the terminator: 1,023 units make exactly 2,048 bytes and return 2,046, while
  // 1,024 units are refused. A character above U+FFFF counts as two units.
  if (bytes > static_cast<std::size_t>(kWxUtf16BufferBytes)) {
    out[0] = 0;
    return -1;
  }
  std::memcpy(out, u16.data(), u16.size() * sizeof(char16_t));
  out[u16.size()] = 0;
  return static_cast<int>(u16.size() * sizeof(char16_t));
}

void WxFromUTF16(wxString& out, const char16_t* text) {
  out.clear();
  const std::size_t n = Utf16Length(text);
  if (n == 0 || n > 2047) return;
  out = wxString(Utf16ToWide(std::u16string_view(text, n)));
}

void GetFullFileName(const wxString& path, wxString& out) {
  const wxFileName name(path);
  // Only the last dot separates the extension, so "a/b.tar.gz" gives "b.tar.gz"; a path ending in
  // a separator gives just ".".
  out = name.GetName() + wxT(".") + name.GetExt();
}

void FileURLToPath(const wxString& url, wxString& out) {
  out.clear();
  const wxScopedCharBuffer buffer = url.utf8_str();
  std::string_view text(buffer.data(), buffer.length());
  if (text.size() > kUrlMaxBytes) text = text.substr(0, kUrlMaxBytes);

  std::size_t start;
  auto startsWithNoCase = [&](const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return text.size() >= n && ::strncasecmp(text.data(), prefix, n) == 0;
  };
  // sizeof counts the terminator, so subtracting 2 gives the index of the last '/': 18 - 2 = 16
  // for the localhost form and 9 - 2 = 7 for the other.
  if (startsWithNoCase(kLocalhostPrefix))
    start = sizeof(kLocalhostPrefix) - 2;  // keep the '/' that starts the path
  else if (startsWithNoCase(kEmptyHostPrefix))
    start = sizeof(kEmptyHostPrefix) - 2;
  else
    return;

  std::string path;
  path.reserve(text.size() - start);
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%') {
      path.push_back(c);
      continue;
    }
    if (i + 2 >= text.size()) continue;  // a '%' among the last two characters is dropped
    // Two hex digits make one byte: "%41" is 16 * 4 + 1 = 65, the letter A. A character such as
    // "%C3%A9" takes two rounds, so path holds raw bytes until the final conversion.
    const char decoded = static_cast<char>(16 * HexDigitValue(text[i + 1]) + HexDigitValue(text[i + 2]));
    if (decoded == '\0') return;  // a NUL would cut the path short: refuse
    path.push_back(decoded);
    i += 2;
  }
  out = wxString::FromUTF8(path.data(), path.size());
}

int GetShortPathANSI(const wxString& path, char* out, int size) {
  WxToLocal(path, out, size);
  return 1;
}

int ReadRegistryString(platform::HKEY root, const wxString& subkey, const wxString& name,
                       wxString& out) {
  out.clear();
  std::u16string value;
  const std::u16string key = WideToUtf16(subkey.ToStdWstring());
  const std::u16string valueName = WideToUtf16(name.ToStdWstring());
  if (!platform::RegistryReadString(root, key, valueName, value)) return 0;
  out = wxString(Utf16ToWide(value));
  return 1;
}

void WxColourToFloats(const wxColour& colour, float* rgba) {
  // Maps 0..255 to 0..1, so 51 gives 0.2; rgba must have room for four floats.
  rgba[0] = colour.Red() / 255.0f;
  rgba[1] = colour.Green() / 255.0f;
  rgba[2] = colour.Blue() / 255.0f;
  rgba[3] = colour.Alpha() / 255.0f;
}

void WxColourAlpha(const wxColour& colour, unsigned char* alpha) { *alpha = colour.Alpha(); }
