// The browser's skin attributes, painting, mouse and wheel input, drops onto
// its rows and its context menus.
#include <wx/dnd.h>
#include <wx/menu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/LanguageTexts.h"
#include "common/QVAttributeBag.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/drawing/SkinColours.h"
#include "skin/drawing/SkinCopies.h"
#include "skin/drawing/SkinFonts.h"
#include "skin/drawing/SkinTextDrawing.h"
#include "skin/windows/StandardDialogs.h"

namespace {

// Stands in for the real popup when set: ShowContextMenu() hands it the chosen menu, even while
// the window is off screen. Null means the menu opens normally.
TQVBrowserMenuHook g_menuHook = nullptr;


// Files dragged from outside arrive here; list elements dragged from the
// playlist view reach OnDropElements through the view's own drag code.
class BrowserFileDropTarget : public wxFileDropTarget {
 public:
  // The browser is borrowed. It owns this target once InstallDropTarget() has passed it to the
  // window, so the pointer lives long enough.
  explicit BrowserFileDropTarget(CQVBrowser* browser) : FBrowser(browser) {}
  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult proposed) override {
    // The browser answers with an int where 0 means refused; that has to be turned into
    // wxDragNone, because 0 in wxDragResult is an error code.
    return FBrowser->OnDragOver(x, y, proposed) ? proposed : wxDragNone;
  }
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult proposed) override {
    return FBrowser->OnDragOver(x, y, proposed) ? proposed : wxDragNone;
  }
  void OnLeave() override { FBrowser->OnDragLeave(); }
  // The drop position is ignored: the browser drops onto the hover row that its last OnDragOver()
  // set, so the row highlighted is the row that receives the files.
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    std::vector<wxString> paths(files.begin(), files.end());
    FBrowser->OnDropFiles(paths);
    return true;
  }

 private:
  CQVBrowser* FBrowser;
};

// Offset of a node type's icon in the icon strip.
int IconOffset(int type, int expanded) {
  switch (type) {
    case kNodeDrive:
      return 16;
    case kNodeFolderLeaf:
    case kNodeFavoriteLeaf:
      return 32;
    case kNodeExplorer:
    case kNodeFavorites:
    case kNodeFolder:
    case kNodeFavoriteFolder:
      return expanded ? 64 : 48;
    case kNodeDatabase:
      return 80;
    case kNodeHistory:
    case kNodePlaylist:
    case kNodeAutomix:
    case kNodeITunesPlaylist:
      return 96;
    case kNodeCdDrive:
      return 112;
    case kNodeLists:
      return 128;
    case kNodeITunes:
      return 144;
    default:
      return 0;
  }
}

// Draw() tests IsOk() on the colours read here, so an element whose colour is not valid is left
// out instead of being painted in some default.
wxColour ReadColour(QVAttributeBag* bag, const char* name) {
  char text[100];
  bag->GetString(name, text, sizeof text, "");
  return ParseSkinColour(text);
}

}  // namespace

// Menu commands reach OnMenu() only when their ids lie between 5000 and 6000, so a new
// kBrowserMenu id has to stay in that range.
wxBEGIN_EVENT_TABLE(CQVBrowser, QVCustomControl)
  EVT_MENU_RANGE(5000, 6000, CQVBrowser::OnMenu)
wxEND_EVENT_TABLE()

// ---------------------------------------------------------------- scrolling

void TQVBrowserScroll::Reset(int page, int track, int minThumb) {
  FPage = std::max(0, page);
  FTrack = std::max(0, track);
  FMinThumb = minThumb;
  FTotal = 0;
  FDataOffset = 0;
  FSliderPos = 0;
  Update();
}

// Derives thumb, offset and slider from the total, and must run after any of the inputs change.
// The thumb is the visible share of the track: page 200, track 180 and total 800 give 180 * 200 /
// 800 = 45.
void TQVBrowserScroll::Update() {
  FThumbSize = FTotal > FPage && FTotal > 0 ? std::max(FMinThumb, FTrack * FPage / FTotal) : FTrack;
  // A short track can be smaller than FMinThumb; the cap keeps the room below from going negative.
  FThumbSize = std::min(FThumbSize, FTrack);
  // Clamped before the slider is computed, so content that shrank, for example after a folder was
  // closed, cannot leave the view past its end.
  FDataOffset = std::clamp(FDataOffset, 0, MaxOffset());
  const int room = FTrack - FThumbSize;
  // With track 180, thumb 45 and MaxOffset() 600, an offset of 200 puts the slider at 200 * 135 /
  // 600 = 45. Without room or offset there is nothing to divide by, and it stays at 0.
  FSliderPos = MaxOffset() > 0 && room > 0 ? static_cast<double>(FDataOffset) * room / MaxOffset() : 0;
}

void TQVBrowserScroll::SetDataOffset(int offset) {
  FDataOffset = offset;
  Update();
}

// The reverse of Update(), for thumb drags. It relies on the thumb size of the last Update(). A
// position outside the track is clamped, so dragging beyond the bar stops at its end.
void TQVBrowserScroll::SetSliderPos(double position) {
  const int room = FTrack - FThumbSize;
  const double slider = std::clamp(position, 0.0, static_cast<double>(std::max(0, room)));
  // Adding 0.5 rounds to the nearest pixel: slider 45 in a room of 135 with MaxOffset() 600 gives
  // 200. Update() then recomputes the slider from that whole offset, so the two always agree.
  FDataOffset = room > 0 ? static_cast<int>(slider * MaxOffset() / room + 0.5) : 0;
  Update();
}

// ---------------------------------------------------------------- skin

void CQVBrowser::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  FUpX = bag->GetInt("upx", -1);
  FUpY = bag->GetInt("upy", -1);
  // The background position falls back to posx and posy, each on its own, when the up attribute is
  // absent or -1.
  if (FUpX == -1) FUpX = bag->GetInt("posx", -1);
  if (FUpY == -1) FUpY = bag->GetInt("posy", -1);
  FIconX = bag->GetInt("iconx", -1);
  FIconY = bag->GetInt("icony", -1);
  FFontColor = ReadColour(bag, "fontcolor");
  FFontColorSelected = ReadColour(bag, "fontcolorselected");
  FHeaderFontColor = ReadColour(bag, "headerfontcolor");
  FGridColor = ReadColour(bag, "gridcolor");
  FSliderColor = ReadColour(bag, "slidercolor");
  FSliderBorderColor = ReadColour(bag, "sliderbordercolor");
  FCursorBorderColor = ReadColour(bag, "cursorbordercolor");
  FBorderActiveColor = ReadColour(bag, "borderactivecolor");
  char style[100];
  bag->GetString("fontstyle", style, sizeof style, "");
  const wxString lower = wxString::FromUTF8(style).Lower();
  // The style is compared as one whole word, regardless of case, so at most one of the three flags
  // is set.
  FFontBold = lower == "bold";
  FFontItalic = lower == "italic";
  FFontUnderline = lower == "underline";
  FFontSize = bag->GetInt("fontsize", -1);
  char name[100];
  bag->GetString("fontname", name, sizeof name, "");
  // A missing or negative size selects "small" at size 3 and ignores the font name. A valid size
  // with a name shorter than two characters keeps the size and changes only the name.
  if (FFontSize < 0) {
    FFontSize = 3;
    std::strcpy(FFontName, "small");
  } else if (std::strlen(name) < 2) {
    std::strcpy(FFontName, "small");
  } else {
    std::snprintf(FFontName, sizeof FFontName, "%s", name);
  }
  // Must come before the scroll bars are reset, because it computes FRowsTop and FBarSize, which
  // their pages and tracks are built from.
  MakeFonts();
  const int w = FWidth;
  const int h = FHeight;
  // The page is the height of the area Draw() clips the rows to; the track is the space its
  // vertical thumb moves in, which starts at FBarSize + 2.
  FVScroll.Reset(h - FRowsTop - FBarSize, h - 2 * FBarSize - 3, 10);
  FHScroll.Reset(w - FLeftMargin - FBarSize, w - FBarSize - 2, 10);
  FRowsDirty = 1;
  FinishLoad();
}

// All row and bar measures follow from the font height: 14 pixels give a line of 20, bars of 19
// and rows starting at 23. The header font is always bold. Setting FRowsDirty makes the next
// Draw() measure the labels again with the new font.
void CQVBrowser::MakeFonts() {
  char family[131];
  std::snprintf(family, sizeof family, "%s", FFontName);
  const int size = FFontSize + FFontAdjust;
  FRowsFont = CreateSkinFont(family, size, FFontItalic, FFontUnderline, FFontBold);
  FHeaderFont = CreateSkinFont(family, size, FFontItalic, FFontUnderline, 1);
  const int pixels = PointsToPixels(GetSkinFontPointSize(family, size));
  FLineHeight = pixels + 6;
  FBarSize = pixels + 5;
  FRowsTop = pixels + 9;
  FRowsDirty = 1;
}

void CQVBrowser::SetFontSizeAdjust(int value, int relative) {
  int adjust = relative ? FFontAdjust + value : value;
  // A value of 0 returns to the skin's own size, even when relative is set. Otherwise the sum is
  // kept in 0 to 10: an adjustment of 9 raised by 3 ends at 10.
  if (value == 0) adjust = 0;
  FFontAdjust = std::clamp(adjust, 0, 10);
  MakeFonts();
  if (FIsDrawable) Repaint();
}

void CQVBrowser::ReleaseText() { ReleaseGdiPlusText(FTextGraphics, FTextFont); }

// Measures with whatever is current in FMemoryDC and the text objects, so the rows font has to be
// selected first. The plain DC measures only when neither text object exists.
void CQVBrowser::MeasureLabel(TQVTreeRow& row) {
  if (!FTextFont && !FTextGraphics) {
    FMemoryDC.GetTextExtent(row.FCaption, &row.FTextWidth, &row.FTextHeight);
    return;
  }
  MeasureSkinText(FMemoryDC, FTextGraphics, FTextFont, row.FCaption, row.FTextWidth, row.FTextHeight);
}

// ---------------------------------------------------------------- painting

void CQVBrowser::DrawNodeIcon(int type, int expanded, int x, int y) {
  wxMemoryDC* skin = GetSkinDC();
  // A negative icon position means the skin has no icons; the rows are then drawn without them,
  // though Draw() still reserves the space.
  if (!skin || FIconX < 0 || FIconY < 0) return;
  // With FIconX at 10, an open folder is copied from x = 74. Its mask lies at the same x, 25
  // pixels further down.
  const int at = FIconX + IconOffset(type, expanded);
  BlitWithMask(FMemoryDC, x, y, FIconSize, FIconSize, *skin, at, FIconY, at, FIconY + 25);
}

// Paints the whole browser into FMemoryDC in a fixed order: labels measured, background, header,
// rows, then grid and bars on top. Putting it on screen is the caller's part, as OnMouseMove()
// does with Refresh().
void CQVBrowser::Draw() {
  // A pointer move changes only the hover row or a scroll offset, so the entries are not flattened
  // again for it unless they are marked dirty.
  if (!FInPointerMove || FFlatDirty) Flatten();
  if (!FIsDrawable || !FBitmap.IsOk()) return;
  const int w = FWidth;
  const int h = FHeight;
  const int B = FBarSize;
  if (FRowsDirty) {
    // The order matters: the font is selected first, then the text objects are made from the DC,
    // and only then are the rows measured with them.
    FMemoryDC.SetFont(FRowsFont);
    ReleaseText();
    CreateGdiPlusText(FMemoryDC, FTextGraphics, FTextFont);
    RecomputeRows(1);
  }
  wxMemoryDC* skin = GetSkinDC();
  if (!skin) return;
  FMemoryDC.Blit(0, 0, w, h, skin, FUpX, FUpY);

  FMemoryDC.SetPen(FSliderBorderColor.IsOk() ? wxPen(FSliderBorderColor) : *wxTRANSPARENT_PEN);
  FMemoryDC.SetBrush(FSliderColor.IsOk() ? wxBrush(FSliderColor) : *wxTRANSPARENT_BRUSH);
  FMemoryDC.DrawRectangle(0, 1, w - B + 1, B);
  {
    // The header has its own text objects for the bold font. Afterwards the rows font is selected
    // and the rows' objects are made anew, so the labels below are drawn with the font they were
    // measured in.
    SkinTextGraphics* graphics = nullptr;
    SkinTextFont* font = nullptr;
    FMemoryDC.SetFont(FHeaderFont);
    CreateGdiPlusText(FMemoryDC, graphics, font);
    if (FHeaderFontColor.IsOk())
      DrawSkinText(FMemoryDC, graphics, font, 4, 2, GetLanguageTextByName("txt_browser"), FHeaderFontColor, -1, -1);
    ReleaseGdiPlusText(graphics, font);
    FMemoryDC.SetFont(FRowsFont);
    ReleaseText();
    CreateGdiPlusText(FMemoryDC, FTextGraphics, FTextFont);
  }

  // Keeps half-scrolled rows out of the header and the bars. It is removed again before the grid
  // and thumbs are drawn, since those lie outside it.
  FMemoryDC.SetClippingRegion(0, FRowsTop, w - B, h - B - FRowsTop);
  // The widest row is taken over all rows, visible or not, and both totals are updated before any
  // row is placed. The offsets used in the next loop are therefore already clamped to the current
  // content.
  int widest = 0;
  for (int r = 0; r < FRowCount; ++r) {
    const TQVFlatEntry& entry = FFlat[FRows[r]];
    widest = std::max(widest, entry.FRow.FTextWidth + entry.FDepth * FIndent + FIconSize + FIconGap + 2);
  }
  const int pitch = FLineHeight + FLineSpacing;
  FHScroll.FTotal = widest;
  FHScroll.Update();
  FVScroll.FTotal = FRowCount * pitch;
  FVScroll.Update();
  for (int r = 0; r < FRowCount; ++r) {
    const TQVFlatEntry& entry = FFlat[FRows[r]];
    // With a pitch of 20, rows starting at 23 and an offset of 150, row 10 lands at 200 + 23 - 150
    // = 73. RowUnderPointer() does this calculation backwards, so both have to change together.
    const int y = r * pitch + FRowsTop - FVScroll.FDataOffset;
    // Rows wholly above are skipped one by one. As y only grows, the first row below the window
    // ends the loop.
    if (y < -pitch) continue;
    if (y > h) break;
    const int x = entry.FDepth * FIndent + FLeftMargin - FHScroll.FDataOffset;
    DrawNodeIcon(entry.FRow.FType, entry.FRow.FExpanded, x, y);
    // The "selected" colour marks the row under the pointer; the selected row itself is shown by
    // the frame drawn below.
    const wxColour& colour = r == FHoverRow ? FFontColorSelected : FFontColor;
    if (colour.IsOk())
      DrawSkinText(FMemoryDC, FTextGraphics, FTextFont, x + FIconGap + FIconSize,
                   y + (FLineHeight - entry.FRow.FTextHeight) / 2, entry.FRow.FCaption, colour, -1, -1);
    if (r == FSelectedRow && FCursorBorderColor.IsOk()) {
      FMemoryDC.SetPen(wxPen(FCursorBorderColor));
      FMemoryDC.SetBrush(*wxTRANSPARENT_BRUSH);
      FMemoryDC.DrawRectangle(0, y, w - B, FLineHeight);
    }
  }
  FMemoryDC.DestroyClippingRegion();

  if (FGridColor.IsOk()) {
    FMemoryDC.SetPen(wxPen(FGridColor));
    FMemoryDC.DrawLine(1, h - B, w - 1, h - B);
    FMemoryDC.DrawLine(w - B, B, w - 1, B);
    FMemoryDC.DrawLine(w - B, 1, w - B, h - 1);
  }
  FMemoryDC.SetPen(FSliderBorderColor.IsOk() ? wxPen(FSliderBorderColor) : *wxTRANSPARENT_PEN);
  FMemoryDC.SetBrush(FSliderColor.IsOk() ? wxBrush(FSliderColor) : *wxTRANSPARENT_BRUSH);
  // The starting points, 1 here and FBarSize + 2 for the vertical thumb, belong to the track
  // lengths set in LoadFromXml().
  FMemoryDC.DrawRectangle(static_cast<int>(FHScroll.FSliderPos) + 1, h - B + 2, FHScroll.FThumbSize, B - 3);
  FMemoryDC.DrawRectangle(w - B + 2, B + 2 + static_cast<int>(FVScroll.FSliderPos), B - 3, FVScroll.FThumbSize);
  if (FActive && FBorderActiveColor.IsOk()) {
    FMemoryDC.SetPen(wxPen(FBorderActiveColor, 2));
    FMemoryDC.SetBrush(*wxTRANSPARENT_BRUSH);
    FMemoryDC.DrawRectangle(1, 1, w - 1, h - 1);
  }
}

void CQVBrowser::ScrollRowIntoView(int row) {
  if (row >= 0 && row < FRowCount) {
    const int pitch = FLineHeight + FLineSpacing;
    const int t = FFlat[FRows[row]].FRow.FTextHeight;
    const int top = row * pitch + (FLineHeight - t) / 2 + FRowsTop - FVScroll.FDataOffset;
    if (top < FRowsTop || top > FHeight - FBarSize - FLineHeight - FLineSpacing)
      FVScroll.SetDataOffset(row * pitch + (FLineHeight - t) / 2 - 1);
  }
  Repaint();
}

// With offset 150, y 73, rows from 23 and pitch 20 the result is 200 / 20 = 10. Points above or
// below the rows give the first or last row. The lower clamp comes first, so an empty browser
// yields -1.
int CQVBrowser::RowUnderPointer(int y) const {
  double row = static_cast<double>(FVScroll.FDataOffset + y - FRowsTop) / (FLineHeight + FLineSpacing);
  if (row < 0) row = 0;
  if (row > FRowCount - 1) row = FRowCount - 1;
  return static_cast<int>(row);
}

// ---------------------------------------------------------------- input

void CQVBrowser::HandleInput(QVInputEvent event) {
  switch (event.kind) {
    case 0:
      if (event.button == 1) OnLeftDown(event.x, event.y);
      if (event.button == 3) OnRightDown(event.x, event.y);
      break;
    case 1:
      if (event.button == 1) OnLeftUp();
      if (event.button == 3) OnRightUp();
      break;
    case 3:
      if (FIsDrawable) FMouseInside = 1;
      break;
    case 4:
      if (!FIsDrawable) break;
      FMouseInside = 0;
      if (FHoverRow != -1) {
        FHoverRow = -1;
        Repaint();
      }
      break;
    case 5:
      OnMouseMove(event.x, event.y);
      break;
    case 6: {
      // A wheel event moves two and a half lines whatever its size: 50 pixels for a line of 20. A
      // negative status scrolls down.
      const int step = (5 * FLineHeight) / 2;
      FVScroll.SetDataOffset(FVScroll.FDataOffset + (event.status < 0 ? step : -step));
      Repaint();
      break;
    }
    default:
      break;
  }
}

// The common start of a press: a thumb drag in a scroll bar, else a press
// in the rows that selects the row under the pointer. Returns that row's
// node id, or -1 when the press went to a bar or there are no rows.
int CQVBrowser::StartPress(int x, int y, int32_t& down, int otherDown) {
  // A second press of a button already held is ignored, so the capture and the saved drag position
  // stay those of the first.
  if (!FIsDrawable || down) return -1;
  // Only a window on screen can take the pointer; the toolkit refuses (and
  // asserts) for one that is not.
  if (!otherDown && IsShownOnScreen()) CaptureMouseSafely();
  // Set for bar presses too, although they return -1, because the release handlers need it to give
  // the capture back and end the drag.
  down = 1;
  const int w = FWidth;
  const int h = FHeight;
  const int B = FBarSize;
  // A start coordinate of 0 means "no drag" in OnMouseMove() and the release handlers. The test
  // from x = 1 here, and from FBarSize + 1 for the other bar, keeps a real drag from starting at
  // 0.
  if (x >= 1 && x <= w - 1 && y >= h - B && y <= h - 1) {
    FHDragSavedPos = static_cast<int>(FHScroll.FSliderPos);
    FHDragStartX = x;
    return -1;
  }
  if (x >= w - B && x <= w - 1 && y >= B + 1 && y <= h - 1) {
    FVDragSavedPos = static_cast<int>(FVScroll.FSliderPos);
    FVDragStartY = y;
    return -1;
  }
  FPressedInRows = 1;
  // The rows are brought up to date before the pointer position is turned into an index into them.
  RefreshRows();
  if (FRowCount <= 0) return -1;
  FSelectedRow = RowUnderPointer(y);
  return FFlat[FRows[FSelectedRow]].FId;
}

// A left press opens the node as well as selecting it. The id is passed on, not the row index,
// since an index is only valid for the current set of rows.
void CQVBrowser::OnLeftDown(int x, int y) {
  const int id = StartPress(x, y, FLeftDown, FRightDown);
  if (id < 0) return;
  OpenNode(id);
  SelectNode(id);
}

// Only selects; the context menu waits for the release in OnRightUp().
void CQVBrowser::OnRightDown(int x, int y) {
  const int id = StartPress(x, y, FRightDown, FLeftDown);
  if (id >= 0) SelectNode(id);
}

void CQVBrowser::OnMouseMove(int x, int y) {
  if (!FIsDrawable || FInPointerMove) return;
  // Blocks a nested move while drawing, and tells Draw() that it need not flatten the entries
  // again.
  FInPointerMove = 1;
  const int before = FHoverRow;
  bool moved = false;
  if (FHDragStartX) {
    // The thumb position is worked out from where the press began, not from the previous move, so
    // clamping at the end of the track adds up no error.
    FHScroll.SetSliderPos(FHDragSavedPos + x - FHDragStartX);
    FHoverRow = -1;
    moved = true;
  } else if (FVDragStartY) {
    FVScroll.SetSliderPos(FVDragSavedPos + y - FVDragStartY);
    FHoverRow = -1;
    moved = true;
  } else if (x >= FLeftMargin && x <= FWidth - FBarSize - 1 && y >= FRowsTop && y <= FHeight - FBarSize - 1 &&
             FRowCount > 0) {
    FHoverRow = RowUnderPointer(y);
  } else {
    FHoverRow = -1;
  }
  // Moves within the same row cost no drawing.
  if (moved || FHoverRow != before) {
    Draw();
    Refresh(false);
  }
  FInPointerMove = 0;
}

// While the right button is still held, the capture and a running drag stay and are left for
// OnRightUp() to end.
void CQVBrowser::OnLeftUp() {
  if (!FIsDrawable || !FLeftDown) return;
  FPressedInRows = 0;
  if (!FRightDown) {
    // A capture the system has already taken away must not be released again.
    if (!FCaptureLost) ReleaseMouseSafely();
    FHDragStartX = FVDragStartY = 0;
  }
  FLeftDown = 0;
  FCaptureLost = 0;
}

void CQVBrowser::OnRightUp() {
  // If the left button is still down, only the right flag is cleared and OnLeftUp() ends the press
  // later.
  if (FIsDrawable && FRightDown && !FLeftDown) {
    if (!FCaptureLost) ReleaseMouseSafely();
    // Remembered before the start values are cleared, because a drag must not end in a menu.
    const int hadDrag = FHDragStartX || FVDragStartY;
    // A drag ended by the right button is undone: the thumb returns to where the press found it.
    // One ended with the left button stays where it is.
    if (FHDragStartX) FHScroll.SetSliderPos(FHDragSavedPos);
    if (FVDragStartY) FVScroll.SetSliderPos(FVDragSavedPos);
    FHDragStartX = FVDragStartY = 0;
    Repaint();
    // Comes after the capture is released, so the popup can take the pointer.
    if (FPressedInRows && !hadDrag) ShowContextMenu();
    FPressedInRows = 0;
  }
  FRightDown = 0;
  FCaptureLost = 0;
}

// wxWidgets requires a window that captures the mouse to handle this loss. The flag set first
// keeps the release code from giving back a capture that is gone.
void CQVBrowser::OnCaptureLost(wxMouseCaptureLostEvent& event) {
  (void)event;
  FCaptureLost = 1;
  // The left press is ended first, so that OnRightUp() sees FLeftDown at 0 and can finish a right
  // press held at the same time. Clearing FPressedInRows then also prevents a menu.
  if (FLeftDown) {
    FPressedInRows = 0;
    if (!FRightDown) FHDragStartX = FVDragStartY = 0;
    FLeftDown = 0;
  }
  OnRightUp();
}

// ---------------------------------------------------------------- drops

void CQVBrowser::InstallDropTarget() {
  auto* target = new BrowserFileDropTarget(this);
  // The window takes ownership of the target and deletes it.
  SetDropTarget(target);
  FOwnDropTarget = target;
}

// Moves the hover row, which later decides where a drop lands, and returns the proposed effect if
// that row can take one, else 0.
int CQVBrowser::OnDragOver(int x, int y, int proposed) {
  (void)x;
  RefreshRows();
  const int before = FHoverRow;
  FHoverRow = FRowCount > 0 ? RowUnderPointer(y) : -1;
  if (FHoverRow != before) Repaint();
  // Within one line height of the top or bottom edge the rows scroll by 5 pixels per call, so a
  // row out of view can be reached during a drag.
  if (y >= 0 && y <= FLineHeight) {
    FVScroll.SetDataOffset(FVScroll.FDataOffset - 5);
    Repaint();
  } else if (y >= FHeight - FLineHeight && y <= FHeight) {
    FVScroll.SetDataOffset(FVScroll.FDataOffset + 5);
    Repaint();
  }
  if (FHoverRow < 0) return 0;
  const int type = FFlat[FRows[FHoverRow]].FRow.FType;
  const bool target = type == kNodeDatabase || type == kNodeHistory || type == kNodePlaylist || type == kNodeAutomix;
  return target ? proposed : 0;
}

void CQVBrowser::OnDragLeave() {
  FHoverRow = -1;
  Repaint();
}

void CQVBrowser::OnDropFiles(const std::vector<wxString>& paths) {
  if (FHoverRow < 0 || FHoverRow >= FRowCount) return;
  const TQVFlatEntry& entry = FFlat[FRows[FHoverRow]];
  const int type = entry.FRow.FType;
  // Stricter than OnDragOver(): the history takes list elements but no files.
  if (type != kNodeDatabase && type != kNodePlaylist && type != kNodeAutomix) return;
  CQVAbstractList* list = NodeList(entry);
  if (!list) return;
  for (const wxString& path : paths) {
    if (wxDirExists(path))
      list->AddFolder(path, 1, 1);
    else
      list->AddFile(path, 1, wxString());
  }
  FHoverRow = -1;
  Repaint();
  // The list that received the files may be the one the playlist shows.
  RepaintPlaylist();
}

void CQVBrowser::OnDropElements(const TQVListElement& element, int multiSelection) {
  // Dropping on the selected row is ignored, as that row's list is the source.
  if (FHoverRow < 0 || FHoverRow >= FRowCount || FHoverRow == FSelectedRow) return;
  const TQVFlatEntry& target = FFlat[FRows[FHoverRow]];
  const int type = target.FRow.FType;
  if (type != kNodeDatabase && type != kNodeHistory && type != kNodePlaylist && type != kNodeAutomix) return;
  CQVAbstractList* into = NodeList(target);
  if (!into) return;
  // The source is the selected row's list; the explorer slot serves when that row has none.
  CQVAbstractList* from = GetSlotList(FSlotExplorer);
  if (FSelectedRow >= 0 && FSelectedRow < FRowCount)
    if (CQVAbstractList* own = NodeList(FFlat[FRows[FSelectedRow]])) from = own;
  // Everything is copied before the first insertion, so changing a list cannot disturb the walk
  // through the source. With multiSelection set, the selected rows replace the element passed in.
  std::vector<TQVListElement> copies;
  if (multiSelection && from) {
    for (int i = 0; i < from->GetCount(); ++i)
      if (const TQVListElement* row = from->GetElement(i); row && row->FSelected) copies.push_back(*row);
  } else {
    copies.push_back(element);
  }
  for (TQVListElement& copy : copies) {
    // The copies arrive unselected, or they would join the target list's own selection.
    copy.FSelected = 0;
    into->InsertElement(copy, -1, wxString());
  }
  FHoverRow = -1;
  Repaint();
}

// ---------------------------------------------------------------- menus

void SetBrowserMenuHook(TQVBrowserMenuHook hook) { g_menuHook = hook; }

// The texts are fetched here, so the menus keep the language of this moment. Calling it again
// replaces them all.
void CQVBrowser::CreateMenus() {
  auto add = [](wxMenu& menu, int id, const char* text) { menu.Append(id, GetLanguageTextByName(text)); };
  FMenuNewList = std::make_unique<wxMenu>();
  add(*FMenuNewList, kBrowserMenuNewPlaylist, "txt_menu_newplaylist");
  FMenuPlaylist = std::make_unique<wxMenu>();
  add(*FMenuPlaylist, kBrowserMenuDeletePlaylist, "txt_menu_deleteplaylist");
  add(*FMenuPlaylist, kBrowserMenuRenamePlaylist, "txt_menu_renameplaylist");
  FMenuPlaylist->AppendSeparator();
  add(*FMenuPlaylist, kBrowserMenuNewPlaylist, "txt_menu_newplaylist");
  FMenuFolder = std::make_unique<wxMenu>();
  add(*FMenuFolder, kBrowserMenuAddToFavorites, "txt_menu_addtofavorites");
  FMenuFolder->AppendSeparator();
  add(*FMenuFolder, kBrowserMenuAddToDatabase, "txt_menu_addtodatabase");
  add(*FMenuFolder, kBrowserMenuPlaylistFromFolder, "txt_menu_newplaylistfromfolder");
  FMenuFolder->AppendSeparator();
  add(*FMenuFolder, kBrowserMenuNewPlaylist, "txt_menu_newplaylist");
  FMenuFavorite = std::make_unique<wxMenu>();
  add(*FMenuFavorite, kBrowserMenuRemoveFavorite, "txt_menu_removefromfavorites");
  FMenuFavorite->AppendSeparator();
  add(*FMenuFavorite, kBrowserMenuAddToDatabase, "txt_menu_addtodatabase");
  add(*FMenuFavorite, kBrowserMenuPlaylistFromFolder, "txt_menu_newplaylistfromfolder");
  FMenuFavorite->AppendSeparator();
  add(*FMenuFavorite, kBrowserMenuNewPlaylist, "txt_menu_newplaylist");
  FMenuOther = std::make_unique<wxMenu>();
  add(*FMenuOther, kBrowserMenuNewPlaylist, "txt_menu_newplaylist");
}

// The browser keeps ownership of the menu. Null means the type has no context menu, as for the
// iTunes nodes.
wxMenu* CQVBrowser::GetMenuForType(int type) const {
  switch (type) {
    case kNodeDatabase:
    case kNodeHistory:
      return FMenuNewList.get();
    case kNodePlaylist:
      return FMenuPlaylist.get();
    case kNodeDrive:
    case kNodeCdDrive:
    case kNodeFolderLeaf:
    case kNodeFolder:
      return FMenuFolder.get();
    case kNodeFavoriteLeaf:
    case kNodeFavoriteFolder:
      return FMenuFavorite.get();
    case kNodeRoot:
    case kNodeExplorer:
    case kNodeFavorites:
    case kNodeLists:
    case kNodeAutomix:
      return FMenuOther.get();
    default:
      return nullptr;
  }
}

void CQVBrowser::ShowContextMenu() {
  const TQVFlatEntry* entry = FindEntry(-1);
  if (!entry) return;
  wxMenu* menu = GetMenuForType(entry->FRow.FType);
  if (!menu) return;
  if (g_menuHook)
    g_menuHook(this, menu);
  else if (IsShownOnScreen())
    PopupMenu(menu);
}

void CQVBrowser::OnMenu(wxCommandEvent& event) { OnMenuCommand(event.GetId()); }

void CQVBrowser::OnMenuCommand(int id) {
  const TQVFlatEntry* found = FindEntry(-1);
  // Handled before the entry is checked, since a new playlist needs none.
  if (id == kBrowserMenuNewPlaylist) {
    NewPlaylist(wxString(), nullptr);
    return;
  }
  if (!found) return;
  // A copy, because the commands below can change the entries that found points into. The playlist
  // from a folder, for example, still reads the path after NewPlaylist() has run.
  const TQVFlatEntry entry = *found;
  const int type = entry.FRow.FType;
  switch (id) {
    case kBrowserMenuDeletePlaylist:
      if (type == kNodePlaylist) DeleteList(entry.FId, 1);
      break;
    case kBrowserMenuRenamePlaylist:
      if (type == kNodePlaylist) RenameList(entry.FId, wxString());
      break;
    case kBrowserMenuAddToDatabase:
      if (CQVAbstractList* database = GetSlotList(FSlotDatabase)) database->AddFolder(entry.FRow.FPath, 1, 1);
      ShowMessageBox(GetLanguageTextByName("txt_folderaddtodb"), wxString());
      break;
    case kBrowserMenuPlaylistFromFolder: {
      const int slot = NewPlaylist(entry.FRow.FCaption, nullptr);
      // A negative slot means no playlist was made, so nothing is added and no message appears.
      if (slot >= 0) {
        FSlots[slot].FList->AddFolder(entry.FRow.FPath, 1, 1);
        ShowMessageBox(GetLanguageTextByName("txt_anewplaylistwascreatedfromfolder"), wxString());
      }
      break;
    }
    case kBrowserMenuAddToFavorites:
      // A folder leaf stays a leaf among the favourites; every other type, drives included,
      // becomes a favourite folder.
      AddFavorite(entry.FRow.FCaption, entry.FRow.FPath,
                  type == kNodeFolderLeaf ? kNodeFavoriteLeaf : kNodeFavoriteFolder, 0, 0);
      break;
    case kBrowserMenuRemoveFavorite:
      RemoveFavorite(entry.FId, entry.FRow.FPath);
      break;
    default:
      break;
  }
}
