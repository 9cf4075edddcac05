/*
 * Turns list and favourite records into XML elements and back, and works out which file holds a
 * list's content. Reading goes through ReadRoot, which accepts a document only with the expected
 * root element; the records are then filled from attributes, and ApplyListsEntry copies a list
 * record onto a live list. The writers emit one element per call, so the caller supplies the
 * enclosing root. File names taken from a record are checked before they become part of a path.
 */
#include "library/BrowserFileRecords.h"

#include <libxml/tree.h>

#include <cstdio>
#include <string>

#include "common/DebugLog.h"
#include "common/QVFileSystem.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"
#include "library/CQVAbstractList.h"

namespace {

// Longest file name stem: the name plus ".zrl" (and a collision number) must
// fit the 255 bytes a Linux file name may have.
constexpr size_t kListFileStemLimit = 200;

// Indexed by list type. Slot 0 is a filler: type 0 lists are named individually and live in
// another folder.
const char* const kBuiltInFileNames[5] = {"", "Database", "Explorer", "History", "Automix"};

// The position in this table is the index into FView and FViewPositions; reader and writer share
// it, so a reordering would change the meaning of saved files.
const char* const kViewNames[4] = {"sliderposhoriz", "dataoffsethoriz", "sliderposvert", "dataoffsetvert"};

std::string Escaped(const wxString& text) {
  std::string out;
  AppendXmlEscaped(out, text.utf8_string().c_str());
  return out;
}

// The trailing space separates attributes, so calls can follow one another and the element can be
// closed straight after the last.
void WriteText(std::ostream& out, const char* name, const wxString& value) {
  out << name << "=\"" << Escaped(value) << "\" ";
}

void WriteInt(std::ostream& out, const char* name, int value) { out << name << "=\"" << value << "\" "; }

TQVListsEntry ReadListsEntry(const xmlNode* node) {
  TQVListsEntry entry;
  GetXmlAttrString(entry.FName, node, "name", nullptr);
  GetXmlAttrString(entry.FFile, node, "file", nullptr);
  entry.FType = GetXmlAttrInt(node, "type", nullptr);
  entry.FMainCursor = GetXmlAttrInt(node, "maincursor", nullptr);
  entry.FNextCursor = GetXmlAttrInt(node, "nextcursor", nullptr);
  entry.FSortBlocked = GetXmlAttrInt(node, "columnsortblocked", nullptr);
  entry.FResizeBlocked = GetXmlAttrInt(node, "columnresizeblocked", nullptr);
  entry.FSortColumn = GetXmlAttrInt(node, "sortcolumn", nullptr);
  entry.FSortAscending = GetXmlAttrInt(node, "sortascending", nullptr);
  for (int i = 0; i < 4; ++i) entry.FView[i] = GetXmlAttrInt(node, kViewNames[i], nullptr);
  for (int n = 0; n < kListColumnCount; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "columnwidth%d", n);
    entry.FWidth[n] = GetXmlAttrInt(node, name, nullptr);
    std::snprintf(name, sizeof name, "columnvisible%d", n);
    entry.FVisible[n] = GetXmlAttrInt(node, name, nullptr);
  }
  return entry;
}

// The document's root when the file parses and the root is rootName; the
// document is then the caller's to close.
const xmlNode* ReadRoot(const wxString& path, const char* rootName, xmlDoc** document) {
  *document = ReadXmlDocument(path.utf8_str());
  const xmlNode* root = *document ? xmlDocGetRootElement(*document) : nullptr;
  if (root && IsXmlElement(root, rootName)) return root;
  if (*document) CloseXmlFile(*document);
  *document = nullptr;
  return nullptr;
}

}  // namespace

bool IsSafeListFileName(const wxString& name) {
  // An empty name is refused too, as it would leave a path with nothing but the extension.
  if (name.empty() || name == "." || name == "..") return false;
  for (wxUniChar c : name)
    if (c == '/' || c == '\\' || c.GetValue() < 0x20 || c.GetValue() == 0x7F) return false;
  // Two dots in a row are refused anywhere, so "a..b" fails although it names no parent folder.
  return name.Find("..") == wxNOT_FOUND;
}

wxString MakeListFileName(const wxString& name) {
  std::string bytes = name.utf8_string();
  // The limit counts bytes and may cut a multi-byte character in half. That does no harm, as the
  // loop below replaces each byte outside ASCII.
  if (bytes.size() > kListFileStemLimit) bytes.resize(kListFileStemLimit);
  for (char& c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
                      u == '_' || u == '.' || u == '(' || u == ')' || u == ' ';
    // Works byte by byte: a two-byte letter becomes two underscores, and "a/b" becomes "a_b". The
    // result is plain ASCII, so the conversion back cannot fail, but different list names may end
    // up equal.
    if (!kept) c = '_';
  }
  return wxString::FromUTF8(bytes);
}

// Gives an empty string, not null, for a type outside 1 to 4.
const char* BuiltInListFileName(int type) { return type >= 1 && type <= 4 ? kBuiltInFileNames[type] : ""; }

int ReadListsFile(const wxString& path, std::vector<TQVListsEntry>* entries) {
  // Cleared before the file is opened, so a failed read leaves no old entries. A result of 1 with
  // an empty vector means a valid file without lists.
  entries->clear();
  xmlDoc* document = nullptr;
  const xmlNode* root = ReadRoot(path, "lists", &document);
  if (!root) return 0;
  for (const xmlNode* node = root->children; node; node = node->next)
    if (IsXmlElement(node, "list")) entries->push_back(ReadListsEntry(node));
  CloseXmlFile(document);
  return 1;
}

void ApplyListsEntry(CQVAbstractList& list, const TQVListsEntry& entry) {
  list.SetMainCursor(entry.FMainCursor);
  list.SetNextCursor(entry.FNextCursor);
  list.FColumnSortingLocked = entry.FSortBlocked;
  list.FColumnSizesLocked = entry.FResizeBlocked;
  // The file holds ascending as 1 or 0, while the list takes a direction of 1 or -1; the column
  // indicator below uses a third coding, 1 for ascending and 2 for descending.
  list.SetSortState(entry.FSortColumn, entry.FSortAscending != 0 ? 1 : -1);
  for (int i = 0; i < 4; ++i) list.FViewPositions[i] = entry.FView[i];
  // Bounded by the list as well as the record, since a list may have fewer columns than the record
  // holds.
  for (int n = 0; n < kListColumnCount && n < list.GetColumnCount(); ++n) {
    TQVListColumn& column = list.GetColumn(n);
    if (n == entry.FSortColumn) column.FSortIndicator = entry.FSortAscending != 0 ? 1 : 2;
    // A stored width of 10 or less is not applied: the column keeps its present width and is
    // shown, even if the record says hidden. A width of 80 is applied together with the stored
    // visibility.
    if (entry.FWidth[n] > 10) {
      column.FWidth = entry.FWidth[n];
      column.FVisible = entry.FVisible[n];
    } else {
      column.FVisible = 1;
    }
  }
}

void WriteListsEntry(std::ostream& out, CQVAbstractList& list, int type, const wxString& file) {
  out << "<list ";
  WriteText(out, "name", list.GetName());
  WriteInt(out, "type", type);
  WriteInt(out, "maincursor", list.GetMainCursor());
  WriteInt(out, "nextcursor", list.GetNextCursor());
  WriteInt(out, "columnsortblocked", list.FColumnSortingLocked);
  WriteInt(out, "columnresizeblocked", list.FColumnSizesLocked);
  WriteInt(out, "sortcolumn", list.GetSortColumn());
  WriteInt(out, "sortascending", list.GetSortDirection() > 0 ? 1 : 0);
  for (int i = 0; i < 4; ++i) WriteInt(out, kViewNames[i], list.FViewPositions[i]);
  for (int n = 0; n < kListColumnCount; ++n) {
    const TQVListColumn& column = list.GetColumn(n);
    char name[32];
    std::snprintf(name, sizeof name, "columnwidth%d", n);
    WriteInt(out, name, column.FWidth);
    std::snprintf(name, sizeof name, "columnvisible%d", n);
    WriteInt(out, name, column.FVisible);
  }
  // Left out when there is no separate name; ListsEntryFile then derives the file from the list's
  // name or type.
  if (!file.empty()) WriteText(out, "file", file);
  out << "/>\n";
}

// data is joined without a separator, so it must already end in one. listName counts only for type
// 0; built-in lists use the name in the record.
wxString ListsEntryFile(const wxString& data, const TQVListsEntry& entry, const wxString& listName) {
  if (entry.FType == 0) {
    // A numbered name written for two lists sharing a name; anything that
    // could leave the Playlists folder is ignored.
    const bool ownFile = !entry.FFile.empty() && IsSafeListFileName(entry.FFile) && entry.FFile.EndsWith(".zrl");
    if (!entry.FFile.empty() && !ownFile)
      DebugLog("browser: list file name \"%s\" refused", entry.FFile.utf8_str().data());
    // A stored "Mix2.zrl" is used as it stands; with no stored file, a list called "A/B" gives
    // "Playlists/A_B.zrl".
    return data + "Playlists/" + (ownFile ? entry.FFile : MakeListFileName(listName) + ".zrl");
  }
  // Must come before the table lookup below, which has no slot for other types. The empty string
  // tells the caller that there is no file.
  if (entry.FType < 1 || entry.FType > 4) return wxString();
  const wxString file = data + "Database/" + kBuiltInFileNames[entry.FType] + ".zrl";
  // Anything at the fixed name is the list's file: the loader sets aside what
  // is not a readable one.
  if (QVFileSystem::FileExists(file.utf8_str())) return file;
  // Files saved under the list's own (language) name are still read, but
  // only a plain name: no separator, no "..".
  if (IsSafeListFileName(entry.FName)) return data + "Database/" + entry.FName + ".zrl";
  DebugLog("browser: list name \"%s\" refused as a file name", entry.FName.utf8_str().data());
  // The fixed path is returned even though nothing exists there yet.
  return file;
}

int ReadFavoritesFile(const wxString& path, std::vector<TQVFavorite>* favorites) {
  // Follows the same contract as ReadListsFile: emptied first, 0 for an unreadable file or a wrong
  // root, 1 otherwise even with no favourites.
  favorites->clear();
  xmlDoc* document = nullptr;
  const xmlNode* root = ReadRoot(path, "favs", &document);
  if (!root) return 0;
  for (const xmlNode* node = root->children; node; node = node->next) {
    // Text nodes, such as the line breaks between elements, and elements of another name are
    // skipped.
    if (!IsXmlElement(node, "fav")) continue;
    TQVFavorite favorite;
    favorite.FType = GetXmlAttrInt(node, "type", nullptr);
    GetXmlAttrString(favorite.FPath, node, "path", nullptr);
    GetXmlAttrString(favorite.FName, node, "name", nullptr);
    favorites->push_back(favorite);
  }
  CloseXmlFile(document);
  return 1;
}

// Uses the attribute names that ReadFavoritesFile looks up; since they are found by name, their
// order here is free.
void WriteFavorite(std::ostream& out, const TQVFavorite& favorite) {
  out << "<fav ";
  WriteText(out, "name", favorite.FName);
  WriteText(out, "path", favorite.FPath);
  WriteInt(out, "type", favorite.FType);
  out << "/>\n";
}
