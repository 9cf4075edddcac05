// The browser's two files in the Database folder of the data folder:
// "lists.zrx" (every saved list with its display settings) and "favs.zrx"
// (the favourite folders), and the file names of the lists.
#include <libxml/tree.h>
#include <wx/filename.h>

#include <set>
#include <string>
#include <vector>

#include "common/DebugLog.h"
#include "common/LanguageTexts.h"
#include "common/QVAtomicFile.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/StandardDialogs.h"

namespace {

// Longest file name stem: the name plus ".zrl" (and a collision number) must
// fit the 255 bytes a Linux file name may have.
constexpr size_t kListFileStemLimit = 200;

// File names of the built-in lists by lists.zrx type (1 to 4). They do not
// depend on the language: a language text never becomes part of a path.
const char* const kBuiltInFileNames[5] = {"", "Database", "Explorer", "History", "Automix"};

wxString WithSeparator(const wxString& folder) {
  if (!folder.empty() && folder.Last() == '/') return folder;
  return folder + "/";
}

std::string Escaped(const wxString& text) {
  const std::string utf8 = text.utf8_string();
  std::string out(utf8.size() * 6 + 1, '\0');
  EscapeXmlText(utf8.c_str(), out.data(), static_cast<int>(out.size()));
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

void WriteText(std::ostream& out, const char* name, const wxString& value) {
  out << name << "=\"" << Escaped(value) << "\" ";
}

void WriteInt(std::ostream& out, const char* name, int value) { out << name << "=\"" << value << "\" "; }

bool EnsureFolder(const wxString& folder) {
  return wxFileName::DirExists(folder) || wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
}

// The values of one list element of lists.zrx.
struct TListEntry {
  wxString FName;
  wxString FFile;
  int FType = -1;
  int FMainCursor = -1;
  int FNextCursor = -1;
  int FSortBlocked = -1;
  int FResizeBlocked = -1;
  int FSortColumn = -1;
  int FSortAscending = -1;
  int FView[4] = {-1, -1, -1, -1};
  int FWidth[kListColumnCount] = {};
  int FVisible[kListColumnCount] = {};
};

const char* const kViewNames[4] = {"sliderposhoriz", "dataoffsethoriz", "sliderposvert", "dataoffsetvert"};

TListEntry ReadListEntry(const xmlNode* node) {
  TListEntry entry;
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

void ApplyListEntry(CQVAbstractList& list, const TListEntry& entry) {
  list.SetMainCursor(entry.FMainCursor);
  list.SetNextCursor(entry.FNextCursor);
  list.FColumnSortingLocked = entry.FSortBlocked;
  list.FColumnSizesLocked = entry.FResizeBlocked;
  list.SetSortState(entry.FSortColumn, entry.FSortAscending != 0 ? 1 : -1);
  for (int i = 0; i < 4; ++i) list.FViewPositions[i] = entry.FView[i];
  for (int n = 0; n < kListColumnCount && n < list.GetColumnCount(); ++n) {
    TQVListColumn& column = list.GetColumn(n);
    if (n == entry.FSortColumn) column.FSortIndicator = entry.FSortAscending != 0 ? 1 : 2;
    if (entry.FWidth[n] > 10) {
      column.FWidth = entry.FWidth[n];
      column.FVisible = entry.FVisible[n];
    } else {
      column.FVisible = 1;
    }
  }
}

void WriteListEntry(std::ostream& out, CQVAbstractList& list, int type, const wxString& file) {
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
  if (!file.empty()) WriteText(out, "file", file);
  out << "/>\n";
}

}  // namespace

bool IsSafeListFileName(const wxString& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (wxUniChar c : name)
    if (c == '/' || c == '\\' || c.GetValue() < 0x20 || c.GetValue() == 0x7F) return false;
  return name.Find("..") == wxNOT_FOUND;
}

wxString MakeListFileName(const wxString& name) {
  std::string bytes = name.utf8_string();
  if (bytes.size() > 2047) bytes.resize(2047);
  if (bytes.size() > kListFileStemLimit) bytes.resize(kListFileStemLimit);
  for (char& c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
                      u == '_' || u == '.' || u == '(' || u == ')' || u == ' ';
    if (!kept) c = '_';
  }
  return wxString::FromUTF8(bytes);
}

// ---------------------------------------------------------------- favourites

void CQVBrowser::LoadFavorites(const wxString& dataFolder) {
  const wxString path = WithSeparator(dataFolder) + "Database/favs.zrx";
  xmlDoc* document = ReadXmlDocument(path.utf8_str());
  if (!document) return;
  const xmlNode* root = xmlDocGetRootElement(document);
  if (root && IsXmlElement(root, "favs")) {
    for (const xmlNode* node = root->children; node; node = node->next) {
      if (!IsXmlElement(node, "fav")) continue;
      wxString name;
      wxString folder;
      const int type = GetXmlAttrInt(node, "type", nullptr);
      GetXmlAttrString(folder, node, "path", nullptr);
      GetXmlAttrString(name, node, "name", nullptr);
      AddFavorite(name, folder, type, 0, 1);
    }
    Repaint();
  }
  CloseXmlFile(document);
}

void CQVBrowser::SaveFavorites(const wxString& dataFolder) {
  const wxString folder = WithSeparator(dataFolder) + "Database";
  const wxString path = folder + "/favs.zrx";
  QVAtomicFile out;
  if (!EnsureFolder(folder) || !OpenXmlWriter(out, path)) {
    DebugLog("browser: cannot write %s", path.utf8_str().data());
    return;
  }
  out << "<favs version=\"100\">\n";
  for (const auto& favorite : FFavorites) {
    if (!favorite) continue;
    out << "<fav ";
    WriteText(out, "name", favorite->FName);
    WriteText(out, "path", favorite->FPath);
    WriteInt(out, "type", favorite->FType);
    out << "/>\n";
  }
  out << "</favs>\n";
  if (!out.Commit()) DebugLog("browser: cannot write %s", path.utf8_str().data());
}

// ---------------------------------------------------------------- lists

void CQVBrowser::LoadLists(const wxString& dataFolder) {
  const wxString data = WithSeparator(dataFolder);
  LoadFavorites(dataFolder);
  ShowList(GetSlotList(FSlotDatabase), 0);
  xmlDoc* document = ReadXmlDocument((data + "Database/lists.zrx").utf8_str());
  if (!document) return;
  const xmlNode* root = xmlDocGetRootElement(document);
  if (!root || !IsXmlElement(root, "lists")) {
    CloseXmlFile(document);
    return;
  }
  ShowList(nullptr, 0);
  const int builtInSlots[5] = {-1, FSlotDatabase, FSlotExplorer, FSlotHistory, FSlotAutomix};
  for (const xmlNode* node = root->children; node; node = node->next) {
    if (!IsXmlElement(node, "list")) continue;
    const TListEntry entry = ReadListEntry(node);
    CQVAbstractList* list = nullptr;
    wxString file;
    if (entry.FType == 0) {
      const int slot = NewPlaylist(entry.FName, nullptr);
      if (slot < 0) continue;
      list = FSlots[slot].FList;
      // A numbered name written for two lists sharing a name; anything that
      // could leave the Playlists folder is ignored.
      const bool ownFile = !entry.FFile.empty() && IsSafeListFileName(entry.FFile) && entry.FFile.EndsWith(".zrl");
      if (!entry.FFile.empty() && !ownFile)
        DebugLog("browser: list file name \"%s\" refused", entry.FFile.utf8_str().data());
      file = data + "Playlists/" + (ownFile ? entry.FFile : MakeListFileName(list->GetName()) + ".zrl");
    } else if (entry.FType >= 1 && entry.FType <= 4) {
      list = GetSlotList(builtInSlots[entry.FType]);
      if (!list) continue;
      file = data + "Database/" + kBuiltInFileNames[entry.FType] + ".zrl";
      // Files saved under the list's own (language) name are still read, but
      // only a plain name: no separator, no "..".
      if (!wxFileName::FileExists(file)) {
        if (IsSafeListFileName(entry.FName))
          file = data + "Database/" + entry.FName + ".zrl";
        else
          DebugLog("browser: list name \"%s\" refused as a file name", entry.FName.utf8_str().data());
      }
    } else {
      continue;
    }
    list->LoadListContents(file, 1);
    ApplyListEntry(*list, entry);
  }
  CloseXmlFile(document);
  ShowList(GetSlotList(FSlotDatabase), 0);
  FSelectedRow = 1;
  Repaint();
}

void CQVBrowser::SaveLists(const wxString& dataFolder) {
  const wxString data = WithSeparator(dataFolder);
  SaveFavorites(dataFolder);
  const wxString path = data + "Database/lists.zrx";
  QVAtomicFile out;
  if (!EnsureFolder(data + "Database") || !EnsureFolder(data + "Playlists") || !OpenXmlWriter(out, path)) {
    ShowMessageBox(GetLanguageText(GetTextIdByName("txt_cant_save_database")) + " - " + path, wxString());
    return;
  }
  out << "<lists version=\"100\">\n";
  CQVAbstractList* shown = FShownList;
  ShowList(nullptr, 0);
  std::set<wxString> usedFiles;
  for (int s = 0; s < kBrowserSlotCount; ++s) {
    CQVAbstractList* list = FSlots[s].FList;
    if (!list || !FSlots[s].FPersistent) continue;
    int type = 0;
    if (s == FSlotDatabase) type = 1;
    if (s == FSlotHistory) type = 3;
    if (s == FSlotAutomix) type = 4;
    wxString file;
    wxString numbered;
    if (type == 0) {
      // Two lists whose names give one file name would overwrite each other:
      // the later one gets a number, kept in the element's "file" attribute.
      const wxString stem = MakeListFileName(list->GetName());
      file = stem + ".zrl";
      for (int n = 2; usedFiles.count(file); ++n) file = wxString::Format("%s (%d).zrl", stem, n);
      if (file != stem + ".zrl") numbered = file;
      usedFiles.insert(file);
      file = data + "Playlists/" + file;
    } else {
      file = data + "Database/" + kBuiltInFileNames[type] + ".zrl";
    }
    WriteListEntry(out, *list, type, numbered);
    if (!FRememberHistory && s == FSlotHistory) list->Clear();
    list->SaveListContents(file, 0);
  }
  out << "</lists>\n";
  if (!out.Commit())
    ShowMessageBox(GetLanguageText(GetTextIdByName("txt_cant_save_database")) + " - " + path, wxString());
  ShowList(shown, 0);
}
