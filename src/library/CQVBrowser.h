#pragma once
// The browser: the tree beside the playlist view naming every track list the
// program keeps and every folder it can show, and the owner of those lists
// (1,000 list slots). The tree model lives in TQVBrowserTree; this class
// keeps the flat table and visible rows, the slots and the favourites, and
// draws and handles input (CQVBrowserView.cpp) and reads and writes its
// files (CQVBrowserFiles.cpp). GUI thread only.
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "library/BrowserFileRecords.h"
#include "library/TQVBrowserTree.h"
#include "library/QVScanProgressWindow.h"
#include "library/TQVListSlot.h"
#include "skin/windows/QVCustomControl.h"

class CQVAbstractList;
class CQVBrowser;
class CQVPlaylist;
class wxMenu;
class wxCommandEvent;
struct SkinTextGraphics;
struct SkinTextFont;
struct TQVListElement;

constexpr int kBrowserSlotCount = 1000;
constexpr int kBrowserFavoriteCount = 20;
constexpr int kBrowserMaxRows = 5000;
// A folder add that takes longer than this shows a window that can stop it.
constexpr int kScanWindowDelayMs = 1000;

// Menu command ids of the context menus.
constexpr int kBrowserMenuNewPlaylist = 5010;
constexpr int kBrowserMenuDeletePlaylist = 5100;
constexpr int kBrowserMenuRenamePlaylist = 5110;
constexpr int kBrowserMenuAddToDatabase = 5200;
constexpr int kBrowserMenuPlaylistFromFolder = 5220;
constexpr int kBrowserMenuAddToFavorites = 5230;
constexpr int kBrowserMenuRemoveFavorite = 5240;

// What the browser asks of the playlist view: attach a list (null lets go of
// the current one, which keeps its scroll positions) and repaint.
// RegisterLibraryControls installs them; until then the browser only records
// the list it shows.
struct TQVBrowserPlaylistHooks {
  void (*FSetList)(CQVPlaylist* view, CQVAbstractList* list, int force) = nullptr;
  void (*FRepaint)(CQVPlaylist* view) = nullptr;
};
void SetBrowserPlaylistHooks(const TQVBrowserPlaylistHooks& hooks);

// Opens a context menu at the pointer. The toolkit's popup runs a modal
// loop; tests install their own and send the menu commands themselves. Null
// restores the toolkit's popup.
using TQVBrowserMenuHook = void (*)(CQVBrowser* browser, wxMenu* menu);
void SetBrowserMenuHook(TQVBrowserMenuHook hook);

// Scroll range of one direction: data of length total seen through a page,
// a thumb on a track.
struct TQVBrowserScroll {
  int FPage = 0;
  int FTrack = 0;
  int FMinThumb = 10;
  int FTotal = 0;
  int FDataOffset = 0;
  double FSliderPos = 0;
  int FThumbSize = 0;
  void Reset(int page, int track, int minThumb);
  // Recomputes the thumb from total and the data offset.
  void Update();
  void SetDataOffset(int offset);
  void SetSliderPos(double position);
  int MaxOffset() const { return FTotal > FPage ? FTotal - FPage : 0; }
};

struct TQVFlatEntry {
  int32_t FId = -1;
  int32_t FDepth = 0;
  TQVTreeRow FRow;
};

class CQVBrowser : public QVCustomControl {
 public:
  CQVBrowser(wxWindow* parent, int controlId, int deck, CQVPlaylist* playlist, int flags);
  ~CQVBrowser() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;
  void OnCaptureLost(wxMouseCaptureLostEvent& event) override;
  // Rebuilds the Explorer's children (a volume came or went).
  virtual void RebuildTree();

  // Tree and slots.
  int CreateListSlot(const wxString& name, int persistent, int parentId, TQVTreeRow* node, int* outId);
  int NewPlaylist(const wxString& name, int* outId);
  void DeleteList(int nodeId, int confirm);
  void RenameList(int nodeId, const wxString& name);
  void OpenNode(int nodeId);
  void OpenSelectedNode() { OpenNode(-1); }
  void SelectNode(int nodeId);
  void SelectPreviousRow();
  void SelectNextRow();
  void SetActive(int flag);
  void AddFavorite(const wxString& name, const wxString& path, int type, int ignored, int noRepaint);
  void RemoveFavorite(int nodeId, const wxString& path);
  void UpdateSongInLists(const wxString& fileName, const wxString& path, float bpm, int durationMs, int loaded,
                         const char* keyName);
  // GUI tick: moves the loaders' rows into every list, and shows the window
  // that can stop folder adds while any has gone on for kScanWindowDelayMs.
  void CollectLoaderResults();
  // Stops every list's folder adds (the scan window's button).
  void StopFolderScans();
  QVScanProgressWindow* GetScanWindow() const { return FScanWindow; }
  void SetSearchAllLists(int flag) { FSearchAllLists = flag; }
  void SetFontSizeAdjust(int value, int relative);

  // Files (data folder with or without its final separator). A lists file
  // that cannot be read is set aside and the lists are rebuilt from the list
  // files of the Database and Playlists folders (so are they when lists.zrx is
  // missing but list files are there); a damaged favourites file is
  // set aside. Both are noted for the user (QVFileNotices).
  void LoadLists(const wxString& dataFolder);
  // Starts reading ahead the list files lists.zrx names (ListFilePreload),
  // before any browser exists; LoadLists then takes them as read.
  static void PreloadListFiles(const wxString& dataFolder);
  void SaveLists(const wxString& dataFolder);
  void LoadFavorites(const wxString& dataFolder);
  void SaveFavorites(const wxString& dataFolder);

  // Drops onto the tree (the drop target's callbacks).
  int OnDragOver(int x, int y, int proposed);
  void OnDragLeave();
  void OnDropFiles(const std::vector<wxString>& paths);
  void OnDropElements(const TQVListElement& element, int multiSelection);

  void ShowContextMenu();
  void OnMenuCommand(int id);

  // Read access for the playlist view and the tests.
  const TQVListSlot* GetSlots() const { return FSlots; }
  CQVAbstractList* GetSlotList(int slot) const;
  CQVAbstractList* GetShownList() const { return FShownList; }
  int FindRowOfNode(int nodeId);
  // The flat entry of a node, or of the selected row for -1; null when none.
  const TQVFlatEntry* FindEntry(int nodeId);
  const TQVFlatEntry& RowEntry(int row) const { return FFlat[FRows[row]]; }
  // Flattens the tree and recomputes the rows as a paint would (labels not
  // measured without a skin).
  void RefreshRows();
  int RowUnderPointer(int y) const;
  wxMenu* GetMenuForType(int type) const;

  CQVPlaylist* FPlaylist;
  std::unique_ptr<TQVBrowserTree> FTree;
  std::vector<TQVFlatEntry> FFlat;  // kBrowserMaxRows entries
  int32_t FFlatCount = 0;
  int32_t FFlatDirty = 1;  // the tree changed since the last flattening
  std::vector<int32_t> FRows;  // kBrowserMaxRows entries
  int32_t FRowCount = 0;
  int32_t FSelectedRow = -1;
  int32_t FHoverRow = -1;
  int32_t FRootId = -1, FListsId = -1, FFavoritesId = -1, FExplorerId = -1, FITunesId = -1;
  TQVListSlot FSlots[kBrowserSlotCount];
  int32_t FSlotDatabase = -1, FSlotExplorer = -1, FSlotHistory = -1, FSlotAutomix = -1;
  std::unique_ptr<TQVFavorite> FFavorites[kBrowserFavoriteCount];
  int32_t FSearchAllLists = 0;
  int32_t FRememberHistory = 1;
  int32_t FActive = 0;
  wxChar FSeparator = '/';
  wxString FHomeFolder;

  // View fields.
  int32_t FUpX = 0, FUpY = 0, FIconX = -1, FIconY = -1;
  wxColour FFontColor, FFontColorSelected, FHeaderFontColor, FGridColor, FSliderColor, FSliderBorderColor,
      FCursorBorderColor, FBorderActiveColor;
  char FFontName[131] = "small";
  int32_t FFontSize = 3;
  int32_t FFontBold = 0, FFontItalic = 0, FFontUnderline = 0;
  int32_t FFontAdjust = 0;
  wxFont FRowsFont, FHeaderFont;
  int32_t FIconSize = 16, FLineHeight = 16, FLineSpacing = 2, FIndent = 10, FIconGap = 4, FLeftMargin = 2;
  int32_t FRowsTop = 5, FBarSize = 15;
  TQVBrowserScroll FHScroll, FVScroll;
  int32_t FLeftDown = 0, FRightDown = 0, FMouseInside = 0, FInPointerMove = 0, FRowsDirty = 0;
  int32_t FPressedInRows = 0;
  int32_t FHDragStartX = 0, FVDragStartY = 0, FHDragSavedPos = 0, FVDragSavedPos = 0;
  int32_t FCaptureLost = 0;

 private:
  void UpdateScanWindow(int scanning, int songs);
  void BuildTree();
  void ShowList(CQVAbstractList* list, int force);
  // Every built-in list from its file and one playlist per list file of the
  // Playlists folder (named after the file), when lists.zrx is lost.
  void RecoverLists(const wxString& data);
  void RepaintPlaylist();
  void Repaint();
  void WriteBack(const TQVFlatEntry& entry);
  void Flatten();
  void RecomputeRows(int measure);
  // Adds the sub-folders of the entry's folder as its children; false when
  // the folder cannot be listed.
  bool ReadChildren(const TQVFlatEntry& entry);
  void MeasureLabel(TQVTreeRow& row);
  void CreateMenus();
  void InstallDropTarget();
  void ScrollRowIntoView(int row);
  void MakeFonts();
  void ReleaseText();
  void DrawNodeIcon(int type, int expanded, int x, int y);
  int StartPress(int x, int y, int32_t& down, int otherDown);
  void OnLeftDown(int x, int y);
  void OnRightDown(int x, int y);
  void OnLeftUp();
  void OnRightUp();
  void OnMouseMove(int x, int y);
  void OnMenu(wxCommandEvent& event);
  CQVAbstractList* NodeList(const TQVFlatEntry& entry) const;

  CQVAbstractList* FShownList = nullptr;
  int FDefaultNameCounter = 0;
  SkinTextGraphics* FTextGraphics = nullptr;
  SkinTextFont* FTextFont = nullptr;
  std::unique_ptr<wxMenu> FMenuNewList, FMenuPlaylist, FMenuFolder, FMenuFavorite, FMenuOther;
  wxWeakRef<QVScanProgressWindow> FScanWindow;  // null once gone (its parent may take it along)
  int64_t FScanSinceMs = -1;                    // since when folder adds run; -1 none

  wxDECLARE_EVENT_TABLE();
};

// The one browser (null before it is made and after it is gone).
CQVBrowser* GetBrowser();
