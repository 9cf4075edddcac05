#pragma once
// Toolkit strings that test how text survives conversion and escaping:
// markup and control characters, characters outside the BMP, U+FFFE and
// U+FFFF, a lone surrogate (which UTF-8 cannot carry), an embedded NUL and a
// text longer than any file field.
#include <wx/string.h>

#include <vector>

namespace hmtest {

inline std::vector<wxString> AwkwardTexts() {
  const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  const wchar_t nonCharacters[] = {L'x', static_cast<wchar_t>(0xFFFE), static_cast<wchar_t>(0xFFFF), L'y', 0};
  return {
      wxString(),
      wxString("plain text 123"),
      wxString::FromUTF8("Bj\xC3\xB6rk \xE2\x82\xAC \xF0\x9F\x8E\xB5 \xED\x9F\xBF \xC3\xA9t\xC3\xA9"),
      wxString("<a href=\"x\">'&'</a>\t\n\r\x01\x1F\x7F"),
      wxString(nonCharacters),
      wxString(surrogate),
      wxString(L"before", 6) + wxString(L"\0after", 6),
      wxString(5000, wxUniChar(0x20AC)),
  };
}

}  // namespace hmtest
