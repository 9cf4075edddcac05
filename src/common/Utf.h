#pragma once
// UTF-8, UTF-16 and UTF-32 (wchar_t) conversions. Invalid input never fails:
// a malformed sequence or an unpaired surrogate becomes U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view text);

// Length of the longest prefix of `text` that is at most `maxBytes` long and
// does not end inside a multi-byte character.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);

// Byte length of the well-formed UTF-8 character that starts at text[i]; 0
// when the bytes there do not form one (or i is past the end).
std::size_t Utf8CharLength(std::string_view text, std::size_t i);

// Appends the 1-4 byte form of cp (below 0x110000; a surrogate gets the
// three-byte form of its value).
void AppendUtf8(std::string& out, char32_t cp);

// Length of a NUL-terminated UTF-16 text; 0 for null.
std::size_t Utf16Length(const char16_t* text);
