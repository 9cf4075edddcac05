/*
 * Holds typed settings in memory and moves them to and from an XML file. The setters build a whole
 * entry and hand it to Store, which replaces the map entry, marks the store dirty and then runs
 * the callback. Load feeds the file's entries through the same setters, so the callback runs for
 * them too. Save writes only when the dirty flag is set and clears it after a successful commit.
 */
#include "common/QVPreferences.h"

#include <libxml/tree.h>
#include <wx/string.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "common/DebugLog.h"
#include "common/QVAtomicFile.h"
#include "common/QVFileSystem.h"
#include "common/Utf.h"
#include "common/WxText.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"

namespace {

constexpr std::size_t kMaxTextBytes = kPrefTextSize - 1;

// text cut to 127 bytes without splitting a character: a split character
// would make the file unreadable at the next start.
std::string_view CutText(const char* text) {
  const std::string_view whole(text ? text : "");
  return whole.substr(0, Utf8PrefixLength(whole, kMaxTextBytes));
}

void WriteEscaped(QVAtomicFile& out, const char* text) {
  // The longest predefined XML entities, such as the one for a double quote, take six characters,
  // so a 127-byte text gets 127 * 6 + 1 = 763 bytes, terminator included.
  std::vector<char> buffer(std::strlen(text) * 6 + 1);
  EscapeXmlText(text, buffer.data(), static_cast<int>(buffer.size()));
  out << buffer.data();
}

}  // namespace

QVPreferences::QVPreferences(const char* path, QVPrefChangeCallback callback)
    : FHasPath(path != nullptr), FPath(path ? path : ""), FCallback(callback) {}

QVPreferences::~QVPreferences() = default;

const TQVPrefEntry* QVPreferences::Find(const char* name) const {
  if (!name) return nullptr;
  const auto it = FEntries.find(name);
  return it == FEntries.end() ? nullptr : &it->second;
}

const char* QVPreferences::PathOrOwn(const char* path) const {
  if (path) return path;
  // FHasPath keeps a null constructor path apart from an empty one, which FPath alone could not
  // do.
  return FHasPath ? FPath.c_str() : nullptr;
}

void QVPreferences::Store(const char* name, const TQVPrefEntry& entry, int onlyIfAbsent,
                          int notifyArg) {
  if (!name || !*name) {
    DebugLog("error: preference without a name");
    return;
  }
  // Leaves before the dirty flag and the callback, so a default that is not needed has no effect
  // at all.
  if (onlyIfAbsent && Find(name)) return;
  // The callback gets copies: it may store other values (or reload the whole
  // store) before it returns, which can move or drop the map's entries.
  const std::string nameCopy(name);
  const TQVPrefEntry entryCopy = entry;
  FEntries[nameCopy] = entryCopy;
  // Set before the callback runs, so a Save made inside it writes the new value and the flag it
  // clears stays cleared.
  FDirty = 1;
  if (FCallback) {
    FCallback(this, nameCopy.c_str(), entryCopy.type, entryCopy.intValue, entryCopy.floatValue,
              entryCopy.text, notifyArg);
  }
}

void QVPreferences::SetInt(const char* name, int value, int onlyIfAbsent, int notifyArg) {
  TQVPrefEntry entry;
  entry.type = kPrefTypeInt;
  entry.intValue = value;
  Store(name, entry, onlyIfAbsent, notifyArg);
}

void QVPreferences::SetFloat(const char* name, float value, int onlyIfAbsent, int notifyArg) {
  TQVPrefEntry entry;
  entry.type = kPrefTypeFloat;
  entry.floatValue = value;
  Store(name, entry, onlyIfAbsent, notifyArg);
}

void QVPreferences::SetString(const char* name, const char* text, int onlyIfAbsent,
                              int notifyArg) {
  TQVPrefEntry entry;
  entry.type = kPrefTypeString;
  const std::string_view cut = CutText(text);
  std::memcpy(entry.text, cut.data(), cut.size());
  // The cut is at most 127 bytes, so the terminator lands at index 127 at the latest.
  entry.text[cut.size()] = '\0';
  Store(name, entry, onlyIfAbsent, notifyArg);
}

void QVPreferences::SetWxString(const char* name, const wxString& text, int onlyIfAbsent,
                                int notifyArg) {
  // The temporary UTF-8 buffer lives until the end of this statement, which covers the whole
  // SetString call, callback included.
  SetString(name, text.utf8_str().data(), onlyIfAbsent, notifyArg);
}

int QVPreferences::GetInt(const char* name, int* out) const {
  if (out) *out = 0;
  const TQVPrefEntry* entry = Find(name);
  if (!out || !entry || entry->type != kPrefTypeInt) return 0;
  *out = entry->intValue;
  return 1;
}

int QVPreferences::GetFloat(const char* name, float* out) const {
  if (out) *out = 0.0f;
  const TQVPrefEntry* entry = Find(name);
  if (!out || !entry || entry->type != kPrefTypeFloat) return 0;
  *out = entry->floatValue;
  return 1;
}

int QVPreferences::GetString(const char* name, char* out) const {
  if (!out) return 0;
  out[0] = '\0';
  const TQVPrefEntry* entry = Find(name);
  if (!entry || entry->type != kPrefTypeString) return 0;
  // Copies all 128 bytes, not just the text up to its terminator, so a smaller buffer would be
  // overrun even by a short text.
  std::memcpy(out, entry->text, sizeof entry->text);
  return 1;
}

int QVPreferences::GetWxString(const char* name, wxString* out) const {
  if (!out) return 0;
  out->clear();
  char text[kPrefTextSize];
  if (!GetString(name, text)) return 0;
  WxFromUTF8(*out, text);
  return 1;
}

int QVPreferences::GetType(const char* name) const {
  const TQVPrefEntry* entry = Find(name);
  return entry ? entry->type : 0;
}

int QVPreferences::Load(const char* path) {
  const char* file = PathOrOwn(path);
  if (!file || !QVFileSystem::FileExists(file)) return 0;
  xmlDoc* document = nullptr;
  xmlNode* root = nullptr;
  if (!OpenXmlFile(file, "preferences", &document, &root, 0)) {
    // Keep what the user had: the next Save would otherwise replace it with
    // nothing but defaults. A folder in its place goes aside as well, or no
    // Save could ever write the file.
    QVFileSystem::SetAsideBadFile(file);
    return 0;
  }

  FEntries.clear();
  // Set here as well as in Store, so that a file without usable entries also leaves the store
  // dirty.
  FDirty = 1;
  for (const xmlNode* node = root->children; node; node = node->next) {
    if (!IsXmlElement(node, "pref")) continue;
    const int type = GetXmlAttrInt(node, "type", nullptr);
    const XmlText rawName(GetXmlAttr(node, "name"));
    // Names are cut like texts, so two names equal in their first 127 bytes become one entry, and
    // the later one in the file wins.
    const std::string name(CutText(XmlChars(rawName)));
    if (name.empty()) continue;
    switch (type) {
      case kPrefTypeInt:
        SetInt(name.c_str(), GetXmlAttrInt(node, "value", nullptr), 0, 0);
        break;
      case kPrefTypeFloat:
        SetFloat(name.c_str(), GetXmlAttrFloat(node, "value", nullptr), 0, 0);
        break;
      case kPrefTypeString: {
        const XmlText value(GetXmlAttr(node, "value"));
        if (value) SetString(name.c_str(), XmlChars(value), 0, 0);
        break;
      }
      // An entry of unknown type is not stored, so it will be absent from the next file written.
      default:
        break;
    }
  }
  CloseXmlFile(document);
  return 1;
}

int QVPreferences::Save(const char* path) {
  if (!FDirty) return 1;
  const char* file = PathOrOwn(path);
  if (!file) {
    DebugLog("error: preferences have no file to be saved in");
    return 0;
  }
  QVAtomicFile out;
  if (!OpenXmlWriterA(out, file)) return 0;
  out << "<preferences version=\"100\">\n";
  for (const auto& [name, entry] : FEntries) {
    out << "\t<pref name=\"";
    WriteEscaped(out, name.c_str());
    out << "\" value=\"";
    switch (entry.type) {
      case kPrefTypeInt: out << entry.intValue; break;
      case kPrefTypeFloat: out << entry.floatValue; break;
      default: WriteEscaped(out, entry.text); break;
    }
    // The type numbers are part of the file format: Load switches on them, so renumbering the
    // constants would change the meaning of files already written.
    out << "\" type=\"" << entry.type << "\" />\n";
  }
  out << "</preferences>\n";
  // Clean only once the new file is known to be complete on disk.
  if (!out.Commit()) return 0;
  FDirty = 0;
  return 1;
}
