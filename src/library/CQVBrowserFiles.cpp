// The browser's two files in the Database folder of the data folder:
// "lists.zrx" (every saved list with its display settings) and "favs.zrx"
// (the favourite folders), loaded into and saved from the browser's slots
// (their records: BrowserFileRecords).
#include <wx/filename.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/DebugLog.h"
#include "common/FileNoticeTexts.h"
#include "common/LanguageTexts.h"
#include "common/QVAtomicFile.h"
#include "common/QVFileNotices.h"
#include "common/QVFileSystem.h"
#include "common/XmlFile.h"
#include "library/BrowserFileRecords.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/ListFilePreload.h"
#include "skin/vocabulary/SkinActions.h"

namespace {

wxString WithSeparator(const wxString& folder) {
  if (!folder.empty() && folder.Last() == '/') return folder;
  return folder + "/";
}

bool EnsureFolder(const wxString& folder) {
  return wxFileName::DirExists(folder) || wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
}

}  // namespace

// ---------------------------------------------------------------- favourites

void CQVBrowser::LoadFavorites(const wxString& dataFolder) {
  const wxString path = WithSeparator(dataFolder) + "Database/favs.zrx";
  std::vector<TQVFavorite> favorites;
  if (!ReadFavoritesFile(path, &favorites)) {
    // Kept for the user, so the save at shutdown cannot overwrite it.
    QVFileSystem::SetAsideBadFile(path.utf8_str());
    return;
  }
  for (const TQVFavorite& favorite : favorites) AddFavorite(favorite.FName, favorite.FPath, favorite.FType, 0, 1);
  Repaint();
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
    if (favorite) WriteFavorite(out, *favorite);
  }
  out << "</favs>\n";
  out.KeepWhenUnchanged();
  if (!out.Commit()) DebugLog("browser: cannot write %s", path.utf8_str().data());
}

// ---------------------------------------------------------------- lists

void CQVBrowser::LoadLists(const wxString& dataFolder) {
  const wxString data = WithSeparator(dataFolder);
  LoadFavorites(dataFolder);
  ShowList(GetSlotList(FSlotDatabase), 0);
  const wxString listsPath = data + "Database/lists.zrx";
  std::vector<TQVListsEntry> entries;
  if (!ReadListsFile(listsPath, &entries)) {
    // A damaged file is kept and the lists come back from their own files,
    // so the save at shutdown writes them all again.
    // A lost one (a save that never got through) is rebuilt the same way.
    const bool exists = QVFileSystem::FileExists(listsPath.utf8_str()) != 0;
    if (!exists || QVFileSystem::SetAsideBadFile(listsPath.utf8_str())) RecoverLists(data);
    return;
  }
  ShowList(nullptr, 0);
  const int builtInSlots[5] = {-1, FSlotDatabase, FSlotExplorer, FSlotHistory, FSlotAutomix};
  for (const TQVListsEntry& entry : entries) {
    CQVAbstractList* list = nullptr;
    if (entry.FType == 0) {
      const int slot = NewPlaylist(entry.FName, nullptr);
      if (slot < 0) continue;
      list = FSlots[slot].FList;
    } else if (entry.FType >= 1 && entry.FType <= 4) {
      list = GetSlotList(builtInSlots[entry.FType]);
    }
    if (!list) continue;
    list->LoadListContents(ListsEntryFile(data, entry, list->GetName()), 1);
    ApplyListsEntry(*list, entry);
  }
  ShowList(GetSlotList(FSlotDatabase), 0);
  FSelectedRow = 1;
  Repaint();
}

void CQVBrowser::PreloadListFiles(const wxString& dataFolder) {
  const wxString data = WithSeparator(dataFolder);
  std::vector<TQVListsEntry> entries;
  if (!ReadListsFile(data + "Database/lists.zrx", &entries)) return;
  std::vector<std::string> paths;
  for (const TQVListsEntry& entry : entries) {
    // A built-in list's own name is a language text; its file is found
    // under the fixed name first, which is all a read ahead needs.
    const wxString file = ListsEntryFile(data, entry, entry.FName);
    if (!file.empty()) paths.push_back(file.utf8_string());
  }
  StartListFilePreload(paths);
}

void CQVBrowser::RecoverLists(const wxString& data) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator((data + "Playlists").utf8_string(), error)) {
    const std::string name = entry.path().filename().string();
    // What is not a regular file goes to the loader too, which sets it aside.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zrl") == 0) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  const int builtInSlots[5] = {-1, FSlotDatabase, FSlotExplorer, FSlotHistory, FSlotAutomix};
  std::vector<int> builtIn;
  for (int type = 1; type <= 4; ++type)
    if (QVFileSystem::FileExists((data + "Database/" + BuiltInListFileName(type) + ".zrl").utf8_str()))
      builtIn.push_back(type);
  if (files.empty() && builtIn.empty()) return;  // a first start
  ShowList(nullptr, 0);
  for (int type : builtIn)
    if (CQVAbstractList* list = GetSlotList(builtInSlots[type]))
      list->LoadListContents(data + "Database/" + BuiltInListFileName(type) + ".zrl", 1);
  int recovered = 0;
  for (const std::string& name : files) {
    const int slot = NewPlaylist(wxString::FromUTF8(name.substr(0, name.size() - 4)), nullptr);
    if (slot < 0) break;  // every slot taken
    GetSlotList(slot)->LoadListContents(data + "Playlists/" + wxString::FromUTF8(name), 1);
    ++recovered;
  }
  DebugLog("browser: lists rebuilt from their files (%d playlists)", recovered);
  NoteFileProblem(FormatFileNotice(TQVFileNoticeText::kListsRebuilt, {wxString::Format("%d", recovered)}));
  ShowList(GetSlotList(FSlotDatabase), 0);
  FSelectedRow = 1;
  Repaint();
}

void CQVBrowser::SaveLists(const wxString& dataFolder) {
  const wxString data = WithSeparator(dataFolder);
  SaveFavorites(dataFolder);
  const wxString path = data + "Database/lists.zrx";
  QVAtomicFile out;
  // Told with the other failed saves at the end of shutdown, not in a box of
  // its own halfway through.
  if (!EnsureFolder(data + "Database") || !EnsureFolder(data + "Playlists") || !OpenXmlWriter(out, path)) {
    NoteFileProblem(GetLanguageText(GetTextIdByName("txt_cant_save_database")) + " - " + path);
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
      file = data + "Database/" + BuiltInListFileName(type) + ".zrl";
    }
    WriteListsEntry(out, *list, type, numbered);
    if (!FRememberHistory && s == FSlotHistory) list->Clear();
    list->SaveListContents(file, 0);
  }
  out << "</lists>\n";
  out.KeepWhenUnchanged();
  if (!out.Commit())
    NoteFileProblem(GetLanguageText(GetTextIdByName("txt_cant_save_database")) + " - " + path);
  ShowList(shown, 0);
}
