#pragma once
// A toolkit string as UTF-8 bytes of any length (file names for the C
// library, zip and tag libraries), without the fixed buffers of WxToUTF8.
#include <wx/string.h>

#include <string>

inline std::string ToUtf8(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}
