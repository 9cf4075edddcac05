/*
 * Shows a track list in a skinned window and turns mouse, keyboard, menu and drop input into
 * changes of that list. Rows, selection and cursors live in FList, which may be null and is not
 * deleted here; the view keeps scroll state, fonts and the press in progress. A repaint draws into
 * a memory bitmap and, on the way, records where the columns lie for later hit tests. A press
 * stays pending until the pointer moves far enough for a drag or the button comes up as a click.
 * Work beyond the list goes through the core hooks.
 */
#include "library/CQVPlaylist.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/cursor.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "common/DebugLog.h"
#include "common/LanguageTexts.h"
#include "common/QVAttributeBag.h"
#include "library/CQVAbstractList.h"
#include "library/PlaylistCoreHooks.h"
#include "library/TQVListElement.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/drawing/SkinColours.h"
#include "skin/drawing/SkinFonts.h"
#include "skin/drawing/SkinTextDrawing.h"
#include "skin/windows/StandardDialogs.h"

// Both id ranges end in RunMenuCommand; they must cover the ids of the context menu and of the
// column menu, or an entry would do nothing when chosen.
wxBEGIN_EVENT_TABLE(CQVPlaylist, QVCustomControl)
  EVT_MENU_RANGE(5500, 6000, CQVPlaylist::OnMenu)
  EVT_MENU_RANGE(6001, 6100, CQVPlaylist::OnColumnMenu)
  EVT_SET_FOCUS(CQVPlaylist::OnSetFocus)
  EVT_KILL_FOCUS(CQVPlaylist::OnKillFocus)
wxEND_EVENT_TABLE()

namespace {

constexpr int kDefaultFontSizeIndex = 2;
// Pointer moves repaint at most this often; moves in between only update
// the state, the next repaint shows it.
constexpr auto kMoveRepaintInterval = std::chrono::milliseconds(25);
// Paths a delete confirmation names.
constexpr int kConfirmPathCount = 5;

// A menu label; before a language file is read the text's name stands in
// (the toolkit refuses empty labels).
wxString Label(const char* name) {
  const wxString text = GetLanguageTextByName(name);
  return text.empty() ? wxString(name) : text;
}

// Both ends belong to the line: x1 5 and x2 9 give 5 pixels, and a reversed pair draws nothing.
// The line is a filled rectangle, so LineColour has to be called first to set the brush and clear
// the pen.
void HLine(wxDC& dc, int x1, int x2, int y) {
  if (x2 >= x1) dc.DrawRectangle(x1, y, x2 - x1 + 1, 1);
}
void VLine(wxDC& dc, int x, int y1, int y2) {
  if (y2 >= y1) dc.DrawRectangle(x, y1, 1, y2 - y1 + 1);
}
// Solid fill for the line helpers.
void LineColour(wxDC& dc, const wxColour& colour) {
  // Without a pen the rectangle covers exactly the width and height asked for; an outline would
  // add its own colour to a one-pixel line.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(colour.IsOk() ? *wxTheBrushList->FindOrCreateBrush(colour) : *wxTRANSPARENT_BRUSH);
}
// A colour the skin leaves unset gives a transparent pen, so the outline is left out instead of
// being drawn in a chance colour. The pens come from the toolkit's shared list, which keeps
// ownership.
const wxPen& PenOf(const wxColour& colour, int width = 1) {
  return colour.IsOk() ? *wxThePenList->FindOrCreatePen(colour, width) : *wxTRANSPARENT_PEN;
}
const wxBrush& BrushOf(const wxColour& colour) {
  return colour.IsOk() ? *wxTheBrushList->FindOrCreateBrush(colour) : *wxTRANSPARENT_BRUSH;
}

// A missing attribute reaches the parser as an empty text. Callers that cannot do without a colour
// test IsOk afterwards and put a default in its place.
void ReadPlaylistColour(QVAttributeBag* bag, const char* name, wxColour& out) {
  char text[100];
  bag->GetString(name, text, sizeof(text), "");
  out = ParseSkinColour(text);
}

// Removes a regular file at exactly this path: a symbolic link, a folder, an
// audio-CD track ("$") or anything else is left alone. 1 when removed.
int RemoveRegularFile(const wxString& path) {
  if (path.empty() || path.EndsWith("$")) return 0;
  const std::string utf8 = path.utf8_str().data();
  struct stat st;
  // Uses lstat so that a symbolic link is seen as a link and refused; stat would report the file
  // it points to.
  if (::lstat(utf8.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return ::unlink(utf8.c_str()) == 0 ? 1 : 0;
}

// The language text with its one "%d" replaced by count; a text from a
// language file is never used as a format.
wxString FormatCount(const wxString& text, int count) {
  wxString out = text;
  // Replaces the first marker alone: "%d files removed" with 3 gives "3 files removed". A text
  // without the marker gets the number at its end, so the count is still shown.
  if (!out.Replace("%d", wxString::Format("%d", count), false)) out << " " << count;
  return out;
}

}  // namespace

// Shared by all playlists; StartDrag runs the drag through this pointer, so another function put
// here takes the place of the toolkit's drag loop.
wxDragResult (*CQVPlaylist::FRunDrag)(wxWindow*, CQVDndObject_TQVListElement&) = RunListElementDrag;

CQVPlaylist::CQVPlaylist(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, wxWANTS_CHARS, wxID_ANY) {
  // Double clicks arrive as kind 2 here.
  SetDoubleClickMode(1);
  for (int i = 0; i < 11; ++i) FHighlightColours[i] = FFontColour;
  FBorderActiveColour = *wxBLACK;
  BuildContextMenu();
  // The window pointer handed over here comes back in the callbacks as void*, and the static
  // handlers cast it back to CQVPlaylist. It must therefore be this view and nothing else.
  FDropTarget = new CQVDropTarget(this, deck);
  FDropTarget->FEnterCallback = AcceptDrop;
  FDropTarget->FDragOverCallback = AcceptDrop;
  FDropTarget->FLeaveCallback = [](int, int, void*, int) {};
  FDropTarget->FElementCallback = OnElementDropCallback;
  // Dropped files are ignored until SetFileDropCallback puts a real handler here.
  FDropTarget->FFilesCallback = [](const wxArrayString&, void*, int) {};
  FOwnDropTarget = FDropTarget;
  // From here the window owns the drop target and deletes it, which is why the destructor leaves
  // it alone.
  SetDropTarget(FDropTarget);
}

CQVPlaylist::~CQVPlaylist() {
  ReleaseFonts();
  delete FContextMenu;
  delete FColumnMenu;
}

void CQVPlaylist::BuildContextMenu() {
  FContextMenu = new wxMenu();
  const wxString load = Label("txt_menu_loaddeck");
  FContextMenu->Append(kMenuPrelisten, Label("txt_menu_prelistensong"));
  FContextMenu->AppendSeparator();
  FContextMenu->Append(kMenuSetAsNext, Label("txt_menu_setasnext"));
  FContextMenu->Append(kMenuLoadDeckA, load + " A");
  FContextMenu->Append(kMenuLoadDeckB, load + " B");
  FContextMenu->Append(kMenuLoadDeckC, load + " C");
  FContextMenu->Append(kMenuLoadDeckD, load + " D");
  FContextMenu->AppendSeparator();
  FContextMenu->Append(kMenuAnalyze, Label("txt_menu_analyze"));
  FContextMenu->Append(kMenuAnalyzeAll, Label("txt_menu_analyze_all"));
  FContextMenu->AppendSeparator();
  FContextMenu->Append(kMenuEditFileInfo, Label("txt_menu_editfileinfo"));
  FContextMenu->AppendSeparator();
  FContextMenu->Append(kMenuPhysicalRemove, Label("txt_menu_physicalremove"));
  FContextMenu->Append(kMenuRemoveDeadFiles, Label("txt_menu_removedeadfiles"));
  FContextMenu->Append(kMenuAddToList, Label("txt_menu_addtolist"));
  FContextMenu->Append(kMenuClearList, Label("txt_menu_clearlist"));
}

// Needs a list, as SetList makes sure. The menu is built anew because captions, visibility and the
// two locks belong to the list being shown.
void CQVPlaylist::RebuildColumnMenu() {
  delete FColumnMenu;
  FColumnMenu = new wxMenu();
  FColumnMenu->AppendCheckItem(kMenuLockColumnSorting, Label("txt_menu_lockcolumnsorting"));
  FColumnMenu->AppendCheckItem(kMenuLockColumnSizes, Label("txt_menu_lockcolumnsize"));
  FColumnMenu->Check(kMenuLockColumnSorting, FList->FColumnSortingLocked != 0);
  FColumnMenu->Check(kMenuLockColumnSizes, FList->FColumnSizesLocked != 0);
  FColumnMenu->AppendSeparator();
  // The menu id is the first column id plus the column's index, even where columns are left out of
  // the menu. Column 3 keeps id kMenuFirstColumn + 3 when column 2 is missing, and RunMenuCommand
  // relies on that to get the index back.
  for (int i = 0; i < FList->GetColumnCount() && i < 50; ++i) {
    const TQVListColumn& column = FList->GetColumn(i);
    if (column.FNotInMenu) continue;
    FColumnMenu->AppendCheckItem(kMenuFirstColumn + i, column.FCaption.empty()
                                                          ? wxString(ListColumnKeys[i % kListColumnCount])
                                                          : column.FCaption);
    FColumnMenu->Check(kMenuFirstColumn + i, column.FVisible != 0);
    // A column that may not be hidden stays in the menu, greyed, so the user still sees its state.
    if (!column.FMayBeHidden) FColumnMenu->Enable(kMenuFirstColumn + i, false);
  }
}

// ---------------------------------------------------------------- skin and fonts

int CQVPlaylist::FontPixelHeight() const {
  char family[128];
  std::snprintf(family, sizeof(family), "%s", FFontName);
  // A missing "fontsize" takes the usual list size; the adjusted index stays
  // inside the family's table.
  const int index = std::clamp(NormalizeSkinFontSizeIndex(FFontSize, kDefaultFontSizeIndex) + FFontAdjust, 0,
                               kSkinFontSizeCount - 1);
  return PointsToPixels(GetSkinFontPointSize(family, index));
}

void CQVPlaylist::ReleaseFonts() {
  ReleaseGdiPlusText(FTextGraphics, FTextFont);
  ReleaseGdiPlusText(FBoldGraphics, FBoldTextFont);
}

// Must run again after a change of font name, style, size or adjustment. Row height and bar size
// follow from the font, so scroll geometry and hit tests change with it.
void CQVPlaylist::RebuildFonts() {
  ReleaseFonts();
  char family[128];
  std::snprintf(family, sizeof(family), "%s", FFontName);
  const int index = std::clamp(NormalizeSkinFontSizeIndex(FFontSize, kDefaultFontSizeIndex) + FFontAdjust, 0,
                               kSkinFontSizeCount - 1);
  FNormalFont = CreateSkinFont(family, index, FFontItalic, FFontUnderline, FFontBold);
  FBoldFont = CreateSkinFont(family, index, FFontItalic, FFontUnderline, 1);
  const int height = FontPixelHeight();
  // A font 14 pixels high gives rows of 20 and bars of 19 pixels. Both are set before the bitmap
  // test, so the geometry is right even while there is nothing to draw on.
  FLineHeight = height + 6;
  FBarSize = height + 5;
  if (!FBitmap.IsOk()) return;
  // The bold font is selected while the bold pair is made and the normal font while the normal
  // pair is made. This order also leaves the normal font selected in the DC.
  FMemoryDC.SetFont(FBoldFont);
  CreateGdiPlusText(FMemoryDC, FBoldGraphics, FBoldTextFont);
  FMemoryDC.SetFont(FNormalFont);
  CreateGdiPlusText(FMemoryDC, FTextGraphics, FTextFont);
}

void CQVPlaylist::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  // The background position falls back from "upx" to "posx" and then to -1.
  FUpX = bag->GetInt("upx", bag->GetInt("posx", -1));
  FUpY = bag->GetInt("upy", bag->GetInt("posy", -1));
  FIconX = bag->GetInt("iconx", -1);
  FIconY = bag->GetInt("icony", -1);
  FIconW = bag->GetInt("iconw", -1);
  FIconH = bag->GetInt("iconh", -1);
  FHideHeader = bag->GetBool("hideheader", 0);
  FHideHScroll = bag->GetBool("hidehorizontalscroll", 0);
  FNeverHideScroll = bag->GetBool("donteverhidescroll", 0);
  ReadPlaylistColour(bag, "headerbordercolor", FHeaderBorderColour);
  ReadPlaylistColour(bag, "headerfillcolor", FHeaderFillColour);
  ReadPlaylistColour(bag, "headerfontcolor", FHeaderFontColour);
  ReadPlaylistColour(bag, "gridcolor", FGridColour);
  ReadPlaylistColour(bag, "fontcolor", FFontColour);
  ReadPlaylistColour(bag, "fontcolorloaded", FFontColourLoaded);
  ReadPlaylistColour(bag, "maincursorfontcolor", FMainCursorFontColour);
  if (!FMainCursorFontColour.IsOk()) FMainCursorFontColour = FFontColour;
  ReadPlaylistColour(bag, "nextcursorfontcolor", FNextCursorFontColour);
  ReadPlaylistColour(bag, "cursorcolor", FCursorColour);
  ReadPlaylistColour(bag, "slidercolor", FSliderColour);
  ReadPlaylistColour(bag, "borderactivecolor", FBorderActiveColour);
  if (!FBorderActiveColour.IsOk()) FBorderActiveColour = *wxBLACK;
  static const wxColour kHighlights[4] = {wxColour(0xff, 0xcd, 0x00), wxColour(0xff, 0x08, 0x48),
                                          wxColour(0x00, 0xbb, 0xff), wxColour(0x7d, 0xe9, 0x00)};
  // Slots 1 to 4 hold fixed colours, slot 0 and the rest the font colour. DrawRows adds 1 to a
  // row's highlight, so highlight 0 uses slot 1 and the value -1, no highlight, uses slot 0. The
  // loop must come after "fontcolor" has been read.
  for (int i = 0; i < 11; ++i) FHighlightColours[i] = (i >= 1 && i <= 4) ? kHighlights[i - 1] : FFontColour;
  bag->GetString("fontname", FFontName, sizeof(FFontName), "");
  FFontSize = bag->GetInt("fontsize", -1);
  char style[100];
  bag->GetString("fontstyle", style, sizeof(style), "");
  wxString lower = wxString::FromUTF8(style).Lower();
  // The whole text is compared, so one style is possible at a time; "bold italic" matches none of
  // the three.
  FFontBold = lower == "bold";
  FFontItalic = lower == "italic";
  FFontUnderline = lower == "underline";
  // Comes before the scroll bars are set up, because FBarSize and FLineHeight are computed from
  // the font.
  RebuildFonts();

  const int w = FWidth, h = FHeight, b = FBarSize;
  // A first value, needed because GetRowsHeight reads it just below. Draw decides again once the
  // column widths are known.
  FHBarHidden = FHideHScroll && !FNeverHideScroll;
  FVScroll.SetPage(GetRowsHeight());
  FVScroll.SetTrack(h - 2 * b - 3, 10);
  FHScroll.SetPage(w - b);
  FHScroll.SetTrack(w - b - 2, 10);
  FHScroll.SetDataOffset(0);
  FHScroll.SetSliderPos(0);
  FVScroll.SetDataOffset(0);
  FVScroll.SetSliderPos(0);
  FHScroll.SetTotal(0);
  FVScroll.SetTotal(0);
  FinishLoad();
}

// ---------------------------------------------------------------- geometry

int CQVPlaylist::GetRowsTop() const { return FHideHeader ? 1 : FBarSize + 4; }

// With height 300 and bar size 19 the rows get 300 - 38 - 5 = 257 pixels. A hidden horizontal bar
// adds 19, a hidden header adds 22, and both together give 298.
int CQVPlaylist::GetRowsHeight() const {
  int height = FHeight - 2 * FBarSize - 5;
  if (FHBarHidden) height += FBarSize;
  if (FHideHeader) height += FBarSize + 3;
  return height;
}

// The area stops short of the vertical bar and, when it is shown, of the horizontal one. It may
// reach below the last row, so a point inside it does not prove that a row is there.
bool CQVPlaylist::InRows(int x, int y) const {
  const int bottom = FHeight - 1 - (FHBarHidden ? 0 : FBarSize);
  return x >= 1 && x <= FWidth - FBarSize - 1 && y >= GetRowsTop() && y <= bottom;
}

bool CQVPlaylist::InHeader(int x, int y) const {
  return !FHideHeader && x >= 1 && x <= FWidth - FBarSize && y >= 1 && y <= FBarSize;
}

bool CQVPlaylist::InHBar(int x, int y) const {
  return !FHBarHidden && x >= 1 && x <= FWidth - FBarSize - 1 && y >= FHeight - FBarSize + 1 && y <= FHeight - 1;
}

// Covers the whole strip on the right, with the arrow fields at both ends; OnLeftDown and
// OnRightDown tell arrows and thumb apart by y.
bool CQVPlaylist::InVBar(int x, int y) const {
  return x >= FWidth - FBarSize + 1 && x <= FWidth - 1 && y >= 0 && y <= FHeight - 1;
}

int CQVPlaylist::TotalColumnWidth() const {
  // Without a list a nominal width is returned.
  if (!FList) return 100;
  int total = 0;
  for (int i = 0; i < FList->GetColumnCount(); ++i) {
    const TQVListColumn& column = FList->GetColumn(i);
    // The gap after the last column is counted too; DrawRows takes it off again for the cursor
    // bar.
    if (column.FVisible) total += column.FWidth + FColumnGap;
  }
  return total;
}

// Columns are found by the FLeft values the last DrawHeader stored, so the answer fits the picture
// last drawn. Outputs may be null when not wanted. A miss gives column -1, while the row is not
// checked against the list: it can be negative or beyond the last row, and callers must allow for
// both.
void CQVPlaylist::HitTest(int x, int y, int* row, int* column, int* xInColumn) const {
  int c = -1, inside = -1;
  if (FList) {
    for (int i = 0; i < FList->GetColumnCount(); ++i) {
      const TQVListColumn& col = FList->GetColumn(i);
      if (!col.FVisible || col.FLeft == -1000) continue;
      // The gap to the right of a column counts as part of that column.
      if (col.FLeft <= x && x < col.FLeft + col.FWidth + FColumnGap) {
        c = i;
        inside = x - col.FLeft;
        break;
      }
    }
  }
  if (column) *column = c;
  if (xInColumn) *xInColumn = inside;
  if (row) {
    const int l = FLineHeight;
    const int offset = static_cast<int>(FVScroll.GetDataOffset());
    // With rows of 20, an offset of 50 and the rows starting at 23, y 30 gives 10 + 7 = 17, hence
    // row 0 + 2 = 2. Plain division would round -5 / 20 to 0 and report a row that is not under
    // the pointer.
    const int local = offset % l + y - GetRowsTop();
    // Floor division: a point above the rows area gives a row above the first.
    *row = (local >= 0 ? local / l : (local - l + 1) / l) + offset / l;
  }
}

// Scrolls by the least amount that shows the row whole. It repaints even when nothing had to move
// or the row does not exist, so callers that changed the cursor need no repaint of their own.
void CQVPlaylist::ScrollIntoView(int row) {
  if (FList && row >= 0 && row < FList->GetCount()) {
    const int l = FLineHeight;
    const int offset = static_cast<int>(FVScroll.GetDataOffset());
    const int first = offset / l, part = offset % l;
    const int height = GetRowsHeight();
    // With rows of 20 and offset 50, row 2 is half hidden at the top, so the offset becomes 40. In
    // a height of 257, row 20 would end at 370, so the offset becomes 420 - 257 + 1 = 164.
    if (row < first || (row == first && part > 0))
      FVScroll.SetDataOffset(row * l);
    else if (height < (row - first + 1) * l - part)
      FVScroll.SetDataOffset((row + 1) * l - height + 1);
  }
  Repaint();
}

// Uses the same two tests as ScrollIntoView, so the row counts as visible exactly when that method
// would not scroll.
int CQVPlaylist::IsRowFullyVisible(int row) const {
  if (!FList || row < 0 || row >= FList->GetCount()) return 0;
  const int l = FLineHeight;
  const int offset = static_cast<int>(FVScroll.GetDataOffset());
  const int first = offset / l, part = offset % l;
  if (row < first || (row == first && part > 0)) return 0;
  return GetRowsHeight() >= (row - first + 1) * l - part ? 1 : 0;
}

// ---------------------------------------------------------------- painting

void CQVPlaylist::Repaint() {
  // The bitmap is redrawn at once, so column positions and scroll limits are up to date on return;
  // the window itself is painted later, without erasing it first.
  Draw();
  Refresh(false);
}

// Cuts the text to the cell limit and, if asked, drops characters from the end until it fits with
// "..." added. The size returned belongs to the text returned. When not even one character fits,
// the result is "..." although it may be wider than the column.
void CQVPlaylist::FitText(const wxString& text, int width, int shorten, int bold, wxString& out, int& textWidth,
                          int& textHeight) {
  SkinTextGraphics* graphics = bold ? FBoldGraphics : FTextGraphics;
  SkinTextFont* font = bold ? FBoldTextFont : FTextFont;
  out = text.Left(kPlaylistCellTextLimit);
  MeasureSkinText(FMemoryDC, graphics, font, out, textWidth, textHeight);
  if (!shorten || textWidth <= width) return;
  wxString base = out;
  while (!base.empty()) {
    base.RemoveLast();
    out = base + "...";
    MeasureSkinText(FMemoryDC, graphics, font, out, textWidth, textHeight);
    if (textWidth <= width) return;
  }
  out = "...";
  MeasureSkinText(FMemoryDC, graphics, font, out, textWidth, textHeight);
}

// Besides drawing, this stores each column's left edge for scroll offset xo, which DrawRows and
// HitTest depend on. It therefore has to run on each redraw, before the rows, and even when the
// header is hidden.
void CQVPlaylist::DrawHeader(wxDC& dc, int xo) {
  const int w = FWidth, b = FBarSize, g = FColumnGap;
  dc.SetClippingRegion(1, 1, w - b - 1, b);
  int x = 0;
  for (int i = 0; i < FList->GetColumnCount(); ++i) {
    TQVListColumn& column = FList->GetColumn(i);
    if (!column.FVisible) {
      // The value -1000 marks a column that is not on screen; HitTest and DrawRows skip it.
      column.FLeft = -1000;
      continue;
    }
    // Positions start at pixel 1 and move left with scrolling: at offset 30 the first column has
    // its left edge at -29.
    const int left = x + 1 - xo;
    column.FLeft = left;
    x += column.FWidth + g;
    if (left >= w) {
      // Beyond the right edge: nothing more is drawn or hit.
      for (int j = i + 1; j < FList->GetColumnCount(); ++j) FList->GetColumn(j).FLeft = -1000;
      break;
    }
    const int rightEnd = left + column.FWidth + g;
    if (rightEnd <= 0) continue;
    // Tested after FLeft has been stored, because the rows still need the positions.
    if (FHideHeader) continue;
    dc.SetPen(PenOf(FHeaderBorderColour));
    dc.SetBrush(BrushOf(FHeaderFillColour));
    dc.DrawRectangle(left, 1, column.FWidth, b);
    // Keeps 9 pixels free for the sort arrow. A centred caption gives up the same on both sides,
    // hence 18, so that it stays in the middle.
    int s = column.FSortIndicator ? 9 : 0;
    if (column.FAlignment == 1) s *= 2;
    wxString label;
    int tw = 0, th = 0;
    FitText(column.FCaption, column.FWidth - s - 6, 1, 1, label, tw, th);
    int tx = left + 3;
    if (column.FAlignment == 1) tx = left + (column.FWidth - tw) / 2;
    if (column.FAlignment == 2) tx = left + column.FWidth - tw - 3 - s;
    // A centred or right-aligned caption that would run under the vertical bar is pulled left
    // until it ends at the bar, but not beyond the column's own left margin.
    if (column.FAlignment != 0 && tx + tw > w - b - 2) tx = std::max(left + 3, tx - (tx + tw - (w - b - 2)));
    // Keeps the start of the caption readable when its column is partly scrolled out on the left.
    if (column.FAlignment != 2 && tx < 3) tx = 3;
    DrawSkinText(dc, FBoldGraphics, FBoldTextFont, tx, 2, label, FHeaderFontColour.IsOk() ? FHeaderFontColour : *wxWHITE,
                 -1, -1);
    if (column.FSortIndicator == 1 || column.FSortIndicator == 2) {
      const int r = rightEnd, c = b / 2;
      dc.SetPen(PenOf(FHeaderFillColour));
      dc.SetBrush(BrushOf(FHeaderFillColour));
      // Clears the field behind the arrow, so that caption text reaching into it does not show
      // through.
      dc.DrawRectangle(r - 10, 2, 9, b - 2);
      LineColour(dc, FHeaderBorderColour);
      // The lines are 2, 4 and 6 pixels wide from top to bottom for indicator 1, an arrow pointing
      // up; the other branch draws them in reverse order.
      if (column.FSortIndicator == 1) {
        HLine(dc, r - 6, r - 5, c);
        HLine(dc, r - 7, r - 4, c + 1);
        HLine(dc, r - 8, r - 3, c + 2);
      } else {
        HLine(dc, r - 8, r - 3, c + 1);
        HLine(dc, r - 7, r - 4, c + 2);
        HLine(dc, r - 6, r - 5, c + 3);
      }
    }
  }
  dc.DestroyClippingRegion();
}

// Expects the column positions DrawHeader has just stored for the same xo. It starts with the
// first row that shows, shifted up by the part already scrolled away, and ends at the bottom of
// the area or of the list.
void CQVPlaylist::DrawRows(wxDC& dc, int xo, int yo) {
  const int w = FWidth, b = FBarSize, l = FLineHeight, g = FColumnGap;
  const int top = GetRowsTop(), height = GetRowsHeight();
  const wxRect rows(1, top, w - b - 2, height);
  dc.SetClippingRegion(rows);
  const int columnCount = FList->GetColumnCount();
  // Visible columns on screen, in order.
  std::vector<int> shown;
  for (int i = 0; i < columnCount; ++i) {
    const TQVListColumn& column = FList->GetColumn(i);
    if (column.FVisible && column.FLeft != -1000) shown.push_back(i);
  }
  LineColour(dc, FGridColour);
  for (int i : shown) {
    const TQVListColumn& column = FList->GetColumn(i);
    // The grid line runs in the middle of the gap behind the column.
    VLine(dc, column.FLeft + column.FWidth + g / 2, b + 1, top + height);
  }
  const int count = FList->GetCount();
  const int first = yo / l, part = yo % l;
  // Two rows are added because one may be cut off at the top and another at the bottom: a height
  // of 257 with rows of 20 gives 12 + 2 = 14.
  const int maxRows = height / l + 2;
  const int totalWidth = TotalColumnWidth();
  const int mainCursor = FList->GetMainCursor(), nextCursor = FList->GetNextCursor();
  wxMemoryDC* skin = GetSkinDC();
  const bool icons = FIconX >= 0 && FIconY > 0 && skin;
  for (int r = 0; r < maxRows && first + r < count; ++r) {
    const int index = first + r;
    TQVListElement* e = FList->GetElement(index);
    if (!e) break;
    const int rowTop = top + r * l - part;
    // The bar spans the columns' whole width and moves with horizontal scrolling; the clipping
    // keeps it inside the rows area.
    if (index == mainCursor || e->FSelected) {
      dc.SetPen(PenOf(FGridColour));
      dc.SetBrush(BrushOf(FCursorColour));
      dc.DrawRectangle(1 - xo, rowTop + 1, totalWidth - g, l - 2);
    }
    const wxString number = wxString::Format("%d", index + 1);
    // The number shown is the row's present position, which sorting, moving or filtering changes.
    // It is brought up to date as the row is drawn, and the cached text is dropped just when the
    // number differs.
    if (e->GetText(kColumnNumber) != number) {
      e->SetText(kColumnNumber, number);
      e->InvalidateTextCache();
    }
    // The icon belongs to the first column, so it is left out when that column is hidden.
    if (icons && !shown.empty() && shown.front() == 0) {
      // Picks a picture from the icon strip: 1 to 3 for other media, 4 to 6 for video, in the
      // order plain, new, loaded. A loaded video takes 4 + 2 = 6, and loaded wins over new.
      const int k = (e->FMediaType == kMediaVideo ? 4 : 1) + (e->FLoaded ? 2 : e->FIsNew ? 1 : 0);
      dc.Blit(FList->GetColumn(0).FLeft, rowTop, FIconW, FIconH, skin, FIconX + k * FIconW, FIconY);
    }
    // Later lines win: highlight, then loaded, then main cursor, then next cursor. The main
    // cursor's colour gives way to a highlight. Highlights from 9 upwards share the last slot, 10,
    // and a colour the skin did not set ends as white.
    wxColour colour = FHighlightColours[e->FHighlight == -1 ? 0 : std::min(e->FHighlight + 1, 10)];
    if (e->FLoaded && FFontColourLoaded.IsOk()) colour = FFontColourLoaded;
    if (index == mainCursor && e->FHighlight == -1 && FMainCursorFontColour.IsOk()) colour = FMainCursorFontColour;
    if (index == nextCursor && FNextCursorFontColour.IsOk()) colour = FNextCursorFontColour;
    if (!colour.IsOk()) colour = *wxWHITE;
    for (size_t s = 0; s < shown.size(); ++s) {
      const TQVListColumn& column = FList->GetColumn(shown[s]);
      if (column.FLeft >= w) break;
      // When the next shown column starts at or left of 0, this one lies wholly outside on the
      // left and need not be measured or drawn.
      if (s + 1 < shown.size() && FList->GetColumn(shown[s + 1]).FLeft <= 0) continue;
      // A column index beyond the known texts falls back to column 0, which keeps the lookup in
      // range.
      const wxString& full = e->GetText(shown[s] < kListColumnCount ? shown[s] : 0);
      const wxString text = full.length() > kPlaylistCellTextLimit ? full.Left(kPlaylistCellTextLimit) : full;
      if (text.empty()) continue;
      int x = column.FLeft + 3;
      if (column.FAlignment != 0) {
        int tw = 0, th = 0;
        MeasureSkinText(dc, FTextGraphics, FTextFont, text, tw, th);
        // The lower bound of 6 makes a text too wide for its column start at the left margin:
        // centred gives 6 / 2 = 3 and right-aligned gives -3 + 6 = 3, the same 3 pixels as left
        // alignment.
        x = column.FAlignment == 1 ? column.FLeft + std::max(column.FWidth - tw, 6) / 2
                                   : column.FLeft - 3 + std::max(column.FWidth - tw, 6);
      }
      // The cell box clips the text; it is never wrapped or shortened.
      const wxRect cell = wxRect(column.FLeft + 3, rowTop, column.FWidth - 6, l - 4).Intersect(rows);
      if (cell.IsEmpty()) continue;
      // A new clipping region is intersected with the one in force, so the previous cell's region
      // has to go first or the next cell would come out empty.
      dc.DestroyClippingRegion();
      dc.SetClippingRegion(cell);
      DrawSkinText(dc, FTextGraphics, FTextFont, x, rowTop + 1, text, colour, -1, -1);
    }
    dc.DestroyClippingRegion();
    // Back to the whole rows area, because the next row's cursor bar and icon are drawn before a
    // cell is clipped.
    dc.SetClippingRegion(rows);
  }
  dc.DestroyClippingRegion();
}

// Does nothing without a list, a bitmap or a skin picture. The order matters: the horizontal bar
// decides how high the rows area is, and the header sets the column positions the rows use.
void CQVPlaylist::Draw() {
  if (!FList || !FIsDrawable || !FBitmap.IsOk()) return;
  wxMemoryDC* skin = GetSkinDC();
  if (!skin || !skin->IsOk()) return;
  wxMemoryDC& dc = FMemoryDC;
  // Lines and rectangles land on whole pixels, as the skin pictures expect.
  wxGraphicsContext* context = dc.GetGraphicsContext();
  const wxAntialiasMode oldMode = context ? context->GetAntialiasMode() : wxANTIALIAS_DEFAULT;
  if (context) context->SetAntialiasMode(wxANTIALIAS_NONE);

  const int w = FWidth, h = FHeight, b = FBarSize, l = FLineHeight;
  // The skin background covers the previous picture completely, so the parts below draw over it
  // without erasing anything.
  dc.Blit(0, 0, w, h, skin, FUpX, FUpY);

  FHScroll.SetTotal(TotalColumnWidth());
  // The bar disappears when the columns fit into the page or the skin hides it, unless the skin
  // forbids hiding. It has to be settled before GetRowsHeight below, which adds the bar's space to
  // the rows.
  FHBarHidden = (FHScroll.GetPage() >= FHScroll.GetTotal() || FHideHScroll) && !FNeverHideScroll;
  double hThumb = 0, hSlider = 0, hOffset = 0;
  FHScroll.Update(&hThumb, &hSlider, &hOffset);
  const int xo = static_cast<int>(hOffset);
  DrawHeader(dc, xo);

  const int height = GetRowsHeight();
  if (FVScroll.GetPage() != height) FVScroll.SetPage(height);
  // The vertical bar counts in pixels, not rows: 1000 rows of 20 make a total of 20000.
  FVScroll.SetTotal(static_cast<double>(FList->GetCount()) * l);
  double vThumb = 0, vSlider = 0, vOffset = 0;
  FVScroll.Update(&vThumb, &vSlider, &vOffset);
  // Uses the offset that Update has just returned, so that the rows match the thumb drawn further
  // down.
  DrawRows(dc, xo, static_cast<int>(vOffset));

  LineColour(dc, FGridColour);
  HLine(dc, FHBarHidden ? w - b : 1, w - 1, h - b);
  HLine(dc, w - b, w - 1, b);
  VLine(dc, w - b, 1, h - 1);

  dc.SetPen(PenOf(FHeaderBorderColour));
  dc.SetBrush(BrushOf(FSliderColour));
  if (!FHBarHidden) dc.DrawRectangle(static_cast<int>(hSlider) + 1, h - b + 2, static_cast<int>(hThumb), b - 3);
  dc.DrawRectangle(w - b + 2, b + 2 + static_cast<int>(vSlider), b - 3, static_cast<int>(vThumb));

  if (FActive) {
    // The pen is 2 pixels wide, and the frame is drawn after rows and bars so that they do not
    // cover it.
    dc.SetPen(PenOf(FBorderActiveColour, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(1, 1, w - 1, h - 1);
  }
  LineColour(dc, FHeaderBorderColour);
  const int c = w - b / 2;
  // Five lines from 2 to 10 pixels wide form each arrow. The first call goes downwards as they
  // widen and points up; the second goes upwards and points down.
  for (int n = 0; n < 5; ++n) {
    HLine(dc, c - 1 - n, c + n, (b - 5) / 2 + 2 + n);
    HLine(dc, c - 1 - n, c + n, h - (b + 5) / 2 + 4 - n);
  }
  // Takes the shared pen and brush out of the memory DC, which lives on between redraws.
  dc.SetPen(wxNullPen);
  dc.SetBrush(wxNullBrush);
  if (context) context->SetAntialiasMode(oldMode);
}

// ---------------------------------------------------------------- operations

void CQVPlaylist::SetList(CQVAbstractList* list, int force) {
  // Setting the same list again keeps scroll position and search; force goes through the whole
  // change and also returns to the top left.
  if (list == FList && !force) return;
  if (FList) {
    // The search is ended while FList still names the old list, so the hook finds the list that
    // was being searched.
    if (FList->IsSearchActive() && GetPlaylistCoreHooks().onSearchStopPress)
      GetPlaylistCoreHooks().onSearchStopPress(-1, -1, -1);
    // The scroll position is stored in the list itself, so it comes back when the list is shown
    // again, whichever view shows it.
    FList->FViewPositions[0] = static_cast<int32_t>(FHScroll.GetSliderPos());
    FList->FViewPositions[1] = static_cast<int32_t>(FHScroll.GetDataOffset());
    FList->FViewPositions[2] = static_cast<int32_t>(FVScroll.GetSliderPos());
    FList->FViewPositions[3] = static_cast<int32_t>(FVScroll.GetDataOffset());
  }
  FList = list;
  // A first position of -1 means that the list has none stored yet.
  if (!FList || FList->FViewPositions[0] == -1 || force) {
    FHScroll.SetDataOffset(0);
    FVScroll.SetDataOffset(0);
  } else {
    FHScroll.SetSliderPos(FList->FViewPositions[0]);
    FHScroll.SetDataOffset(FList->FViewPositions[1]);
    FVScroll.SetSliderPos(FList->FViewPositions[2]);
    FVScroll.SetDataOffset(FList->FViewPositions[3]);
  }
  // Without a list the old column menu stays, which does no harm because OnRightUp opens it just
  // when a list is set.
  if (FList) RebuildColumnMenu();
  Repaint();
}

void CQVPlaylist::SetActive(int active) {
  if (FActive == active) return;
  FActive = active;
  Repaint();
}

void CQVPlaylist::SetLocked(int locked) {
  // The flag stops removing, sorting, shuffling, moving, drops into the view and drags out of it.
  // Calls that add rows, clear the list or load it do not look at it.
  FLocked = locked;
  Repaint();
}

void CQVPlaylist::SetFileDropCallback(QVFilesDropCallback callback) { FDropTarget->FFilesCallback = callback; }

void CQVPlaylist::SetMainCursor(int index) {
  if (!FList) return;
  FList->SetMainCursor(index);
  // Scrolls to the cursor the list reports afterwards, not to the index passed in, because the
  // list has the last word on it. The repaint is part of ScrollIntoView.
  ScrollIntoView(FList->GetMainCursor());
}

void CQVPlaylist::SetNextCursor(int index) {
  if (!FList) return;
  FList->SetNextCursor(index);
  Repaint();
}

int CQVPlaylist::GetMainCursor() const { return FList ? FList->GetMainCursor() : -1; }
int CQVPlaylist::GetElementCount() const { return FList ? FList->GetCount() : 0; }
int CQVPlaylist::GetSelectedCount() const { return FList ? FList->GetSelectedCount() : 0; }
int CQVPlaylist::GetFirstSelected() const { return FList ? FList->GetFirstSelected() : -1; }
int CQVPlaylist::GetLastSelected() const { return FList ? FList->GetLastSelected() : -1; }

void CQVPlaylist::SelectElement(int index, int mode) {
  if (!FList) return;
  FList->SelectElement(index, mode);
  Repaint();
}

void CQVPlaylist::SelectRange(int first, int last, int mode) {
  if (!FList) return;
  // A negative bound means the end of the list on that side, so -1 and -1 cover all rows.
  FList->SelectRange(first < 0 ? 0 : first, last < 0 ? FList->GetCount() - 1 : last, mode);
  Repaint();
}

void CQVPlaylist::SelectAll(int unselect) {
  if (!FList) return;
  FList->SelectAll(unselect);
  Repaint();
}

void CQVPlaylist::EnableRedraw(int enable) {
  // The flag is read by InsertElementAt, AppendFromFields, AddFile and a drop of several rows.
  // Switching it off around a long run of additions saves a redraw per row; switching it on again
  // repaints once.
  FRedrawSuspended = enable ? 0 : 1;
  if (enable) Repaint();
}

void CQVPlaylist::SetHighlight(int index, int highlight) {
  if (!FList) return;
  FList->SetHighlight(highlight, index);
  Repaint();
}

int CQVPlaylist::GetHighlight(int index) const { return FList ? FList->GetHighlight(index) : -1; }

void CQVPlaylist::RemoveElement(int index) {
  if (!FList || FLocked) return;
  FList->RemoveElement(index, 0);
  Repaint();
}

void CQVPlaylist::DeleteSelectedFiles() {
  if (!FList) return;
  if (FList->IsSearchActive() && FList->IsSearchAcrossLists()) {
    // The rows shown may belong to other lists; files are deleted only from
    // a list's own rows.
    ShowMessageBox(GetLanguageTextByName("txt_confirm_physicalremove") + "\n\nNot while searching across all lists.", "");
    return;
  }
  std::vector<TQVListElement*> targets;
  // A selection takes precedence; the cursor row is used just when nothing is selected.
  if (FList->GetSelectedCount() > 0) {
    for (int i = 0; i < FList->GetCount(); ++i)
      if (TQVListElement* e = FList->GetElement(i); e && e->FSelected) targets.push_back(e);
  } else if (TQVListElement* e = FList->GetElement(FList->GetMainCursor())) {
    targets.push_back(e);
  }
  if (targets.empty()) return;
  wxString message = GetLanguageTextByName("txt_confirm_physicalremove");
  message << "\n\n" << targets.size() << (targets.size() == 1 ? " file:" : " files:");
  // For 7 files the question gives the number 7, the first five paths and a line of dots.
  for (size_t i = 0; i < targets.size() && i < static_cast<size_t>(kConfirmPathCount); ++i)
    message << "\n" << targets[i]->GetPath();
  if (targets.size() > static_cast<size_t>(kConfirmPathCount)) message << "\n...";
  if (!ShowConfirmDialog(message, "")) return;

  // Files are removed first and rows afterwards, so a row whose file could not be deleted stays in
  // the list.
  std::unordered_set<const TQVListElement*> deleted;
  for (TQVListElement* e : targets) {
    const std::string path = e->GetPath().utf8_str().data();
    if (RemoveRegularFile(e->GetPath())) {
      deleted.insert(e);
      DebugLog("CQVPlaylist::DeleteSelectedFiles -- deleted '%s'", path.c_str());
    } else {
      DebugLog("warning: CQVPlaylist::DeleteSelectedFiles -- left '%s' (not a regular file, or not removable)",
               path.c_str());
    }
  }
  // Only the rows whose files went leave the list; the others stay selected.
  FList->SelectAll(1);
  std::vector<const TQVListElement*> kept;
  for (TQVListElement* e : targets)
    if (!deleted.count(e)) kept.push_back(e);
  // The selection now holds just the rows whose files are gone, which is what the removal below
  // works on.
  for (int i = 0; i < FList->GetCount(); ++i)
    if (deleted.count(FList->GetElement(i))) FList->SelectElement(i, 1);
  if (!deleted.empty()) FList->RemoveElement(-1, 0);
  if (targets.size() > 1) {
    // Indexes may have shifted, so the rows left are found again by address; this needs the list
    // to keep an element where it is while others are removed. A single target is not selected
    // again, as it may have been just the cursor row.
    for (int i = 0; i < FList->GetCount(); ++i)
      if (std::find(kept.begin(), kept.end(), FList->GetElement(i)) != kept.end()) FList->SelectElement(i, 1);
  }
  Repaint();
}

void CQVPlaylist::ClearList() {
  if (!FList) return;
  FList->Clear();
  // The old offset could lie far beyond the end of the emptied list.
  FVScroll.SetDataOffset(0);
  Repaint();
}

void CQVPlaylist::GetElementText(int index, int column, wxString& out) const {
  if (FList) FList->GetElementText(index, column, out);
}

TQVListElement* CQVPlaylist::GetElement(int index) const { return FList ? FList->GetElement(index) : nullptr; }

void CQVPlaylist::GetElementCopy(int index, TQVListElement& out) const {
  if (FList) FList->GetElementCopy(index, out);
}

void CQVPlaylist::SetElement(int index, const TQVListElement& element) {
  if (FList) FList->SetElement(index, element);
}

void CQVPlaylist::InsertElementAt(const TQVListElement& element, int index) {
  if (!FList) return;
  FList->InsertElement(element, index, wxString());
  // Inserting leaves the cursor and the scroll position to the caller; OnListElementDropped sets
  // the cursor itself.
  if (!FRedrawSuspended) Repaint();
}

void CQVPlaylist::AppendFromFields(const wxString columns[], int genre1, int genre2, int genre3, int position,
                                   int isExplicit) {
  if (!FList) return;
  FList->InsertElementFromFields(columns, genre1, genre2, genre3, position, isExplicit, 0, wxString(), -1, nullptr,
                                 wxString());
  if (!FRedrawSuspended) Repaint();
}

void CQVPlaylist::AddFile(const wxString& path, int readTags) {
  if (!FList) return;
  FList->AddFile(path, readTags, wxString());
  if (!FRedrawSuspended) Repaint();
}

void CQVPlaylist::AddFolder(const wxString& path, int recursive, int readTags) {
  if (!FList) return;
  FList->AddFolder(path, recursive, readTags);
  Repaint();
}

int CQVPlaylist::RemoveMissingFiles() {
  if (!FList) return 0;
  const int count = FList->RemoveMissingFiles();
  // The message also appears when nothing was removed, so the user learns that the check has run.
  ShowMessageBox(FormatCount(GetLanguageTextByName("txt_deadfiles_removed"), count), "");
  Repaint();
  return count;
}

void CQVPlaylist::SortByColumn(int column, int ascending, int toggle) {
  if (!FList || FLocked) return;
  // With toggle the direction passed in is ignored: the column already sorted with a direction
  // other than -1 turns to descending, and another column starts ascending.
  if (toggle) ascending = (column == FList->GetSortColumn() && FList->GetSortDirection() != -1) ? 0 : 1;
  // Has to be asked before sorting, because the cursor's row moves. The view follows the cursor if
  // it was in sight and otherwise stays where the user had scrolled.
  const int visible = IsRowFullyVisible(FList->GetMainCursor());
  FList->SortByColumn(column, ascending);
  if (visible) ScrollIntoView(FList->GetMainCursor());
  Repaint();
}

void CQVPlaylist::Shuffle() {
  if (!FList || FLocked) return;
  FList->Shuffle();
  // The cursor is cleared in the list directly, without the scrolling that this class's own
  // SetMainCursor would do.
  FList->SetMainCursor(-1);
  Repaint();
}

void CQVPlaylist::MoveElementUp() {
  if (!FList || FLocked) return;
  FList->MoveElementUp();
  // The view follows the moved row through the cursor; the same holds for the three moves below,
  // and ScrollIntoView repaints for them.
  ScrollIntoView(FList->GetMainCursor());
}

void CQVPlaylist::MoveElementDown() {
  if (!FList || FLocked) return;
  FList->MoveElementDown();
  ScrollIntoView(FList->GetMainCursor());
}

void CQVPlaylist::MoveElementToTop() {
  if (!FList || FLocked) return;
  FList->MoveElementToTop();
  ScrollIntoView(FList->GetMainCursor());
}

void CQVPlaylist::MoveElementToBottom() {
  if (!FList || FLocked) return;
  FList->MoveElementToBottom();
  ScrollIntoView(FList->GetMainCursor());
}

void CQVPlaylist::LoadList(const wxString& path) {
  if (!FList) return;
  FList->LoadListContents(path, 1);
  Repaint();
}

void CQVPlaylist::SaveList(const wxString& path) {
  if (FList) FList->SaveListContents(path, 0);
}

void CQVPlaylist::SetSearchFilter(const wxString& text) {
  if (!FList) return;
  const TQVListSlot* slots = nullptr;
  int count = 0, leftOut = -1;
  const auto across = GetPlaylistCoreHooks().getSearchAcrossLists;
  // The search covers several lists just when the hook exists, says so and supplies the slots;
  // otherwise this list alone is filtered.
  if (across && across(&slots, &count, &leftOut) && slots)
    FList->SetSearchFilter(text, 1, slots, count, leftOut);
  else
    FList->SetSearchFilter(text, 0, nullptr, 0, -1);
  // The filter changes which rows are shown, so the old offset has no meaning and the view starts
  // at the top.
  FVScroll.SetDataOffset(0);
  Repaint();
}

void CQVPlaylist::ClearSearchFilter() {
  if (!FList) return;
  FList->ClearSearchFilter();
  // With the full list back, the cursor row may have a quite different position, so the view goes
  // to it.
  ScrollIntoView(FList->GetMainCursor());
}

void CQVPlaylist::SetCriteriaFilter(const int* genres, int mediaType, int yearFrom, int yearTo, int bpmFrom,
                                    int bpmTo, const wxString& artist, const wxString& album, int newOnly) {
  if (!FList) return;
  FList->SetCriteriaFilter(genres, mediaType, yearFrom, yearTo, bpmFrom, bpmTo, artist, album, newOnly);
  FVScroll.SetDataOffset(0);
  Repaint();
}

void CQVPlaylist::ClearCriteriaFilter() {
  if (!FList) return;
  FList->ClearCriteriaFilter();
  FVScroll.SetDataOffset(0);
  Repaint();
}

int CQVPlaylist::CollectLoaderResults() { return FList ? FList->CollectLoaderResults() : 0; }
int CQVPlaylist::GetSortColumn() const { return FList ? FList->GetSortColumn() : 0; }
int CQVPlaylist::GetSortDirection() const { return FList ? FList->GetSortDirection() : -1; }

void CQVPlaylist::SetFontSizeAdjust(int value, int relative) {
  int adjust = relative ? FFontAdjust + value : value;
  // The value 0 resets the adjustment even when relative is set, where adding 0 would change
  // nothing; the key "0" depends on this.
  if (value == 0) adjust = 0;
  // Limits the result to 0 to 10, so "-" at 0 and "+" at 10 have no effect.
  FFontAdjust = std::clamp(adjust, 0, 10);
  RebuildFonts();
  Repaint();
  // The hook gets the value and mode as they came in, not the limited result.
  if (GetPlaylistCoreHooks().setBrowserFontSizeAdjust) GetPlaylistCoreHooks().setBrowserFontSizeAdjust(value, relative);
}

// One call moves the view by one step while an arrow is held, so the caller sets the pace by
// repeating it. The step is a quarter of a row, 5 pixels for rows of 20, and at least 2.
// OnLeftDown sets the two flags and OnLeftUp clears them.
void CQVPlaylist::AutoScrollTick() {
  if (!FList) return;
  const int step = std::max(2, FLineHeight / 4);
  if (FScrollDownHeld) {
    FVScroll.SetDataOffset(FVScroll.GetDataOffset() + step);
    Repaint();
  }
  if (FScrollUpHeld) {
    FVScroll.SetDataOffset(FVScroll.GetDataOffset() - step);
    Repaint();
  }
}

// ---------------------------------------------------------------- drops

wxDragResult CQVPlaylist::AcceptDrop(int, int, wxDragResult proposed, void* window, int) {
  auto* view = static_cast<CQVPlaylist*>(window);
  // Answers both entering and moving over the view. A locked view refuses, and so does the view
  // the drag came from, which keeps a list from being dropped on itself within one view.
  if (!view || view->FLocked || view->FIsDragSource) return wxDragNone;
  return proposed;
}

void CQVPlaylist::OnElementDropCallback(TQVListElement* element, void* window, int, int x, int y, int multi,
                                        CQVPlaylist* source) {
  if (window) static_cast<CQVPlaylist*>(window)->OnListElementDropped(element, x, y, multi, source);
}

// A single element is inserted at the row under the pointer and becomes the cursor row. For
// several, the element passed in is not used: the selected rows are read from the source view,
// which must still have its selection at this time, and are inserted in their order with index -1,
// whatever the drop position.
void CQVPlaylist::OnListElementDropped(TQVListElement* element, int x, int y, int multi, CQVPlaylist* source) {
  if (!FList || FLocked) return;
  if (!multi) {
    if (!element) return;
    int row = -1;
    HitTest(x, y, &row, nullptr, nullptr);
    InsertElementAt(*element, row);
    if (row >= 0) SetMainCursor(row);
    return;
  }
  if (!source || !source->FList) return;
  CQVAbstractList* from = source->FList;
  // Copies first: the source may be this very list.
  std::vector<TQVListElement> copies;
  for (int i = 0; i < from->GetCount(); ++i) {
    const TQVListElement* e = from->GetElement(i);
    if (e && e->FSelected) {
      copies.push_back(*e);
      // The copies arrive unselected, so the drop does not mix with the selection of the receiving
      // list.
      copies.back().FSelected = 0;
    }
  }
  for (const TQVListElement& e : copies) FList->InsertElement(e, -1, wxString());
  if (!FRedrawSuspended) Repaint();
}

// ---------------------------------------------------------------- input

void CQVPlaylist::HandleInput(QVInputEvent event) {
  // The kinds handled are 0 press, 1 release, 2 double click, 3 and 4 pointer in and out, 5 move,
  // 6 wheel and 9 key. The middle button just takes the focus.
  switch (event.kind) {
    case 0:
      if (event.button == 1) {
        SetFocus();
        OnLeftDown(event.x, event.y, event.modifiers);
      } else if (event.button == 2) {
        SetFocus();
      } else if (event.button == 3) {
        SetFocus();
        OnRightDown(event.x, event.y, event.modifiers);
      }
      break;
    case 1:
      if (event.button == 1) OnLeftUp(event.x, event.y, event.modifiers);
      if (event.button == 3) OnRightUp(event.x, event.y, event.modifiers);
      break;
    case 2:
      OnDoubleClick(event.x, event.y, event.deck);
      break;
    case 3:
    case 4:
      if (FIsDrawable) {
        const int hover = event.kind == 3 ? 1 : 0;
        // Repaints when the state really changes, not for a repeated event.
        if (hover != FHover) {
          FHover = hover;
          Repaint();
        }
      }
      break;
    case 5:
      OnMouseMove(event.x, event.y);
      break;
    case 6: {
      // One wheel event moves two and a half rows, 50 pixels for rows of 20; a negative status
      // scrolls down.
      const int step = (5 * FLineHeight) / 2;
      FVScroll.SetDataOffset(FVScroll.GetDataOffset() + (event.status < 0 ? step : -step));
      Repaint();
      break;
    }
    case 9:
      OnKey(event.key, event.modifiers, event.character, event.deck);
      break;
    default:
      break;
  }
}

void CQVPlaylist::OnDoubleClick(int x, int y, int deck) {
  if (FRightDown || !FList || !InRows(x, y)) return;
  int row = -1;
  HitTest(x, y, &row, nullptr, nullptr);
  // Activates just the row the preceding press made the cursor. After a press with the command key
  // the cursor is -1, so such a double click starts nothing.
  if (row == FList->GetMainCursor() && row >= 0) CallBack(FActivateCallback, row, deck);
}

// Sorts a press into bar, header or rows and stores what the following moves need. FLeftDown is
// set before the branches, because OnLeftUp does its cleaning up just when it is set.
void CQVPlaylist::OnLeftDown(int x, int y, int modifiers) {
  if (!FList || !FIsDrawable || FLeftDown) return;
  // If the right button is already down, the mouse has been captured by that press.
  if (!FRightDown) CaptureMouseSafely();
  FLeftDown = 1;
  int thumbDrag = 0;
  if (InHBar(x, y)) {
    // OnMouseMove computes the thumb from this saved position and the press point. A press
    // coordinate of 0 stands for no drag, which is free for that use because the bar area starts
    // at x 1.
    FHThumbSaved = FHScroll.GetSliderPos();
    FHThumbPressX = x;
    thumbDrag = 1;
  } else if (InVBar(x, y)) {
    if (y > FHeight - FBarSize) {
      FScrollDownHeld = 1;
    } else if (y < FBarSize + 1) {
      FScrollUpHeld = 1;
    } else {
      FVThumbSaved = FVScroll.GetSliderPos();
      FVThumbPressY = y;
      thumbDrag = 1;
    }
  } else if (InHeader(x, y) && !FRightDown) {
    int column = -1, inside = -1;
    HitTest(x, y, nullptr, &column, &inside);
    if (column < 0) return;
    int border = -1;
    // The first 3 pixels of a column belong to the border of the visible column before it: with
    // column 3 hidden, a press there in column 4 resizes column 2.
    if (inside <= 3) {
      for (int i = column - 1; i >= 0; --i)
        if (FList->GetColumn(i).FVisible) {
          border = i;
          break;
        }
    } else if (FList->GetColumn(column).FWidth - inside <= 3) {
      border = column;
    }
    // A press close to a border does not sort, even when the column sizes are locked or there is
    // no column further left to resize.
    const bool nearBorder = inside <= 3 || FList->GetColumn(column).FWidth - inside <= 3;
    if (border >= 0 && !FList->FColumnSizesLocked) {
      FResizePressX = x;
      FResizeColumn = border;
      FResizeWidth = FList->GetColumn(border).FWidth;
      SetCursor(wxCursor(wxCURSOR_SIZEWE));
    } else if (!nearBorder && column != 0) {
      if (FList->FColumnSortingLocked) {
        // The press is ended by hand before the message box opens, because the box takes the mouse
        // and the release would not arrive here.
        FLeftDown = 0;
        ReleaseMouseSafely();
        SetCursor(wxNullCursor);
        ShowMessageBox(GetLanguageTextByName("txt_sorting_blocked"), "");
        return;
      }
      const int ascending =
          (column == FList->GetSortColumn() && FList->GetSortDirection() != -1) ? 0 : 1;
      SortByColumn(column, ascending, 0);
    }
  } else if (InRows(x, y) && !FRightDown && !thumbDrag) {
    int row = -1;
    HitTest(x, y, &row, nullptr, nullptr);
    // From here the press may become a drag in OnMouseMove or a plain click in OnLeftUp; position
    // and modifiers are kept as they were at the press.
    FClickPending = 1;
    FClickX = x;
    FClickY = y;
    FClickModifiers = modifiers;
    if (modifiers & kQVModCommand) {
      if (FList->GetSelectedCount() == 0) FList->SelectElement(-1, -1);
      // HitTest does not limit the row, so the empty area below the last row has to be ruled out
      // here.
      if (row >= 0 && row < FList->GetCount()) FList->SelectElement(row, -1);
      FList->SetMainCursor(-1);
      Repaint();
    } else if (modifiers & kQVModShift) {
      // Without a selection the range runs from the cursor to the row pressed. Otherwise the
      // selection grows to include it: rows 3 to 6 and a press on 9 give 3 to 9, while a press on
      // 4 leaves 3 to 6.
      const int main = FList->GetMainCursor();
      if (FList->GetSelectedCount() == 0) {
        if (main >= 0) FList->SelectRange(std::min(main, row), std::max(main, row), 1);
      } else {
        FList->SelectRange(std::min(row, FList->GetFirstSelected()), std::max(row, FList->GetLastSelected()), 1);
      }
      SetMainCursor(row);
    } else {
      const TQVListElement* e = FList->GetElement(row);
      // A press on a selected row keeps the selection, so that it can be dragged as a whole. If no
      // drag follows, OnLeftUp clears it.
      if (FList->GetSelectedCount() > 0 && !(e && e->FSelected)) FList->SelectAll(1);
      SetMainCursor(row);
    }
  }
  Repaint();
}

void CQVPlaylist::OnLeftUp(int x, int y, int modifiers) {
  (void)x;
  (void)y;
  (void)modifiers;
  if (FIsDrawable && FLeftDown) {
    // The press ended as a plain click, so the selection that OnLeftDown had kept for a drag is
    // dropped now. With the command or shift key the click was made to select, and the selection
    // stays.
    if (FClickPending && !(FClickModifiers & (kQVModCommand | kQVModShift)) && FList &&
        FList->GetSelectedCount() > 0)
      FList->SelectAll(1);
    FClickPending = 0;
    // While the right button is still down, the capture and a thumb drag belong to that press and
    // must go on.
    if (!FRightDown) {
      // A capture already lost must not be released a second time.
      if (!FCaptureLost) ReleaseMouseSafely();
      FHThumbPressX = 0;
      FVThumbPressY = 0;
    }
    if (FResizePressX) {
      FResizePressX = 0;
      FResizeColumn = -1;
      SetCursor(wxNullCursor);
    }
    FScrollUpHeld = FScrollDownHeld = 0;
    FLeftDown = 0;
    // Moves may have changed the state without a repaint (they are throttled).
    Repaint();
  }
  FCaptureLost = 0;
}

void CQVPlaylist::OnRightDown(int x, int y, int modifiers) {
  // A second press, or one during a column resize, is ignored, so the state of the first press is
  // not overwritten.
  if (!FIsDrawable || FRightDown || FResizePressX) return;
  if (!FLeftDown) CaptureMouseSafely();
  FRightDown = 1;
  int thumbDrag = 0;
  if (InHBar(x, y)) {
    FHThumbSaved = FHScroll.GetSliderPos();
    FHThumbPressX = x;
    // Remembered so that a press on the bar neither moves the cursor nor opens the context menu.
    thumbDrag = 1;
  } else if (InVBar(x, y) && y >= FBarSize + 1 && y <= FHeight - FBarSize) {
    FVThumbSaved = FVScroll.GetSliderPos();
    FVThumbPressY = y;
    thumbDrag = 1;
  }
  if (FList && !FLeftDown && !thumbDrag && !FHThumbPressX && !FVThumbPressY && InRows(x, y)) {
    int row = -1;
    HitTest(x, y, &row, nullptr, nullptr);
    // The cursor moves on the press, so the menu opened on release refers to the row under the
    // pointer.
    SetMainCursor(row);
    FClickPending = 1;
    FClickX = x;
    FClickY = y;
    FClickModifiers = modifiers;
    Repaint();
  }
}

void CQVPlaylist::OnRightUp(int x, int y, int modifiers) {
  (void)modifiers;
  if (!FIsDrawable || !FRightDown || FResizePressX) return;
  // Saved because the flag is cleared before the menu opens at the end.
  int pending = FClickPending;
  if (FClickPending && !(FClickModifiers & (kQVModCommand | kQVModShift)) && FList &&
      FList->GetSelectedCount() > 0) {
    int row = -1;
    // Uses the point of the press, not of the release. If that row is not selected the selection
    // is cleared and the menu is about the cursor row; if it is, the selection stays and the menu
    // is about it.
    HitTest(FClickX, FClickY, &row, nullptr, nullptr);
    const TQVListElement* e = FList->GetElement(row);
    if (!(e && e->FSelected)) FList->SelectAll(1);
  }
  FClickPending = 0;
  if (!FLeftDown) {
    if (!FCaptureLost) ReleaseMouseSafely();
    const bool thumbDrag = FHThumbPressX || FVThumbPressY;
    if (!thumbDrag && x >= 1 && x <= FWidth - FBarSize && y >= 1 && y <= FBarSize) {
      // The press is finished before the menu opens, because PopupMenu returns after the menu has
      // closed and the next press must not find FRightDown still set.
      FRightDown = 0;
      FCaptureLost = 0;
      if (FList) PopUp(FColumnMenu);
      return;
    }
    // A thumb dragged with the right button goes back.
    if (FHThumbPressX) FHScroll.SetSliderPos(FHThumbSaved);
    if (FVThumbPressY) FVScroll.SetSliderPos(FVThumbSaved);
    FHThumbPressX = FVThumbPressY = 0;
    Repaint();
  }
  FRightDown = 0;
  FCaptureLost = 0;
  if (pending) PopUp(FContextMenu);
}

void CQVPlaylist::PopUp(wxMenu* menu) {
  // A menu shown modally needs a window on screen.
  if (menu && IsShownOnScreen()) PopupMenu(menu);
}

// Ends both buttons as if they had been released. The coordinates 0, 0 lie outside the header's
// range, so no column menu opens either.
void CQVPlaylist::OnCaptureLost(wxMouseCaptureLostEvent&) {
  FCaptureLost = 1;
  OnLeftUp(0, 0, 0);
  // A lost capture ends the press; it opens no context menu.
  FClickPending = 0;
  // Set again because OnLeftUp has cleared it, and OnRightUp must not release a capture that is
  // gone.
  FCaptureLost = 1;
  OnRightUp(0, 0, 0);
  FCaptureLost = 0;
}

void CQVPlaylist::OnMouseMove(int x, int y) {
  // FMoveBusy keeps a move that arrives while another is being handled from starting the same work
  // again.
  if (!FList || FIsDragSource || !FIsDrawable || FMoveBusy) return;
  FMoveBusy = 1;
  int changed = 0;
  if (FHThumbPressX) {
    // Counted from the press, not from the last move, so skipped or late events do not add up to
    // an error. The scroll bar object receives the raw position.
    FHScroll.SetSliderPos(FHThumbSaved + x - FHThumbPressX);
    changed = 1;
  }
  if (FVThumbPressY) {
    FVScroll.SetSliderPos(FVThumbSaved + y - FVThumbPressY);
    changed = 1;
  }
  if (FResizePressX && FResizeColumn >= 0 && FResizeColumn < kListColumnCount) {
    TQVListColumn& column = FList->GetColumn(FResizeColumn);
    // A border pressed at x 200 on a column 100 wide gives 130 at x 230; far to the left the
    // column stops at its minimum width.
    column.FWidth = std::max(column.FMinWidth, FResizeWidth + x - FResizePressX);
    changed = 1;
  }
  const bool thumbDrag = FHThumbPressX || FVThumbPressY;
  if (!InHeader(x, y) || thumbDrag) {
    if (!FResizePressX) SetCursor(wxNullCursor);
    // A drag needs a pending press, an unlocked view, a cursor row and a move of more than 10
    // pixels sideways or 5 up or down. Small movements of the hand therefore remain a click.
    if (FClickPending && !FLocked && FList->GetCount() > 0 && FList->GetMainCursor() >= 0 && !thumbDrag &&
        (std::abs(x - FClickX) > 10 || std::abs(y - FClickY) > 5)) {
      // Cleared first, because StartDrag returns after the whole drag and this path does not reach
      // the end of the method.
      FMoveBusy = 0;
      StartDrag(x, y);
      return;
    }
  } else if (!FResizePressX) {
    int column = -1, inside = -1;
    HitTest(x, y, nullptr, &column, &inside);
    // The same 3 pixels as in OnLeftDown decide where the resize cursor shows; the left edge of
    // column 0 has no column before it to resize.
    const bool border = column >= 0 && (FList->GetColumn(column).FWidth - inside <= 3 || (inside <= 3 && column != 0));
    SetCursor(border ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
  }
  if (changed) {
    // Throttled by time: the handler never sleeps or runs the event loop.
    const auto now = std::chrono::steady_clock::now();
    if (now - FLastMoveRepaint >= kMoveRepaintInterval) {
      FLastMoveRepaint = now;
      Repaint();
      // Paints the window now, so that thumb and column border keep up with the pointer during a
      // run of moves.
      Update();
    }
  }
  FMoveBusy = 0;
}

void CQVPlaylist::StartDrag(int x, int y) {
  // While this is set, AcceptDrop refuses drops into this view and OnMouseMove ignores moves.
  FIsDragSource = 1;
  // For a selection the object carries its first row and the multi flag; the receiver then reads
  // the other rows from this view. The selection must therefore stay until the drag call has
  // returned.
  const int multi = FList->GetSelectedCount() > 0 ? 1 : 0;
  const TQVListElement* dragged = FList->GetElement(multi ? FList->GetFirstSelected() : FList->GetMainCursor());
  {
    CQVDndObject_TQVListElement object(dragged, multi, this, GetOwnDeck());
    // The object has no element when the list gave no row, and then there is nothing to drag.
    if (object.FElement) FRunDrag(this, object);
    // The drag loop takes the button's release for itself, so OnLeftUp is called by hand below to
    // give back the mouse and end the press.
    FIsDragSource = 0;
    // The drop has been handled: a selection in this view ends here.
    OnLeftUp(x, y, 0);
  }
}

void CQVPlaylist::OnKey(int key, int modifiers, int character, int deck) {
  // The font keys are tested by character and before the list, so they work without a list and on
  // keyboards where the keys lie elsewhere.
  if (character == '+' || character == '=') {
    SetFontSizeAdjust(1, 1);
    return;
  }
  if (character == '-') {
    SetFontSizeAdjust(-1, 1);
    return;
  }
  if (character == '0') {
    SetFontSizeAdjust(0, 1);
    return;
  }
  const bool ctrl = (modifiers & kQVModCommand) != 0;
  const bool shift = (modifiers & kQVModShift) != 0;
  if (!FList) {
    // Without a list there is nothing to move in, so the key goes straight to the owner's
    // callback.
    if (FKeyCallback) FKeyCallback(key, modifiers, deck);
    return;
  }
  // Count, cursor and selection are taken as they were before the key; the steps below change the
  // list but go on computing from these values.
  const int n = FList->GetCount();
  const int m = FList->GetMainCursor();
  const int s = FList->GetSelectedCount();
  // Whole rows that fit: 257 / 20 gives 12. The page keys move by one less, 11, so one row of the
  // old page stays in view.
  const int rows = GetRowsHeight() / std::max(1, FLineHeight);
  auto clearSelection = [&] {
    if (FList->GetSelectedCount() > 0) FList->SelectAll(1);
  };
  auto shiftDown = [&] {
    if (FList->GetSelectedCount() == 0) FList->SelectElement(-1, 1);
    // On the last row the cursor stays where it is and just the selection changes.
    if (m < n - 1) {
      SetMainCursor(m + 1);
      FList->SelectElement(-1, 1);
    }
    Repaint();
  };
  switch (key) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      // With a selection it would be unclear which row is meant, so the key does nothing then.
      if (s == 0) SetNextCursor(m);
      break;
    case WXK_ESCAPE:
      if (FList->IsSearchActive() && GetPlaylistCoreHooks().onSearchStopPress)
        GetPlaylistCoreHooks().onSearchStopPress(-1, -1, deck);
      break;
    case WXK_DELETE:
      // A selection is confirmed first; the cursor row alone is removed without a question.
      if (s > 0 && !ShowConfirmDialog(GetLanguageTextByName("txt_confirm_remove_items"), GetLanguageTextByName("txt_confirm_remove"))) break;
      if (!ctrl) RemoveElement(-1);
      break;
    case WXK_UP:
      if (shift) {
        if (s == 0) FList->SelectElement(-1, 1);
        if (m > 0) {
          SetMainCursor(m - 1);
          FList->SelectElement(-1, 1);
        }
        Repaint();
      } else {
        // A move without shift gives up the selection first, so that the cursor alone marks the
        // row afterwards.
        clearSelection();
        if (ctrl)
          MoveElementUp();
        else if (m > 0)
          SetMainCursor(m - 1);
        else
          Repaint();
      }
      break;
    case WXK_DOWN:
      if (shift) {
        shiftDown();
      } else {
        clearSelection();
        if (ctrl)
          MoveElementDown();
        else
          SetMainCursor(m + 1);
      }
      break;
    case WXK_INSERT:
      if (ctrl) {
        // Selects everything unless it is selected already, in which case the selection is
        // cleared; the default branch does the same for the letter A.
        SelectAll(s < n ? 0 : 1);
      } else {
        shiftDown();
      }
      break;
    case WXK_HOME:
      clearSelection();
      ctrl ? MoveElementToTop() : SetMainCursor(0);
      break;
    case WXK_END:
      clearSelection();
      ctrl ? MoveElementToBottom() : SetMainCursor(n - 1);
      break;
    case WXK_PAGEUP:
      clearSelection();
      ctrl ? MoveElementToTop() : SetMainCursor(std::max(0, m - rows + 1));
      break;
    case WXK_PAGEDOWN:
      clearSelection();
      ctrl ? MoveElementToBottom() : SetMainCursor(m + rows - 1);
      break;
    case WXK_LEFT:
    // Swallowed here, so these two keys do not reach FKeyCallback while a list is shown.
    case WXK_RIGHT:
      break;
    default:
      // The command key with A can arrive as control code 1 or as the letter, depending on how the
      // toolkit reports it.
      if (ctrl && (key == 1 || key == 'a' || key == 'A')) {
        SelectAll(s < n ? 0 : 1);
      } else if (FKeyCallback) {
        FKeyCallback(key, modifiers, deck);
      }
      break;
  }
}

// Runs a command by its id, so it can be called without a menu being open. Commands on rows go to
// the core with this view's user data; the others act on the view or its list directly.
void CQVPlaylist::RunMenuCommand(int id) {
  const TPlaylistCoreHooks& hooks = GetPlaylistCoreHooks();
  const int deck = GetOwnDeck();
  // Every entry names this view by its user data (-1 "playlist", 111
  // "lh_playlist"), so the core acts on the list the menu was opened on.
  auto call = [&](QVControlCallback callback, int value, int userData, int d) {
    // A hook that is not set makes its menu entry do nothing.
    if (callback) callback(value, userData, d);
  };
  switch (id) {
    case kMenuPrelisten:
      // This hook gets the view's user data as its first argument, where the other entries pass -1
      // and put the user data second.
      call(hooks.onPreviewSongPress, FUserData, 10, deck);
      break;
    case kMenuSetAsNext:
      if (FList) SetNextCursor(FList->GetMainCursor());
      break;
    case kMenuLoadDeckA:
      // Decks A to D are numbers 0 to 3; the entry names the deck itself and does not use the
      // view's own.
      call(hooks.loadSelectedItemIntoDeck, -1, FUserData, 0);
      break;
    case kMenuLoadDeckB:
      call(hooks.loadSelectedItemIntoDeck, -1, FUserData, 1);
      break;
    case kMenuLoadDeckC:
      call(hooks.loadSelectedItemIntoDeck, -1, FUserData, 2);
      break;
    case kMenuLoadDeckD:
      call(hooks.loadSelectedItemIntoDeck, -1, FUserData, 3);
      break;
    case kMenuAnalyze:
      call(hooks.queueSelectedForAnalysis, -1, FUserData, deck);
      break;
    case kMenuAnalyzeAll:
      call(hooks.queueAllForAnalysis, -1, FUserData, deck);
      break;
    case kMenuEditFileInfo:
      call(hooks.runTagEditorDialog, -1, FUserData, deck);
      break;
    case kMenuPhysicalRemove:
      DeleteSelectedFiles();
      break;
    case kMenuRemoveDeadFiles:
      RemoveMissingFiles();
      break;
    case kMenuAddToList:
      call(hooks.runAddFilesDialog, -1, FUserData, deck);
      break;
    case kMenuClearList:
      call(hooks.onClearClick, -1, FUserData, deck);
      break;
    default:
      // The column commands work on the list, so they end here without one or with an id outside
      // their range.
      if (!FList || id < kMenuLockColumnSorting || id > 6100) break;
      if (id == kMenuLockColumnSorting) {
        FList->FColumnSortingLocked = FList->FColumnSortingLocked ? 0 : 1;
        // The tick is set from the flag, so menu and list agree even when the command did not come
        // from a click in the menu.
        if (FColumnMenu) FColumnMenu->Check(id, FList->FColumnSortingLocked != 0);
      } else if (id == kMenuLockColumnSizes) {
        FList->FColumnSizesLocked = FList->FColumnSizesLocked ? 0 : 1;
        if (FColumnMenu) FColumnMenu->Check(id, FList->FColumnSizesLocked != 0);
      } else if (id >= kMenuFirstColumn && id - kMenuFirstColumn < FList->GetColumnCount()) {
        TQVListColumn& column = FList->GetColumn(id - kMenuFirstColumn);
        // A column that may not be hidden can still be switched on if it is off, but not the other
        // way round.
        if (column.FMayBeHidden || !column.FVisible) column.FVisible = column.FVisible ? 0 : 1;
        // Columns kept out of the menu have no entry, hence the search before the tick is set.
        if (FColumnMenu && FColumnMenu->FindItem(id)) FColumnMenu->Check(id, column.FVisible != 0);
        Repaint();
      }
      break;
  }
}

void CQVPlaylist::OnMenu(wxCommandEvent& event) { RunMenuCommand(event.GetId()); }

void CQVPlaylist::OnColumnMenu(wxCommandEvent& event) { RunMenuCommand(event.GetId()); }

void CQVPlaylist::OnSetFocus(wxFocusEvent& event) {
  if (!FFocused) {
    FFocused = 1;
    Repaint();
  }
  // Passes the event on, so the toolkit's own focus handling still runs; the same holds for losing
  // the focus.
  event.Skip();
}

void CQVPlaylist::OnKillFocus(wxFocusEvent& event) {
  if (FFocused) {
    FFocused = 0;
    Repaint();
  }
  event.Skip();
}
