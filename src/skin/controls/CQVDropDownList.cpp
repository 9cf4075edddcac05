/*
 * Shows the chosen item's text in a box and offers the items in a popup menu. An item's index is
 * its menu id minus kDropDownFirstMenuId, and this mapping links the item list, the menu events
 * and the selection. A click opens the menu, the choice arrives in OnMenu, and both that and
 * SetSelection end in Select, which updates the label and runs the callbacks. The menu exists from
 * construction, so items can be added before the skin is loaded.
 */
#include "skin/controls/CQVDropDownList.h"

#include <wx/brush.h>
#include <wx/menu.h>
#include <wx/pen.h>

#include "common/QVAttributeBag.h"
#include "skin/windows/SkinPictureCopy.h"
#include "skin/drawing/SkinTextAttributes.h"
#include "skin/drawing/SkinTextDrawing.h"

// clang-format off
wxBEGIN_EVENT_TABLE(CQVDropDownList, QVCustomControl)
  EVT_MENU_RANGE(kDropDownFirstMenuId, kDropDownLastMenuId, CQVDropDownList::OnMenu)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

QVPopupMenuHook g_popupHook = nullptr;

void ToolkitPopup(wxWindow* window, wxMenu* menu) { window->PopupMenu(menu, 0, 0); }

// Colours a skin leaves unset draw as a black box with white text.
wxColour OrDefault(const wxColour& colour, const wxColour& fallback) {
  return colour.IsOk() ? colour : fallback;
}

}  // namespace

// One hook serves all lists; null goes back to the toolkit's own popup.
void SetPopupMenuHook(QVPopupMenuHook hook) { g_popupHook = hook; }

CQVDropDownList::CQVDropDownList(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY),
      FMenu(std::make_unique<wxMenu>()) {}

CQVDropDownList::~CQVDropDownList() { ReleaseGdiPlusText(FGdiGraphics, FGdiFont); }

void CQVDropDownList::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  // The text pair draws on the old bitmap, which the base replaces.
  ReleaseGdiPlusText(FGdiGraphics, FGdiFont);
  QVCustomControl::LoadFromXml(bag);
  FPictureX = ReadPicturePosition(*bag, "upx", bag->GetInt("posx", -1));
  FPictureY = ReadPicturePosition(*bag, "upy", bag->GetInt("posy", -1));
  FTransparent = bag->GetBool("transparent", 0);
  FBorderVisible = bag->GetBool("bordervisible", 0);
  FHideLabel = bag->GetBool("dontshowlabel", 0);
  const SkinTextLook look = ReadSkinTextLook(*bag);
  FAlignment = look.alignment;
  FTextOffsetX = bag->GetInt("fontoffsetx", -1);
  FTextOffsetY = bag->GetInt("fontoffsety", -1);
  // Here -1 means the attribute is missing, which is read as no offset.
  if (FTextOffsetX == -1) FTextOffsetX = 0;
  if (FTextOffsetY == -1) FTextOffsetY = 0;
  FBackColour = look.back;
  FFontColour = look.fore;
  FFontSize = look.fontSize;
  FLabelFont = look.font;
  // The font is selected before the text pair is created, because CreateGdiPlusText is handed only
  // the DC and no font.
  if (FMemoryDC.IsOk()) FMemoryDC.SetFont(FLabelFont);
  FIsDrawable = 1;
  if (FMemoryDC.IsOk()) CreateGdiPlusText(FMemoryDC, FGdiGraphics, FGdiFont);
  FinishLoad();
}

void CQVDropDownList::Draw() {
  if (!FIsDrawable || !FBitmap.IsOk()) return;
  wxMemoryDC& dc = FMemoryDC;
  const wxColour back = OrDefault(FBackColour, *wxBLACK);
  const wxColour fore = OrDefault(FFontColour, *wxWHITE);
  if (FTransparent == 1) {
    // If the picture cannot be copied, drawing ends here and neither frame nor label is painted.
    if (!CopyFromSkinPicture(dc, 0, 0, FWidth, FHeight, FPictureX, FPictureY)) return;
    // The frame below outlines the picture and does not cover it.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
  } else {
    dc.SetPen(wxPen(back, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(back, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, FWidth, FHeight);
  }
  if (FBorderVisible == 1) {
    dc.SetPen(wxPen(FBorderColour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, FWidth, FHeight);
  }
  dc.SetPen(wxPen(fore, 1, wxPENSTYLE_SOLID));
  dc.SetTextBackground(back);
  dc.SetTextForeground(fore);
  if (FHideLabel == 1) return;
  int w = 0;
  int h = 0;
  MeasureSkinText(dc, FGdiGraphics, FGdiFont, FLabel, w, h);
  int x = FTextOffsetX;
  int y = FTextOffsetY;
  // With a width of 100, a text 40 wide and an x offset of 3, centring gives x = 33, right
  // alignment 63 and left alignment 3. Only centring also centres vertically; the others take y
  // from the offset alone.
  if (FAlignment == 1) {
    x = (FWidth - w) / 2 + FTextOffsetX;
    y = (FHeight - h) / 2 + FTextOffsetY;
  } else if (FAlignment == 2) {
    x = FTextOffsetX + FWidth - w;
  }
  DrawSkinText(dc, FGdiGraphics, FGdiFont, x, y, FLabel, fore, -1, -1);
}

// Acts only on the release of the left or right button. The choice is not known here: the menu
// sends it to this window as a menu event.
void CQVDropDownList::HandleInput(QVInputEvent event) {
  if (event.kind != 1 || (event.button != 1 && event.button != 3)) return;
  (g_popupHook ? g_popupHook : ToolkitPopup)(this, FMenu.get());
}

void CQVDropDownList::AddItem(const wxString& text) {
  const int id = kDropDownFirstMenuId + FItemCount;
  // An empty text becomes a separator, which still uses up an index but never gets the id. After
  // "A", "" and "B", the index of B is 2, and selecting 1 finds no item and changes nothing.
  if (text.empty()) {
    FMenu->AppendSeparator();
  } else {
    // Doubled so the menu shows an ampersand rather than a mnemonic.
    wxString shown = text;
    shown.Replace("&", "&&");
    FMenu->Append(id, shown);
  }
  ++FItemCount;
}

// Ids are handed out from FItemCount, so the count must return to zero together with the menu.
// FSelection and FLabel are left as they are.
void CQVDropDownList::ClearItems() {
  while (FMenu->GetMenuItemCount() > 0) FMenu->Destroy(FMenu->FindItemByPosition(0));
  FItemCount = 0;
}

void CQVDropDownList::SetSelection(int index, int notify) {
  if (index < 0 || index >= FItemCount) return;
  Select(kDropDownFirstMenuId + index, notify);
}

// The first callback gets the old selection and the second the new one, after label and redraw.
// Selecting the current item again runs both as well. The item pointer is held across the first
// callback, so that callback must not clear the list.
void CQVDropDownList::Select(int menuId, int notify) {
  wxMenuItem* item = FMenu->FindItem(menuId);
  if (!item || item->IsSeparator()) return;
  if (notify) CallBack(FBeforeChangeCallback, FSelection, FOwnDeck);
  FSelection = menuId - kDropDownFirstMenuId;
  // Takes the text without menu markup, so the doubled ampersands from AddItem become single
  // again.
  FLabel = item->GetItemLabelText();
  RedrawNow();
  if (notify) CallBack(FAfterChangeCallback, FSelection, FOwnDeck);
}

// A choice by the user always notifies, unlike SetSelection, where the caller decides.
void CQVDropDownList::OnMenu(wxCommandEvent& event) { Select(event.GetId(), 1); }
