/*
 * Fills fixed tables with the interface's texts from an XML language file and hands them out by
 * id. SetLanguageVocabulary must run before LoadLanguageFile, which needs the two look-ups to turn
 * the names in the file into table indexes; ApplyElement then stores one element's value at a
 * time. ScanLanguageFiles and CheckLanguageFile work without the look-ups: the first fills the
 * list behind GetLanguageFilePath, the second judges a single file. FillLanguageText stands apart
 * and touches no table.
 */
#include "common/LanguageTexts.h"

#include <libxml/tree.h>
#include <wx/choice.h>
#include <wx/string.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "common/DebugLog.h"
#include "common/FileNoticeTexts.h"
#include "common/PathSeparator.h"
#include "common/QVFileSystem.h"
#include "common/QVString.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"

namespace {

struct TQVLanguageEntry {
  wxString FLanguage;
  wxString FLocale;
  wxString FPath;
  int FTargetVersion = -1;
};

wxString g_languageTexts[kLanguageTextCount];
wxString g_actionLabels[kLanguageActionCount];
wxString g_actionHints[kLanguageActionCount];

// Only the first count entries belong to the last scan; the slots behind them may still hold files
// of an earlier, longer one.
struct {
  TQVLanguageEntry entries[kMaxLanguageFiles];
  int count = 0;
} g_languageList;

// Null until SetLanguageVocabulary runs. LoadLanguageFile tests both, so ApplyElement and
// SetActionText call them without a test of their own.
LanguageNameLookup g_textIdByName = nullptr;
LanguageNameLookup g_actionIdByName = nullptr;

constexpr char kRootName[] = "languagestrings";

struct DocFreer {
  void operator()(xmlDoc* document) const { CloseXmlFile(document); }
};
using XmlDocument = std::unique_ptr<xmlDoc, DocFreer>;

bool IsSupportedVersion(int version) {
  return version >= kLanguageOldestVersion && version <= kLanguageNewestVersion;
}

// Returns a reference, so an id out of range needs an object that outlives the call: the static
// empty string.
const wxString& Entry(const wxString* table, int count, int id) {
  static const wxString empty;
  return id >= 0 && id < count ? table[id] : empty;
}

void SetActionText(wxString* table, const char* action, const wxString& value) {
  const int id = g_actionIdByName(action);
  if (id <= 0 || id >= kLanguageActionCount) return;
  table[id] = value;
  // Both settings buttons show the same words.
  if (std::strcmp(action, "cfg") == 0) {
    // The twin is written at once, so a "cfg2" element later in the file still replaces it, while
    // an earlier one is overwritten here.
    const int twin = g_actionIdByName("cfg2");
    if (twin > 0 && twin < kLanguageActionCount) table[twin] = value;
  }
}

void ApplyElement(const xmlNode* node) {
  const bool isString = IsXmlElement(node, "string");
  const bool isLabel = IsXmlElement(node, "label");
  const bool isHint = IsXmlElement(node, "hint");
  if (!isString && !isLabel && !isHint) return;
  const XmlText action(GetXmlAttr(node, "action"));
  const XmlText value(GetXmlAttr(node, "value"));
  if (!action || !value) return;
  const wxString text = wxString::FromUTF8(XmlChars(value));
  if (isString) {
    const int id = g_textIdByName(XmlChars(action));
    // A name without a usable text id is tried as a file notice text; labels and hints have no
    // such second place to go.
    if (id > 0 && id < kLanguageTextCount)
      g_languageTexts[id] = text;
    else
      SetFileNoticeText(XmlChars(action), text);
  } else {
    SetActionText(isLabel ? g_actionLabels : g_actionHints, XmlChars(action), text);
  }
}

// The file's document when it parses and has the language root; else null.
XmlDocument ReadLanguageDocument(const char* path, xmlNode** root) {
  XmlDocument document(ReadXmlDocument(path));
  *root = document ? xmlDocGetRootElement(document.get()) : nullptr;
  // *root points into the document and is usable only while the returned owner lives. A null
  // return has already freed the document, so callers must test the result before they touch
  // *root.
  if (!IsXmlElement(*root, kRootName)) return nullptr;
  return document;
}

}  // namespace

void SetLanguageVocabulary(LanguageNameLookup textIdByName, LanguageNameLookup actionIdByName) {
  g_textIdByName = textIdByName;
  g_actionIdByName = actionIdByName;
}

void ScanLanguageFiles(const wxString& folder, wxChoice* choice) {
  wxString dir = folder;
  // Keeps the joined paths below free of a double separator. A lone separator, the root folder, is
  // not cut down to an empty string.
  if (dir.length() > 1 && dir.Last() == kPathSeparator) dir.RemoveLast();
  const wxScopedCharBuffer dirUtf8 = dir.utf8_str();
  // Listing a folder needs read permission and opening files in it needs search permission. The
  // test comes before Clear, so a failure leaves the old choice items in place.
  if (!QVFileSystem::IsFolder(dirUtf8.data()) || ::access(dirUtf8.data(), R_OK | X_OK) != 0)
    return;

  int count = 0;
  // Stays 0, the first item, unless an English file is listed.
  int englishIndex = 0;
  if (choice) choice->Clear();
  QVFileSystem::FindHandle find = nullptr;
  QVString name;
  int isFolder = 0;
  int more = QVFileSystem::FindFirstEntry(QVString(dir), QVString("*.xml"), &find, &name, &isFolder);
  // Stops at the array's capacity, so count is a valid index throughout the body. Skipped files do
  // not raise it, which keeps list indexes and choice items in step.
  for (; more && count < kMaxLanguageFiles;
       more = QVFileSystem::FindNextEntry(find, &name, &isFolder)) {
    if (isFolder) continue;
    const wxString path = dir + kPathSeparator + name.toWxString();
    xmlNode* root = nullptr;
    const XmlDocument document = ReadLanguageDocument(path.utf8_str().data(), &root);
    if (!document) continue;
    int hasLanguage = 0, hasLocale = 0;
    wxString language, locale;
    GetXmlAttrString(language, root, "language", &hasLanguage);
    if (!hasLanguage) continue;
    GetXmlAttrString(locale, root, "locale", &hasLocale);
    const int version = GetXmlAttrInt(root, "targetversion", nullptr);
    if (!IsSupportedVersion(version)) continue;
    // Only a file that is offered may be the one selected.
    if (language == "english") englishIndex = count;
    TQVLanguageEntry& entry = g_languageList.entries[count];
    entry.FLanguage = language;
    entry.FLocale = hasLocale ? locale : language;
    entry.FPath = path;
    entry.FTargetVersion = version;
    if (choice) choice->Append(entry.FLocale + " (" + language + ")");
    ++count;
  }
  QVFileSystem::FindClose(find);
  // Published after the loop; with no match it becomes 0, which empties the list although old
  // entries remain in the array.
  g_languageList.count = count;
  if (choice && count > 0) choice->SetSelection(englishIndex);
}

int CheckLanguageFile(const wxString& path, int deleteWhenInvalid) {
  const wxScopedCharBuffer file = path.utf8_str();
  // Comes before any use of reject, so a folder or other non-regular path is never removed,
  // whatever deleteWhenInvalid says.
  if (!QVFileSystem::IsRegularFile(file.data())) return 0;
  // The common way out for a failed check; it returns 0 so that a caller can leave with its
  // result. The document was parsed into memory, so the file can go while the document still
  // exists.
  auto reject = [&](const char* why) {
    if (deleteWhenInvalid) QVFileSystem::RemoveFileA(file.data());
    DebugLog("%s", why);
    return 0;
  };
  const XmlDocument document(ReadXmlDocument(file.data()));
  if (!document) return reject("lang: xml is bad formed");
  const xmlNode* root = xmlDocGetRootElement(document.get());
  if (!root) return reject("lang: xml root element does not exist");
  if (!IsXmlElement(root, kRootName)) return reject("lang: xml root element is not languagestrings");
  if (!IsSupportedVersion(GetXmlAttrInt(root, "targetversion", nullptr))) {
    char why[160];
    std::snprintf(why, sizeof why,
                  "lang: xml targetversion is not correct - _ZR_VERSION_=%d, "
                  "_ZR_OLDEST_COMPATIBLE_VERSION__LANGUAGE_=%d",
                  kLanguageNewestVersion, kLanguageOldestVersion);
    return reject(why);
  }
  return 1;
}

int LoadLanguageFile(const wxString& path) {
  if (!g_textIdByName || !g_actionIdByName) {
    DebugLog("error: language file read before the vocabulary was installed");
    return 0;
  }
  const wxScopedCharBuffer file = path.utf8_str();
  if (!QVFileSystem::IsRegularFile(file.data())) return 0;
  xmlNode* root = nullptr;
  const XmlDocument document = ReadLanguageDocument(file.data(), &root);
  if (!document) return 0;
  // Elements are applied in file order, so the last one for a name wins. The tables are not
  // cleared first: a text this file lacks keeps its value from an earlier load.
  for (const xmlNode* node = root->children; node; node = node->next) ApplyElement(node);
  return 1;
}

wxString GetLanguageText(int id) { return Entry(g_languageTexts, kLanguageTextCount, id); }

wxString GetActionLabel(int id) { return Entry(g_actionLabels, kLanguageActionCount, id); }

wxString GetActionHint(int id) { return Entry(g_actionHints, kLanguageActionCount, id); }

wxString GetLanguageFilePath(int i) {
  if (i < 0 || i >= g_languageList.count) return wxString();
  return g_languageList.entries[i].FPath;
}

// Walks the text once and never rescans inserted values, so a "%" inside a value stays plain. "%d
// of %d%%" with the values 3 and 7 gives "3 of 7%".
wxString FillLanguageText(const wxString& text, const std::vector<wxString>& values) {
  wxString out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.length(); ++i) {
    const wxUniChar c = text[i];
    // A "%" as the last character has nothing to convert and is copied like ordinary text.
    if (c != '%' || i + 1 >= text.length()) {
      out += c;
      continue;
    }
    const wxUniChar kind = text[i + 1];
    // Tested before the conversions, so "%%" uses up no value.
    if (kind == '%') {
      out += '%';
      ++i;
    } else if (next < values.size() && (kind == 'c' || kind == 'd' || kind == 'i' || kind == 's')) {
      out += values[next++];
      ++i;
    } else {
      // Copies just the "%"; the next round handles the character after it. "%5d" therefore comes
      // out unchanged and takes no value.
      out += c;
    }
  }
  return out;
}
