/*
 * Holds UTF-16 text in one heap buffer that ends in a zero unit, and builds comparison, search,
 * number and path functions on it. UTF-8, wide and toolkit text is converted on the way in, and
 * each constructor ends in assignUnits, which allocates the buffer. The length is not stored but
 * counted up to the terminator on each call, so code that changes the buffer must keep the
 * terminator in place. The path functions look for the last dot and the last separator and cut
 * their results with mid, which does the range checks.
 */
#include "common/QVString.h"

#include <wx/string.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <ostream>
#include <string>
#include <string_view>

#include "common/DebugLog.h"
#include "common/PathSeparator.h"
#include "common/Utf.h"
#include "platform/Locale.h"

namespace {

constexpr std::size_t kMaxUtf8Output = 4095;

// Units in this range are halves of a pair that encodes one character above U+FFFF; a half alone
// has no case, so the mappings pass it through.
bool IsSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Simple (one unit to one unit) case mapping, the same in every user locale.
char16_t FoldUnit(char16_t u) {
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? static_cast<char16_t>(u + 32) : u;
  if (IsSurrogate(u)) return u;
  const wint_t m = ::towlower_l(u, platform::Utf8CLocale());
  // A result above U+FFFF would need two units, so the unit then stays as it was and the text
  // keeps its length.
  return m <= 0xFFFF ? static_cast<char16_t>(m) : u;
}

char16_t UpperUnit(char16_t u) {
  if (u < 0x80) return (u >= 'a' && u <= 'z') ? static_cast<char16_t>(u - 32) : u;
  if (IsSurrogate(u)) return u;
  const wint_t m = ::towupper_l(u, platform::Utf8CLocale());
  return m <= 0xFFFF ? static_cast<char16_t>(m) : u;
}

std::u16string Folded(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& u : out) u = FoldUnit(u);
  return out;
}

// Orders by unit value, which is not character order: a pair starting with 0xD83D sorts before the
// single unit 0xFF01.
int CompareUnits(std::u16string_view a, std::u16string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The UTF-8 form cut to at most kMaxUtf8Output bytes, never inside a character.
std::string BoundedUtf8(std::u16string_view text) {
  std::string utf8 = Utf16ToUtf8(text);
  utf8.resize(Utf8PrefixLength(utf8, kMaxUtf8Output));
  return utf8;
}

}  // namespace

QVString::QVString() : QVString(u"", 0, 1) {}

QVString::QVString(const QVString& other)
    : QVString(other.FBuffer ? other.FBuffer : u"", other.length(), other.FCapacity) {}

QVString::QVString(const char* utf8) {
  const std::u16string u16 = Utf8ToUtf16(utf8 ? std::string_view(utf8) : std::string_view());
  const int n = static_cast<int>(u16.size());
  // Reserves one unit more than the text: "abc" gets capacity 4 here but 3 from the wide and
  // toolkit constructors.
  assignUnits(u16.data(), n, n + 1);
}

QVString::QVString(const wchar_t* text) {
  const std::u16string u16 = WideToUtf16(text ? std::wstring_view(text) : std::wstring_view());
  const int n = static_cast<int>(u16.size());
  assignUnits(u16.data(), n, n);
}

QVString::QVString(const wxString& text) {
  const std::u16string u16 = WideToUtf16(text.ToStdWstring());
  const int n = static_cast<int>(u16.size());
  assignUnits(u16.data(), n, n);
}

QVString::QVString(const char16_t* text, int length, int capacity) {
  assignUnits(text, length, capacity);
}

QVString::~QVString() {
  delete[] FBuffer;
  FBuffer = nullptr;
  FCapacity = 0;
}

// Expects an object without a buffer, since it frees none. The text needs no terminator: exactly
// length units are copied, which lets mid pass a place inside another text. The allocation holds
// one unit beyond capacity for the terminator.
void QVString::assignUnits(const char16_t* text, int length, int capacity) {
  if (capacity < length) capacity = length;
  FBuffer = new char16_t[static_cast<std::size_t>(capacity) + 1];
  FCapacity = capacity;
  std::memcpy(FBuffer, text, static_cast<std::size_t>(length) * sizeof(char16_t));
  FBuffer[length] = 0;
}

QVString& QVString::operator=(const QVString& other) {
  if (this == &other) {
    DebugLog("warning: operator= same object");
    return *this;
  }
  const int n = other.length();
  // An existing buffer is kept when it is at least as large as the other's capacity and text:
  // capacity 10 stays 10 when a text of capacity 4 is assigned.
  if (!FBuffer || FCapacity < other.FCapacity || FCapacity < n) {
    const int capacity = other.FCapacity > n ? other.FCapacity : n;
    delete[] FBuffer;
    FBuffer = new char16_t[static_cast<std::size_t>(capacity) + 1];
    FCapacity = capacity;
  }
  if (n > 0) std::memcpy(FBuffer, other.FBuffer, static_cast<std::size_t>(n) * sizeof(char16_t));
  FBuffer[n] = 0;
  return *this;
}

QVString& QVString::operator+=(const QVString& other) {
  if (!FBuffer) return *this;
  const int own = length();
  const int add = other.length();
  // Adds the capacities, not the lengths, so spare room adds up: 10 and 4 give 14 even for two
  // short texts.
  const int capacity = FCapacity + (other.FCapacity > add ? other.FCapacity : add);
  auto* buffer = new char16_t[static_cast<std::size_t>(capacity) + 1];
  std::memcpy(buffer, FBuffer, static_cast<std::size_t>(own) * sizeof(char16_t));
  if (add > 0)
    std::memcpy(buffer + own, other.FBuffer, static_cast<std::size_t>(add) * sizeof(char16_t));
  buffer[own + add] = 0;
  // Freed only after both copies, because other may be this same object.
  delete[] FBuffer;
  FBuffer = buffer;
  FCapacity = capacity;
  return *this;
}

void QVString::append(const QVString& other) {
  if (!FBuffer) {
    DebugLog("error: str should never be NULL");
    return;
  }
  *this += other;
}

QVString operator+(const QVString& a, const QVString& b) {
  QVString result(a);
  result += b;
  return result;
}

int QVString::length() const { return static_cast<int>(Utf16Length(FBuffer)); }

wxString QVString::toWxString() const {
  if (!FBuffer) return wxString();
  return wxString(Utf16ToWide(std::u16string_view(FBuffer, static_cast<std::size_t>(length()))));
}

int QVString::toUTF8(char* out, int size) const {
  if (!out || size <= 0) return 0;
  out[0] = '\0';
  if (!FBuffer) return 0;
  const std::string utf8 = Utf16ToUtf8(std::u16string_view(FBuffer, static_cast<std::size_t>(length())));
  const int needed = static_cast<int>(utf8.size()) + 1;
  // "abc" needs 4 bytes with its terminator, so a size of 4 is refused and a size of 5 is enough.
  if (needed > size - 1) return 0;
  std::memcpy(out, utf8.c_str(), static_cast<std::size_t>(needed));
  return needed;
}

int QVString::toInt() const {
  if (!FBuffer) return 0;
  const std::wstring wide = Utf16ToWide(std::u16string_view(FBuffer, static_cast<std::size_t>(length())));
  // Leading white space is skipped and reading stops at the first character that is no digit:
  // "12ab" gives 12, a text without a number 0. A long may be wider than an int, hence the clamp:
  // 3000000000 gives 2147483647.
  long v = ::wcstol_l(wide.c_str(), nullptr, 10, platform::Utf8CLocale());
  if (v > 2147483647L) v = 2147483647L;
  if (v < -2147483647L - 1) v = -2147483647L - 1;
  return static_cast<int>(v);
}

double QVString::toDouble() const {
  if (!FBuffer) return 0.0;
  const std::wstring wide = Utf16ToWide(std::u16string_view(FBuffer, static_cast<std::size_t>(length())));
  // The C numeric rules of this locale object keep '.' the decimal point.
  return ::wcstod_l(wide.c_str(), nullptr, platform::Utf8CLocale());
}

int QVString::compare(const QVString& other) const {
  return CompareUnits(FBuffer ? FBuffer : u"", other.FBuffer ? other.FBuffer : u"");
}

int QVString::compareNoCase(const QVString& other) const {
  return CompareUnits(Folded(FBuffer ? FBuffer : u""), Folded(other.FBuffer ? other.FBuffer : u""));
}

void QVString::makeLower() {
  if (!FBuffer) return;
  for (char16_t* p = FBuffer; *p; ++p) *p = FoldUnit(*p);
}

void QVString::makeUpper() {
  if (!FBuffer) return;
  for (char16_t* p = FBuffer; *p; ++p) *p = UpperUnit(*p);
}

int QVString::find(const QVString& pattern) const {
  if (!FBuffer || !pattern.FBuffer) return -1;
  const std::u16string_view text(FBuffer);
  const auto pos = text.find(std::u16string_view(pattern.FBuffer));
  return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

// An empty pattern is found at position 0 and so counts as contained.
int QVString::contains(const QVString& pattern) const { return find(pattern) >= 0 ? 1 : 0; }

int QVString::containsNoCase(const QVString& pattern) const {
  if (!FBuffer || !pattern.FBuffer) return 0;
  return Folded(FBuffer).find(Folded(pattern.FBuffer)) != std::u16string::npos ? 1 : 0;
}

int QVString::hasSpaceAtEnd() const {
  const int n = length();
  return (n > 0 && FBuffer[n - 1] == u' ') ? 1 : 0;
}

int QVString::hasSeparatorAtEnd() const {
  const int n = length();
  return (n > 0 && FBuffer[n - 1] == kPathSeparatorW) ? 1 : 0;
}

void QVString::addSeparatorAtEnd() {
  // An empty text has no separator at its end, so it becomes a lone separator.
  if (hasSeparatorAtEnd()) return;
  static const char16_t kSeparator[2] = {kPathSeparatorW, 0};
  *this += QVString(kSeparator, 1, 1);
}

int QVString::endsWith(const QVString& suffix) const {
  const int n = length();
  const int m = suffix.length();
  if (m > n) return 0;
  return std::u16string_view(FBuffer + (n - m), static_cast<std::size_t>(m)) ==
                 std::u16string_view(suffix.FBuffer ? suffix.FBuffer : u"", static_cast<std::size_t>(m))
             ? 1
             : 0;
}

QVString QVString::mid(int start, int count) const {
  const int n = length();
  // A start equal to the length is allowed and gives an empty text. In "abcdef", start 4 with
  // count 5 is cut to the 2 units "ef", and a negative count takes all units from start on.
  if (start < 0 || start > n) return QVString();
  if (count < 0) count = n - start;
  if (count <= 0) return QVString();
  if (count > n - start) count = n - start;
  return QVString(FBuffer + start, count, count);
}

QVString QVString::left(int n) const { return mid(0, n); }

// An n above the length makes the start negative, and mid then returns an empty text, not the
// whole one.
QVString QVString::right(int n) const { return mid(length() - n, n); }

int QVString::lastIndexOf(char16_t unit) const {
  for (int i = length() - 1; i >= 0; --i)
    if (FBuffer[i] == unit) return i;
  return -1;
}

QVString QVString::getExt() const {
  const int dot = lastIndexOf(u'.');
  if (dot < 0) return QVString();
  return mid(dot + 1, -1);
}

QVString QVString::getName() const {
  const int n = length();
  if (n == 0) return QVString();
  if (n == 1 && FBuffer[0] == kPathSeparatorW) return *this;
  int d = lastIndexOf(u'.');
  if (d < 0) d = n;
  // Without a separator s is -1, so the name starts at 0. With '/' as the separator, "/a/song.mp3"
  // has s 2 and d 7: four units from 3 on, "song".
  const int s = lastIndexOf(kPathSeparatorW);
  // A dot only in a folder name gives a negative count: the rest is taken.
  return mid(s + 1, d - s - 1);
}

QVString QVString::getPath() const {
  const int n = length();
  if (n == 0) return QVString();
  if (n == 1 && FBuffer[0] == kPathSeparatorW) return *this;
  const int s = lastIndexOf(kPathSeparatorW);
  if (s < 0) return QVString();
  return mid(0, s);
}

QVString QVString::getPathAndName() const {
  if (length() == 1 && FBuffer[0] == kPathSeparatorW) return *this;
  const QVString path = getPath();
  const QVString name = getName();
  if (path.length() == 0) return name;
  if (name.length() == 0) return path;
  static const char16_t kSeparator[2] = {kPathSeparatorW, 0};
  return path + QVString(kSeparator, 1, 1) + name;
}

QVString QVString::getNameAndExt() const {
  const QVString ext = getExt();
  if (ext.length() == 0) return getName();
  return getName() + QVString(u".", 1, 1) + ext;
}

void QVString::testFileFunctions() const {
  // Each converted string is a temporary that lives until its DebugLog call has returned, so the
  // c_str pointers stay valid for the call.
  auto utf8 = [](const QVString& s) {
    return BoundedUtf8(std::u16string_view(s.FBuffer ? s.FBuffer : u""));
  };
  DebugLog("testFileFunctions '%s' hasSeparatorAtEnd=%d", utf8(*this).c_str(), hasSeparatorAtEnd());
  DebugLog("  getExt() = '%s'", utf8(getExt()).c_str());
  DebugLog("  getName() = '%s'", utf8(getName()).c_str());
  DebugLog("  getPath() = '%s'", utf8(getPath()).c_str());
  DebugLog("  getPathAndName() = '%s'", utf8(getPathAndName()).c_str());
  DebugLog("  getNameAndExt() = '%s'", utf8(getNameAndExt()).c_str());
}

std::ostream& operator<<(std::ostream& stream, const QVString& text) {
  return stream << BoundedUtf8(std::u16string_view(text.FBuffer ? text.FBuffer : u""));
}
