#pragma once
// The playlist view: the skin control of type "list" that shows one track
// list as a table (header, rows, cursors, selection, two scroll bars) and
// turns mouse, wheel and keys into cursor moves, selections, drags, sorting
// and column resizing, with a context menu and a column menu. The browser
// chooses the list it shows; the list is not owned. GUI thread only.
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/menu.h>

#include <chrono>

#include "library/CQVDropTarget.h"
#include "library/CQVScrollModel.h"
#include "skin/windows/QVCustomControl.h"

class CQVAbstractList;
struct TQVListElement;
struct SkinTextGraphics;
struct SkinTextFont;

// Menu ids of the context menu and the column menu.
constexpr int kMenuPrelisten = 5500;
constexpr int kMenuSetAsNext = 5510;
constexpr int kMenuLoadDeckA = 5520;
constexpr int kMenuLoadDeckB = 5530;
constexpr int kMenuLoadDeckC = 5531;
constexpr int kMenuLoadDeckD = 5532;
constexpr int kMenuAddToList = 5540;
constexpr int kMenuClearList = 5550;
constexpr int kMenuAnalyze = 5560;
constexpr int kMenuAnalyzeAll = 5570;
constexpr int kMenuEditFileInfo = 5575;
constexpr int kMenuPhysicalRemove = 5577;
constexpr int kMenuRemoveDeadFiles = 5580;
constexpr int kMenuLockColumnSorting = 6001;
constexpr int kMenuLockColumnSizes = 6002;
constexpr int kMenuFirstColumn = 6050;

// Longest cell text drawn, in characters.
constexpr int kPlaylistCellTextLimit = 160;

class CQVPlaylist : public QVCustomControl {
 public:
  CQVPlaylist(wxWindow* parent, int controlId, int deck);
  ~CQVPlaylist() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;
  void OnCaptureLost(wxMouseCaptureLostEvent& event) override;

  // The operations other parts call. Without a list they do nothing and
  // queries give their empty value.
  void SetList(CQVAbstractList* list, int force);
  CQVAbstractList* GetList() const { return FList; }
  void SetActive(int active);
  void SetLocked(int locked);
  int IsLocked() const { return FLocked; }
  void SetFileDropCallback(QVFilesDropCallback callback);
  void SetMainCursor(int index);
  void SetNextCursor(int index);
  int GetMainCursor() const;
  int GetElementCount() const;
  int GetSelectedCount() const;
  int GetFirstSelected() const;
  int GetLastSelected() const;
  void SelectElement(int index, int mode);
  void SelectRange(int first, int last, int mode);
  void SelectAll(int unselect);
  void EnableRedraw(int enable);
  void SetHighlight(int index, int highlight);
  int GetHighlight(int index) const;
  void RemoveElement(int index);
  // Asks first; then deletes the files of the selected rows (or the main
  // cursor's) from disk and takes those rows out.
  void DeleteSelectedFiles();
  void ClearList();
  void GetElementText(int index, int column, wxString& out) const;
  TQVListElement* GetElement(int index) const;
  void GetElementCopy(int index, TQVListElement& out) const;
  void SetElement(int index, const TQVListElement& element);
  void InsertElementAt(const TQVListElement& element, int index);
  void AppendFromFields(const wxString columns[], int genre1, int genre2, int genre3, int position,
                        int isExplicit);
  void AddFile(const wxString& path, int readTags);
  void AddFolder(const wxString& path, int recursive, int readTags);
  int RemoveMissingFiles();
  void SortByColumn(int column, int ascending, int toggle);
  void Shuffle();
  void MoveElementUp();
  void MoveElementDown();
  void MoveElementToTop();
  void MoveElementToBottom();
  void LoadList(const wxString& path);
  void SaveList(const wxString& path);
  void SetSearchFilter(const wxString& text);
  void ClearSearchFilter();
  void SetCriteriaFilter(const int* genres, int mediaType, int yearFrom, int yearTo, int bpmFrom, int bpmTo,
                         const wxString& artist, const wxString& album, int newOnly);
  void ClearCriteriaFilter();
  int CollectLoaderResults();
  int GetSortColumn() const;
  int GetSortDirection() const;
  void SetFontSizeAdjust(int value, int relative);
  int GetFontSizeAdjust() const { return FFontAdjust; }
  void AutoScrollTick();
  void OnListElementDropped(TQVListElement* element, int x, int y, int multi, CQVPlaylist* source);

  // Row and column under a point of the control; -1 where none.
  void HitTest(int x, int y, int* row, int* column, int* xInColumn) const;
  void ScrollIntoView(int row);
  int IsRowFullyVisible(int row) const;
  int GetRowsTop() const;
  int GetRowsHeight() const;
  // Runs a menu command as if chosen (5500..6100).
  void RunMenuCommand(int id);
  wxMenu* GetColumnMenu() const { return FColumnMenu; }
  wxMenu* GetContextMenu() const { return FContextMenu; }

  // Runs the toolkit's drag of a list element; tests replace it.
  static wxDragResult (*FRunDrag)(wxWindow* window, CQVDndObject_TQVListElement& object);

  // The drop target's callbacks.
  static wxDragResult AcceptDrop(int x, int y, wxDragResult proposed, void* window, int id);
  static void OnElementDropCallback(TQVListElement* element, void* window, int id, int x, int y, int multi,
                                    CQVPlaylist* source);

  // Fields the application core and the tests set and read.
  QVControlCallback FActivateCallback = nullptr;
  void (*FKeyCallback)(int key, int modifiers, int deck) = nullptr;
  int FFontAdjust = 0;
  CQVAbstractList* FList = nullptr;
  wxMenu* FContextMenu = nullptr;
  wxMenu* FColumnMenu = nullptr;
  int FLocked = 0;
  int FRedrawSuspended = 0;
  int FCaptureLost = 0;
  int FBarSize = 15;
  int FLineHeight = 17;
  int FHideHeader = 0;
  int FHideHScroll = 0;
  int FNeverHideScroll = 0;
  int FHBarHidden = 0;
  int FActive = 0;
  int FMoveBusy = 0;
  int FIsDragSource = 0;
  int FLeftDown = 0;
  int FRightDown = 0;
  int FHover = 0;
  int FFocused = 0;
  int FHThumbPressX = 0;
  double FHThumbSaved = 0;
  int FVThumbPressY = 0;
  double FVThumbSaved = 0;
  int FResizePressX = 0;
  int FResizeColumn = -1;
  int FResizeWidth = 0;
  int FClickPending = 0;
  int FClickX = 0;
  int FClickY = 0;
  int FClickModifiers = 0;
  int FScrollUpHeld = 0;
  int FScrollDownHeld = 0;
  CQVScrollModel FHScroll{0};
  CQVScrollModel FVScroll{0};
  CQVDropTarget* FDropTarget = nullptr;  // owned by the window

  // Drawing state from the skin.
  int FUpX = 0, FUpY = 0;
  int FIconX = -1, FIconY = -1, FIconW = -1, FIconH = -1;
  char FFontName[128] = {};
  int FFontSize = -1;
  int FFontBold = 0, FFontItalic = 0, FFontUnderline = 0;
  int FColumnGap = 1;
  wxColour FHeaderBorderColour, FHeaderFillColour, FHeaderFontColour, FGridColour, FFontColour,
      FFontColourLoaded, FMainCursorFontColour, FNextCursorFontColour, FCursorColour, FSliderColour,
      FBorderActiveColour;
  wxColour FHighlightColours[11];

 private:
  void BuildContextMenu();
  void RebuildColumnMenu();
  void RebuildFonts();
  void ReleaseFonts();
  void Repaint();
  int FontPixelHeight() const;
  void FitText(const wxString& text, int width, int shorten, int bold, wxString& out, int& textWidth,
               int& textHeight);
  void DrawHeader(wxDC& dc, int xo);
  void DrawRows(wxDC& dc, int xo, int yo);
  int TotalColumnWidth() const;

  void OnLeftDown(int x, int y, int modifiers);
  void OnLeftUp(int x, int y, int modifiers);
  void OnRightDown(int x, int y, int modifiers);
  void OnRightUp(int x, int y, int modifiers);
  void OnMouseMove(int x, int y);
  void OnKey(int key, int modifiers, int character, int deck);
  void OnDoubleClick(int x, int y, int deck);
  void StartDrag(int x, int y);
  void PopUp(wxMenu* menu);
  void OnMenu(wxCommandEvent& event);
  void OnColumnMenu(wxCommandEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);

  bool InRows(int x, int y) const;
  bool InHeader(int x, int y) const;
  bool InHBar(int x, int y) const;
  bool InVBar(int x, int y) const;

  wxFont FNormalFont;
  wxFont FBoldFont;
  SkinTextGraphics* FTextGraphics = nullptr;
  SkinTextFont* FTextFont = nullptr;
  SkinTextGraphics* FBoldGraphics = nullptr;
  SkinTextFont* FBoldTextFont = nullptr;
  std::chrono::steady_clock::time_point FLastMoveRepaint{};

  wxDECLARE_EVENT_TABLE();
};
