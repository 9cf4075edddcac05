#pragma once
// The one store of user settings: a map from a setting name to an integer, a
// float or a short text, kept in an XML file. Every stored change runs one
// change callback, which is where a setting takes effect. The store keeps
// whatever names it is given and writes them all back. GUI thread only.
#include <map>
#include <string>

class wxString;
class QVPreferences;

// Entry types.
constexpr int kPrefTypeInt = 1;
constexpr int kPrefTypeFloat = 2;
constexpr int kPrefTypeString = 3;
// Size of a text entry and of the buffer GetString fills: at most 127 bytes
// of UTF-8 and a terminator.
constexpr int kPrefTextSize = 128;

struct TQVPrefEntry {
  int type = 0;
  int intValue = 0;        // integer entries only; 0 otherwise
  float floatValue = 0.0f; // float entries only; 0 otherwise
  char text[kPrefTextSize] = {};  // text entries only; empty otherwise
};

// Runs after every stored change with the stored value: an integer change has
// (1, value, 0.0, ""), a float (2, 0, value, ""), a text (3, 0, 0.0, text).
// notifyArg is the setter's: 1 when the change comes from the options dialog.
// name and text are copies, so the callback may set other names (or this
// one) itself. Its result is ignored.
using QVPrefChangeCallback = int (*)(QVPreferences* store, const char* name, int type,
                                     int intValue, float floatValue, const char* text,
                                     int notifyArg);

class QVPreferences {
 public:
  // Nothing is read; path (UTF-8) may be null.
  QVPreferences(const char* path, QVPrefChangeCallback callback);
  // Does not save.
  ~QVPreferences();
  QVPreferences(const QVPreferences&) = delete;
  QVPreferences& operator=(const QVPreferences&) = delete;

  // With onlyIfAbsent non-zero nothing happens when the name holds a value of
  // any type. Otherwise the entry is replaced whole (a new type replaces the
  // old one), the store becomes dirty and the callback runs, also when the
  // value did not change. A null text stores ""; a text longer than 127
  // bytes keeps its first 127 bytes, cut before a character that would not
  // fit whole. A null or empty name is refused (logged).
  void SetInt(const char* name, int value, int onlyIfAbsent, int notifyArg);
  void SetFloat(const char* name, float value, int onlyIfAbsent, int notifyArg);
  void SetString(const char* name, const char* text, int onlyIfAbsent, int notifyArg);
  void SetWxString(const char* name, const wxString& text, int onlyIfAbsent, int notifyArg);

  // Getters clear *out first and return 1 only for an entry of their own
  // type; there is no conversion between types. GetString needs
  // kPrefTextSize bytes at out; a null out gives 0.
  int GetInt(const char* name, int* out) const;
  int GetFloat(const char* name, float* out) const;
  int GetString(const char* name, char* out) const;
  int GetWxString(const char* name, wxString* out) const;
  // 1, 2 or 3; 0 when there is no entry.
  int GetType(const char* name) const;

  // Reads the file at path (the store's own path when null). On success every
  // entry is replaced by the file's, each stored through its setter in file
  // order with notifyArg 0, the store is dirty and the result is 1. A missing
  // file gives 0 silently. A file that is there but cannot be read as
  // preferences is logged and set aside as path + ".bad" (so that the next
  // save cannot overwrite it); the result is 0 and the entries stay as they
  // were.
  int Load(const char* path);
  // Writes the file (atomically) when the store is dirty; 1 when it was
  // written or there was nothing to write. 0 when it could not be written,
  // and the store stays dirty so a later Save tries again.
  int Save(const char* path);

  int IsDirty() const { return FDirty; }

 private:
  void Store(const char* name, const TQVPrefEntry& entry, int onlyIfAbsent, int notifyArg);
  const TQVPrefEntry* Find(const char* name) const;
  const char* PathOrOwn(const char* path) const;

  int FDirty = 0;
  bool FHasPath = false;
  std::string FPath;
  QVPrefChangeCallback FCallback = nullptr;
  std::map<std::string, TQVPrefEntry> FEntries;
};
