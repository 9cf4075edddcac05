/*
 * Keeps the library tree, the lists attached to its nodes and the favourites, and carries a
 * selection in the tree over to the playlist view. Changes go into FTree by node id and mark the
 * flat table dirty; Flatten then copies the tree into FFlat, and RecomputeRows fills FRows with
 * the indexes of entries not hidden under a collapsed one. A node reaches its list through a slot
 * number into FSlots, whose lists the browser owns and deletes. CollectLoaderResults has to be
 * called repeatedly, since it both moves loaded rows into the lists and times the scan window.
 */
#include "library/CQVBrowser.h"

#include <dirent.h>
#include <sys/stat.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "common/DriveTable.h"
#include "common/LanguageTexts.h"
#include "library/CQVAbstractList.h"
#include "library/ITunesLibrary.h"
#include "platform/UserFolders.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/StandardDialogs.h"

namespace {

CQVBrowser* g_browser = nullptr;
TQVBrowserPlaylistHooks g_playlistHooks;

// Sub-folders of one opened folder that are probed for sub-folders of their
// own, and the entries read per probe: opening a folder of thousands of
// folders, or one on a slow share, stays quick. Folders past the bound show
// as expandable; opening one reads it.
constexpr int kClassifyFolderLimit = 256;
constexpr int kClassifyEntryLimit = 2000;


bool IsFolder(const std::string& folder, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  // Some file systems leave the type unknown, and a link tells nothing of its target, so both go
  // on to stat. It follows links: a link to a folder counts as a folder, a broken one does not.
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
  struct stat info {};
  return stat((folder + "/" + entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Leaves out "." and ".." as well as hidden names; without this a folder would list itself and its
// parent as children.
bool IsListed(const char* name) { return name[0] != '.'; }

// 1 when folder can be opened and holds at least one listed sub-folder
// among its first kClassifyEntryLimit entries.
bool HasSubFolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  int read = 0;
  while (const dirent* entry = readdir(dir)) {
    // Counts every entry read, hidden ones and plain files too: the 2000th is still examined, the
    // 2001st ends the loop.
    if (++read > kClassifyEntryLimit) break;
    if (IsListed(entry->d_name) && IsFolder(folder, entry)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

void SetBrowserPlaylistHooks(const TQVBrowserPlaylistHooks& hooks) { g_playlistHooks = hooks; }

CQVBrowser* GetBrowser() { return g_browser; }

// FFlat and FRows get their full size here and are refilled in place, so a pointer into FFlat
// stays valid memory, but the entry it points at changes with the next Flatten.
CQVBrowser::CQVBrowser(wxWindow* parent, int controlId, int deck, CQVPlaylist* playlist, int flags)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY),
      FPlaylist(playlist),
      FTree(std::make_unique<TQVBrowserTree>()),
      FFlat(kBrowserMaxRows),
      FRows(kBrowserMaxRows, 0) {
  (void)flags;
  FFontColor = FFontColorSelected = FSliderColor = FSliderBorderColor = *wxRED;
  FBorderActiveColor = *wxBLACK;
  // Has to be set before BuildTree, which needs it for the folders under Explorer. Trailing
  // separators are trimmed, but a home of "/" alone is kept.
  FHomeFolder = wxGetHomeDir();
  while (FHomeFolder.length() > 1 && FHomeFolder.Last() == FSeparator) FHomeFolder.RemoveLast();
  CreateMenus();
  InstallDropTarget();
  g_browser = this;
  // Comes last because it ends in Repaint, which draws, and so relies on the fields set above.
  BuildTree();
}

CQVBrowser::~CQVBrowser() {
  // A browser made later may have taken the pointer over; only the one it names clears it.
  if (g_browser == this) g_browser = nullptr;
  // The scan window's button calls back into this object, so the window is dismissed before the
  // lists go.
  if (FScanWindow) FScanWindow->Dismiss();
  FScanWindow = nullptr;
  ReleaseText();
  FTree.reset();
  for (TQVListSlot& slot : FSlots) {
    delete slot.FList;
    slot.FList = nullptr;
  }
}

CQVAbstractList* CQVBrowser::GetSlotList(int slot) const {
  // The range check lets callers pass the -1 of a node without a list and get null.
  return slot >= 0 && slot < kBrowserSlotCount ? FSlots[slot].FList : nullptr;
}

void CQVBrowser::ShowList(CQVAbstractList* list, int force) {
  // Recorded even when no hook or view is there, because DeleteList and SelectNode compare against
  // it.
  FShownList = list;
  if (g_playlistHooks.FSetList && FPlaylist) g_playlistHooks.FSetList(FPlaylist, list, force);
}

void CQVBrowser::RepaintPlaylist() {
  if (g_playlistHooks.FRepaint && FPlaylist) g_playlistHooks.FRepaint(FPlaylist);
}

void CQVBrowser::Repaint() {
  // Forces a new flattening, so callers need not have marked their change themselves.
  FFlatDirty = 1;
  Draw();
  if (FIsDrawable) Refresh(false);
}

// ---------------------------------------------------------------- flat table

void CQVBrowser::Flatten() {
  FFlatCount = 0;
  // The rows are indexes into the old table, so they are void as soon as it is refilled.
  FRowCount = 0;
  FTree->Walk([this](const TQVBrowserTreeItem& item, int depth) {
    // Tree items past kBrowserMaxRows get no flat entry, so FindEntry and the rows do not know
    // them, though they stay in the tree.
    if (FFlatCount >= kBrowserMaxRows) return;
    TQVFlatEntry& entry = FFlat[FFlatCount++];
    entry.FId = item.FId;
    entry.FDepth = depth;
    entry.FRow = item.FRow;
  });
  FFlatDirty = 0;
  FRowsDirty = 1;
}

// Needs a parent to come before its children in FFlat. With depths 0, 1, 2, 3, 1 and the second
// entry collapsed, the threshold drops to 1 there, the entries of depth 2 and 3 are skipped, and
// the last one, of depth 1, is shown again.
void CQVBrowser::RecomputeRows(int measure) {
  FRowCount = 0;
  // 1000 acts as no limit: nothing is hidden until a collapsed entry lowers it to its own depth.
  int threshold = 1000;
  for (int i = 0; i < FFlatCount; ++i) {
    TQVFlatEntry& entry = FFlat[i];
    if (entry.FDepth > threshold) continue;
    FRows[FRowCount++] = i;
    if (measure) MeasureLabel(entry.FRow);
    threshold = entry.FRow.FExpanded ? 1000 : entry.FDepth;
  }
  FRowsDirty = 0;
}

void CQVBrowser::RefreshRows() {
  // Outside a pointer move even a clean table is flattened again. The rows follow only when the
  // control is drawable; until then Flatten leaves FRowCount at 0 and no node has a row.
  if (!FInPointerMove || FFlatDirty) Flatten();
  if (FIsDrawable && FRowsDirty) RecomputeRows(0);
}

const TQVFlatEntry* CQVBrowser::FindEntry(int nodeId) {
  // During a pointer move the lookup takes the tables as they stand, dirty or not, so it does not
  // renumber rows while the move is being handled.
  if (FFlatDirty && !FInPointerMove) RefreshRows();
  if (nodeId < 0) {
    if (FSelectedRow < 0 || FSelectedRow >= FRowCount) return nullptr;
    return &FFlat[FRows[FSelectedRow]];
  }
  for (int i = 0; i < FFlatCount; ++i)
    if (FFlat[i].FId == nodeId) return &FFlat[i];
  return nullptr;
}

int CQVBrowser::FindRowOfNode(int nodeId) {
  if (FFlatDirty && !FInPointerMove) RefreshRows();
  for (int r = 0; r < FRowCount; ++r)
    if (FFlat[FRows[r]].FId == nodeId) return r;
  return -1;
}

// Stores an edited copy of an entry by id. The flat table keeps the old values until the next
// Flatten.
void CQVBrowser::WriteBack(const TQVFlatEntry& entry) {
  FTree->Update(entry.FId, entry.FRow);
  FFlatDirty = 1;
}

CQVAbstractList* CQVBrowser::NodeList(const TQVFlatEntry& entry) const { return GetSlotList(entry.FRow.FSlot); }

// ---------------------------------------------------------------- building

void CQVBrowser::BuildTree() {
  FSelectedRow = FHoverRow = -1;
  TQVTreeRow row;
  // The fixed nodes count as open and already read, so OpenNode never tries to list a folder for
  // them; they have no path.
  row.FExpanded = 1;
  row.FChildrenRead = 1;
  // Each call refills the shared row and returns a copy, with the slot back at -1, so changes to
  // node do not carry over to the next one.
  auto fixed = [&row](const wxString& caption, int type) {
    row.FCaption = caption;
    row.FType = type;
    row.FSlot = -1;
    return row;
  };
  TQVTreeRow node = fixed(GetLanguageTextByName("txt_globalbrowser"), kNodeRoot);
  FRootId = FTree->Add(node, -1);
  node = fixed(GetLanguageTextByName("txt_database"), kNodeDatabase);
  FSlotDatabase = CreateListSlot(node.FCaption, 1, FRootId, &node, nullptr);
  node = fixed(GetLanguageTextByName("txt_lists"), kNodeLists);
  FListsId = FTree->Add(node, FRootId);

  FITunesId = -1;
  if (ITunesLibraryExists()) {
    iTunesScanLists();
    const int count = GetITunesPlaylistName(-1, nullptr, nullptr);
    if (count > 0) {
      node = fixed("iTunes", kNodeITunes);
      FITunesId = FTree->Add(node, FRootId);
      for (int i = 0; i < count; ++i) {
        wxString name;
        GetITunesPlaylistName(i, &name, nullptr);
        node = fixed(name, kNodeITunesPlaylist);
        node.FExpanded = 0;
        const int slot = CreateListSlot(name, 0, FITunesId, &node, nullptr);
        // The slots can run out; that playlist is then left out of the tree.
        if (slot < 0) continue;
        // Set after CreateListSlot, which resets both fields. The songs themselves are loaded when
        // SelectNode first shows the list.
        FSlots[slot].FITunesIndex = i;
        FSlots[slot].FITunesLoaded = 0;
      }
    }
  }

  node = fixed(GetLanguageTextByName("txt_favorites"), kNodeFavorites);
  FFavoritesId = FTree->Add(node, FRootId);
  FSlotExplorer = CreateListSlot(GetLanguageTextByName("txt_explorer"), 0, -1, nullptr, nullptr);
  node = fixed(GetLanguageTextByName("txt_explorer"), kNodeExplorer);
  node.FSlot = FSlotExplorer;
  FExplorerId = FTree->Add(node, FRootId);
  // This slot was made without a node, so the link back to the node is set by hand.
  if (FSlotExplorer >= 0) FSlots[FSlotExplorer].FNodeId = FExplorerId;
  node = fixed(GetLanguageTextByName("txt_automixplaylist"), kNodeAutomix);
  FSlotAutomix = CreateListSlot(node.FCaption, 1, FListsId, &node, nullptr);
  node = fixed(GetLanguageTextByName("txt_history"), kNodeHistory);
  FSlotHistory = CreateListSlot(node.FCaption, 1, FListsId, &node, nullptr);
  FFlatDirty = 1;
  RebuildTree();
}

// Replaces everything under Explorer, so folders opened there by the user are read anew. BuildTree
// also calls it from the constructor, where this class's own version runs even if a derived class
// overrides it.
void CQVBrowser::RebuildTree() {
  FHoverRow = FSelectedRow = -1;
  FTree->RemoveChildren(FExplorerId);
  TQVTreeRow row;
  row.FType = kNodeFolder;
  const std::string home = FHomeFolder.utf8_string();
  row.FCaption = GetLanguageTextByName("txt_desktop");
  row.FPath = wxString::FromUTF8(platform::GetXdgUserFolder("DESKTOP", home));
  FTree->Add(row, FExplorerId);
  row.FCaption = GetLanguageTextByName("txt_mydocuments");
  row.FPath = wxString::FromUTF8(platform::GetXdgUserFolder("DOCUMENTS", home));
  FTree->Add(row, FExplorerId);
  // The Linux places a DJ keeps music in, as the drive roots stand for on
  // other systems: the home folder and the XDG music folder, named as the
  // user's file manager names it.
  row.FCaption = GetLanguageTextByName("txt_homefolder");
  row.FPath = FHomeFolder;
  FTree->Add(row, FExplorerId);
  const std::string music = platform::GetXdgUserFolder("MUSIC", home);
  // Takes the part after the last slash, so "/home/me/Music" gives "Music". Without a slash, npos
  // + 1 wraps to 0 and the whole name is used.
  row.FCaption = wxString::FromUTF8(music.substr(music.find_last_of('/') + 1));
  row.FPath = wxString::FromUTF8(music);
  FTree->Add(row, FExplorerId);

  const int count = EnumerateDrives();
  for (int i = 0; i < count; ++i) {
    std::string name;
    std::string root;
    // An entry for which GetDriveEntry leaves the kind at -1 is skipped.
    int kind = -1;
    GetDriveEntry(i, &name, &root, &kind);
    if (kind == -1) continue;
    row.FCaption = wxString::FromUTF8(name);
    row.FPath = wxString::FromUTF8(root);
    row.FType = kind > 199 ? kNodeCdDrive : kNodeDrive;
    FTree->Add(row, FExplorerId);
  }
  FFlatDirty = 1;
  // Row 0 is the root and row 1 the Database, which BuildTree adds first beneath it; the list
  // shown below matches that.
  FSelectedRow = 1;
  ShowList(GetSlotList(FSlotDatabase), 0);
  FRowsDirty = 1;
  Repaint();
}

// ---------------------------------------------------------------- lists

int CQVBrowser::CreateListSlot(const wxString& name, int persistent, int parentId, TQVTreeRow* node, int* outId) {
  if (outId) *outId = -1;
  int slot = 0;
  while (slot < kBrowserSlotCount && FSlots[slot].FList) ++slot;
  if (slot == kBrowserSlotCount) {
    ShowMessageBox("no empty space found", wxString());
    return -1;
  }
  auto* list = new (std::nothrow) CQVAbstractList();
  if (!list) {
    ShowMessageBox("constructor memory failed", wxString());
    return -1;
  }
  list->SetName(name);
  TQVListSlot& entry = FSlots[slot];
  entry.FList = list;
  entry.FPersistent = persistent;
  entry.FNodeId = -1;
  if (parentId >= 0 && node) {
    // Set before Add, so the tree is given the node with its slot number already in it.
    node->FSlot = slot;
    entry.FNodeId = FTree->Add(*node, parentId);
    FFlatDirty = 1;
    if (outId) *outId = entry.FNodeId;
  }
  // A slot freed by DeleteList still holds its old values, so a reused one has to be reset.
  entry.FITunesIndex = -1;
  entry.FITunesLoaded = 0;
  return slot;
}

int CQVBrowser::NewPlaylist(const wxString& givenName, int* outId) {
  wxString name = givenName;
  if (name.empty()) {
    const wxString defaultText = GetLanguageTextByName("txt_newplaylist_default_name");
    name = ShowTextEntryDialog(GetLanguageTextByName("txt_list_name"), GetLanguageTextByName("txt_enter_new_playlist_name"), defaultText, this, -1,
                               -1, 1);
    // Accepting the suggested name unchanged appends a counter, so a default of "New" gives
    // "New1", then "New2".
    if (!name.empty() && name == defaultText) name = wxString::Format("%s%d", defaultText, ++FDefaultNameCounter);
  }
  if (name.empty()) {
    if (outId) *outId = -1;
    return -1;
  }
  TQVTreeRow node;
  node.FCaption = name;
  node.FType = kNodePlaylist;
  node.FChildrenRead = 1;
  const int slot = CreateListSlot(name, 1, FListsId, &node, outId);
  const TQVFlatEntry* lists = FindEntry(FListsId);
  // OpenNode toggles, so it is called only for a collapsed node; otherwise it would hide the new
  // playlist.
  if (lists && !lists->FRow.FExpanded) OpenNode(FListsId);
  FHoverRow = FSelectedRow = -1;
  Repaint();
  return slot;
}

void CQVBrowser::DeleteList(int nodeId, int confirm) {
  const TQVFlatEntry* found = FindEntry(nodeId);
  if (!found || found->FRow.FType != kNodePlaylist) return;
  // A copy, because the dialog and the repaints below can refill the flat table under the pointer.
  const TQVFlatEntry entry = *found;
  if (confirm && !ShowConfirmDialog(GetLanguageTextByName("txt_confirm_delete_list"), wxString())) return;
  CQVAbstractList* database = GetSlotList(FSlotDatabase);
  // The playlist view has to let go of the list before it is deleted below.
  if (FShownList != database) ShowList(database, 0);
  const int slot = entry.FRow.FSlot;
  if (slot >= 0 && slot < kBrowserSlotCount) {
    delete FSlots[slot].FList;
    FSlots[slot].FList = nullptr;
  }
  FTree->Remove(entry.FId);
  FFlatDirty = 1;
  FSelectedRow = 1;
  FHoverRow = -1;
  Repaint();
}

void CQVBrowser::RenameList(int nodeId, const wxString& givenName) {
  const TQVFlatEntry* found = FindEntry(nodeId);
  if (!found || found->FRow.FType != kNodePlaylist) return;
  TQVFlatEntry entry = *found;
  wxString name = givenName;
  if (name.empty())
    name = ShowTextEntryDialog(GetLanguageTextByName("txt_edit_list_name"), GetLanguageTextByName("txt_enter_new_playlist_name"), entry.FRow.FCaption,
                               this, -1, -1, 1);
  if (name.empty()) return;
  entry.FRow.FCaption = name;
  if (CQVAbstractList* list = NodeList(entry)) list->SetName(name);
  WriteBack(entry);
  Repaint();
}

// ---------------------------------------------------------------- nodes

bool CQVBrowser::ReadChildren(const TQVFlatEntry& entry) {
  const std::string folder = entry.FRow.FPath.utf8_string();
  // The virtual root of an optical drive lists tracks, never folders.
  if (folder.compare(0, std::char_traits<char>::length(kCdRootPrefix), kCdRootPrefix) == 0) return true;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  std::vector<std::string> names;
  while (const dirent* item = readdir(dir))
    if (IsListed(item->d_name) && IsFolder(folder, item)) names.emplace_back(item->d_name);
  closedir(dir);
  // Sorts by byte value, so "Zed" comes before "abc".
  std::sort(names.begin(), names.end());
  // Keeps a drive root such as "/" from giving "//music".
  const bool endsWithSeparator = !folder.empty() && folder.back() == '/';
  int probed = 0;
  for (const std::string& name : names) {
    const std::string path = endsWithSeparator ? folder + name : folder + "/" + name;
    TQVTreeRow row;
    row.FCaption = wxString::FromUTF8(name);
    row.FPath = wxString::FromUTF8(path);
    // The limit is tested first, so folders 1 to 256 are probed and from the 257th on HasSubFolder
    // is not called at all.
    row.FType = probed++ >= kClassifyFolderLimit || HasSubFolder(path) ? kNodeFolder : kNodeFolderLeaf;
    FTree->Add(row, entry.FId);
  }
  FFlatDirty = 1;
  return true;
}

// Toggles a node: closes an open one and opens a closed one, reading its sub-folders the first
// time. Other node types, leaf folders among them, are ignored.
void CQVBrowser::OpenNode(int nodeId) {
  // Keeps wxWidgets log messages from popping up while folders are read.
  wxLogNull quiet;
  const TQVFlatEntry* found = FindEntry(nodeId);
  if (!found) return;
  TQVFlatEntry entry = *found;
  switch (entry.FRow.FType) {
    case kNodeExplorer:
    case kNodeFavorites:
    case kNodeDrive:
    case kNodeCdDrive:
    case kNodeFolder:
    case kNodeFavoriteFolder:
    case kNodeLists:
    case kNodeITunes:
      break;
    default:
      return;
  }
  if (entry.FRow.FExpanded) {
    entry.FRow.FExpanded = 0;
    if (entry.FRow.FType == kNodeCdDrive) {
      // The children are dropped on closing, so the next opening reads the drive again.
      FTree->RemoveChildren(entry.FId);
      entry.FRow.FChildrenRead = 0;
    }
  } else {
    if (!entry.FRow.FChildrenRead) {
      // Leaves before WriteBack, so an unreadable folder stays closed and unread and can be tried
      // again later.
      if (!ReadChildren(entry)) return;
      entry.FRow.FChildrenRead = 1;
    }
    entry.FRow.FExpanded = 1;
  }
  WriteBack(entry);
  Repaint();
}

void CQVBrowser::SelectNode(int nodeId) {
  const TQVFlatEntry* found = FindEntry(nodeId);
  if (!found) return;
  const int id = found->FId;
  int row = FindRowOfNode(id);
  if (row < 0) {
    // Open every collapsed ancestor, nearest first as met walking back.
    std::vector<int> parents;
    // The pointer still fits the table: FindEntry has just refreshed it, so FindRowOfNode had no
    // cause to flatten again.
    int index = static_cast<int>(found - FFlat.data());
    int depth = FFlat[index].FDepth;
    // Each step looks for the nearest earlier entry one level up. From a node of depth 3 it passes
    // the siblings, takes the first of depth 2, then of depth 1, then of depth 0, and stops.
    for (int i = index - 1; i >= 0 && depth > 0; --i) {
      if (FFlat[i].FDepth != depth - 1) continue;
      // Ids are kept rather than indexes, since each OpenNode below can renumber the table. Open
      // ancestors are left out because OpenNode would close them.
      if (!FFlat[i].FRow.FExpanded) parents.push_back(FFlat[i].FId);
      depth = FFlat[i].FDepth;
    }
    for (int parent : parents) OpenNode(parent);
    row = FindRowOfNode(id);
    // The node is still hidden when an ancestor could not be opened; the selection then stays as
    // it was.
    if (row < 0) return;
  }
  FSelectedRow = row;
  ScrollRowIntoView(row);
  const TQVFlatEntry entry = FFlat[FRows[row]];
  const int type = entry.FRow.FType;
  if (type == kNodeDatabase || type == kNodeHistory || type == kNodePlaylist || type == kNodeAutomix ||
      type == kNodeITunesPlaylist) {
    CQVAbstractList* list = NodeList(entry);
    if (list && FShownList != list) ShowList(list, 0);
    const int slot = entry.FRow.FSlot;
    if (list && FSlots[slot].FITunesIndex >= 0 && !FSlots[slot].FITunesLoaded) {
      // Set before loading, so the songs are fetched once per list, even if nothing comes back.
      FSlots[slot].FITunesLoaded = 1;
      LoadITunesPlaylist(FSlots[slot].FITunesIndex, list);
      RepaintPlaylist();
    }
  } else if (type >= 100 && type <= 199) {
    CQVAbstractList* explorer = GetSlotList(FSlotExplorer);
    if (explorer) {
      // All these nodes share the one Explorer list, refilled at each selection. The list object
      // is then the same as before, so it is shown with force set.
      explorer->Clear();
      explorer->AddFolder(entry.FRow.FPath, 0, 0);
      ShowList(explorer, 1);
    }
  }
}

void CQVBrowser::SelectPreviousRow() {
  RefreshRows();
  if (FRowCount <= 0) return;
  // With nothing selected (-1) the clamp gives row 0; on row 0 it stays there and selects it
  // again.
  const int row = std::clamp(FSelectedRow - 1, 0, FRowCount - 1);
  FSelectedRow = row;
  SelectNode(FFlat[FRows[row]].FId);
}

void CQVBrowser::SelectNextRow() {
  RefreshRows();
  if (FRowCount <= 0) return;
  // From the last of 12 rows, 11 + 1 is clamped back to 11.
  const int row = std::clamp(FSelectedRow + 1, 0, FRowCount - 1);
  FSelectedRow = row;
  SelectNode(FFlat[FRows[row]].FId);
}

void CQVBrowser::SetActive(int flag) {
  const int active = flag ? 1 : 0;
  if (active == FActive) return;
  FActive = active;
  Repaint();
}

// ---------------------------------------------------------------- favourites

void CQVBrowser::AddFavorite(const wxString& name, const wxString& path, int type, int ignored, int noRepaint) {
  (void)ignored;
  int place = 0;
  while (place < kBrowserFavoriteCount && FFavorites[place]) ++place;
  // With all kBrowserFavoriteCount places taken the call does nothing, so tree and array stay in
  // step.
  if (place == kBrowserFavoriteCount) return;
  TQVTreeRow row;
  row.FCaption = name;
  row.FPath = path;
  row.FType = type;
  FTree->Add(row, FFavoritesId);
  FFlatDirty = 1;
  auto favorite = std::make_unique<TQVFavorite>();
  favorite->FName = name;
  favorite->FPath = path;
  favorite->FType = type;
  FFavorites[place] = std::move(favorite);
  if (!noRepaint) Repaint();
}

void CQVBrowser::RemoveFavorite(int nodeId, const wxString& path) {
  // Has to run before the selection is cleared below, because a nodeId of -1 means the selected
  // row.
  if (const TQVFlatEntry* entry = FindEntry(nodeId)) FTree->Remove(entry->FId);
  FFlatDirty = 1;
  FSelectedRow = FHoverRow = -1;
  for (auto& favorite : FFavorites) {
    if (favorite && favorite->FPath == path) {
      favorite.reset();
      // Removes one favourite per call: of two with the same path, the one in the lower place
      // goes. The place is free for the next AddFavorite.
      break;
    }
  }
  Repaint();
}

// ---------------------------------------------------------------- services

void CQVBrowser::UpdateSongInLists(const wxString& fileName, const wxString& path, float bpm, int durationMs,
                                   int loaded, const char* keyName) {
  for (TQVListSlot& slot : FSlots)
    if (slot.FList) slot.FList->UpdateSongInfo(fileName, bpm, durationMs, loaded, keyName);
  // The history gets the song only for this pair of values; other updates just change rows already
  // in the lists.
  if (loaded == 1 && durationMs == -1)
    if (CQVAbstractList* history = GetSlotList(FSlotHistory)) history->AddFile(path, 1, wxString());
  RepaintPlaylist();
}

void CQVBrowser::CollectLoaderResults() {
  int arrived = 0, scanning = 0, songs = 0;
  for (TQVListSlot& slot : FSlots) {
    if (!slot.FList) continue;
    if (slot.FList->CollectLoaderResults()) arrived = 1;
    int added = 0;
    if (slot.FList->IsScanningFolders(&added)) {
      scanning = 1;
      // Sums over the lists still scanning, and the total is what the window shows.
      songs += added;
    }
  }
  if (arrived) RepaintPlaylist();
  UpdateScanWindow(scanning, songs);
}

void CQVBrowser::StopFolderScans() {
  for (TQVListSlot& slot : FSlots)
    if (slot.FList) slot.FList->StopFolderScans();
  UpdateScanWindow(0, 0);
}

void CQVBrowser::UpdateScanWindow(int scanning, int songs) {
  if (!scanning) {
    // Resets the start time, so the next folder add waits its full delay again.
    FScanSinceMs = -1;
    if (FScanWindow) FScanWindow->Dismiss();
    FScanWindow = nullptr;
    return;
  }
  // A steady clock, so changing the system time neither hurries nor delays the window.
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (FScanSinceMs < 0) FScanSinceMs = now;
  // A short add shows nothing.
  if (!FScanWindow && now - FScanSinceMs >= kScanWindowDelayMs) {
    FScanWindow = new QVScanProgressWindow(wxGetTopLevelParent(this), [this] { StopFolderScans(); });
    FScanWindow->CentreOnParent();
    FScanWindow->ShowWithoutActivating();
  }
  if (FScanWindow) FScanWindow->SetSongsAdded(songs);
}
