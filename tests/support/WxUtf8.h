#pragma once
// A UTF-8 string (a path, a tag) as the toolkit's string, for the tests.
#include <wx/string.h>

#include <string>

namespace hmtest {

inline wxString Wx(const std::string& utf8) { return wxString::FromUTF8(utf8.c_str()); }

}  // namespace hmtest
