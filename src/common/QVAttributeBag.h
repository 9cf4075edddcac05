#pragma once
// Up to 100 name/value texts of one skin or XML element, in insertion order.
// Names may repeat; every lookup compares bytes exactly and takes the first
// match. Values are texts; the typed setters and getters convert them.
// One bag belongs to one thread.
#include <string>

class QVString;

class QVAttributeBag {
 public:
  static constexpr int kMaxPairs = 100;

  QVAttributeBag() = default;
  QVAttributeBag(const QVAttributeBag& other) = default;
  QVAttributeBag& operator=(const QVAttributeBag& other) = default;
  ~QVAttributeBag() = default;

  // Appends a pair; ignored when either text is null or the bag is full.
  void Add(const char* name, const char* value);
  void Clear();

  // Replaces the value of the first pair with that name, else appends.
  void SetString(const char* name, const char* value);
  void SetInt(const char* name, int value);
  void SetBool(const char* name, int flag);
  void SetFloat(const char* name, float value);
  // Components 0..1, written "#RRGGBBAA".
  void SetColour(const char* name, float r, float g, float b, float a);

  // Copies the value, or else the default, into out, cut to size - 1 bytes at
  // a character boundary. A null name or out, or a size below 1, does nothing.
  void GetString(const char* name, char* out, int size, const char* defaultValue) const;
  QVString GetQVString(const char* name, const char* defaultValue) const;
  int GetInt(const char* name, int defaultValue) const;
  // 1 for "yes" or "true" in any case, 0 for any other value.
  int GetBool(const char* name, int defaultValue) const;
  float GetFloat(const char* name, float defaultValue) const;
  // Four floats 0..1; when absent the default, or opaque black without one.
  void GetColour(const char* name, float* rgba, const float* defaultRgba) const;
  int GetAlignment(const char* name, int defaultValue) const;
  int GetFontStyle(const char* name, int defaultValue) const;

 private:
  // The value of the first pair with that name, or null.
  const char* Find(const char* name) const;

  int FCount = 0;
  std::string FNames[kMaxPairs];
  std::string FValues[kMaxPairs];
};
