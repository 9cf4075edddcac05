#pragma once
// The common library's own wide string: UTF-16 text in an owned buffer with a
// capacity that never shrinks, UTF-8 in and out, and the parts of a path.
// Lengths and capacity count UTF-16 units. Paths split at kPathSeparator.
#include <iosfwd>

class wxString;

class QVString {
 public:
  QVString();
  QVString(const QVString& other);
  explicit QVString(const char* utf8);
  explicit QVString(const wchar_t* text);
  explicit QVString(const wxString& text);
  ~QVString();

  QVString& operator=(const QVString& other);
  QVString& operator+=(const QVString& other);
  void append(const QVString& other);
  friend QVString operator+(const QVString& a, const QVString& b);

  int length() const;
  int capacity() const { return FCapacity; }
  const char16_t* data() const { return FBuffer; }
  wxString toWxString() const;
  // Writes UTF-8 and its terminator when they fit in size - 1 bytes and returns
  // the bytes written with the terminator; else empties out and returns 0.
  int toUTF8(char* out, int size) const;
  int toInt() const;
  double toDouble() const;

  // Code-unit order; the no-case forms compare after simple case folding.
  int compare(const QVString& other) const;
  int compareNoCase(const QVString& other) const;
  void makeLower();
  void makeUpper();
  int contains(const QVString& pattern) const;
  int containsNoCase(const QVString& pattern) const;
  int find(const QVString& pattern) const;
  int hasSpaceAtEnd() const;
  int hasSeparatorAtEnd() const;
  void addSeparatorAtEnd();
  int endsWith(const QVString& suffix) const;

  QVString mid(int start, int count) const;
  QVString left(int n) const;
  QVString right(int n) const;

  QVString getExt() const;
  QVString getName() const;
  QVString getPath() const;
  QVString getPathAndName() const;
  QVString getNameAndExt() const;
  // Logs the path parts of this text.
  void testFileFunctions() const;

  friend std::ostream& operator<<(std::ostream& stream, const QVString& text);

 private:
  QVString(const char16_t* text, int length, int capacity);
  void assignUnits(const char16_t* text, int length, int capacity);
  int lastIndexOf(char16_t unit) const;

  char16_t* FBuffer = nullptr;
  int FCapacity = 0;
};
