/*
 * Paints a page background, either a copied piece of the skin picture or a framed colour fill.
 * LoadFromXml sets geometry, picture position and colours, then asks for a repaint; OnPaint passes
 * the size of its paint context to PaintBackground, which reads those fields.
 */
#include "skin/windows/QVCustomPanel.h"

#include <wx/brush.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/pen.h>

#include "common/QVAttributeBag.h"
#include "skin/windows/QVBaseWindow.h"
#include "skin/drawing/SkinColours.h"

wxIMPLEMENT_ABSTRACT_CLASS(QVCustomPanel, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(QVCustomPanel, wxPanel)
  EVT_PAINT(QVCustomPanel::OnPaint)
  EVT_ERASE_BACKGROUND(QVCustomPanel::OnEraseBackground)
  EVT_SYS_COLOUR_CHANGED(QVCustomPanel::OnSysColourChanged)
wxEND_EVENT_TABLE()
// clang-format on

QVCustomPanel::QVCustomPanel(wxWindow* parent, int x, int y, int width, int height, int pageIndex,
                             long style)
    : FPageIndex(pageIndex), FWidth(width), FHeight(height) {
  // Hiding before Create makes the native window start out hidden, so it does not flash up before
  // it is shown on purpose.
  Hide();
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, wxID_ANY, wxPoint(x, y), wxSize(width, height),
         style | wxWANTS_CHARS | wxBORDER_NONE | wxCLIP_CHILDREN, "panel");
}

void QVCustomPanel::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  Freeze();
  FWidth = bag->GetInt("width", -1);
  FHeight = bag->GetInt("height", -1);
  const wxSize size = GetSize();
  // A value of -1 keeps the present measure: width 200 with no height turns a 300 x 100 panel into
  // 200 x 100, while FHeight itself stores -1.
  SetSize(FWidth != -1 ? FWidth : size.x, FHeight != -1 ? FHeight : size.y);
  const int posX = bag->GetInt("posx", -1);
  const int posY = bag->GetInt("posy", -1);
  const wxPoint at = GetPosition();
  Move(posX != -1 ? posX : at.x, posY != -1 ? posY : at.y);
  FPictureX = bag->GetInt("upx", -1);
  FPictureY = bag->GetInt("upy", -1);
  // Without a picture position the panel falls back on its place in the parent, so it shows the
  // part of the picture at the same coordinates.
  if (FPictureX == -1) FPictureX = posX;
  if (FPictureY == -1) FPictureY = posY;
  char colour[100];
  bag->GetString("backcolor", colour, sizeof(colour), "");
  FBackColour = ParseSkinColour(colour);
  bag->GetString("bordercolor", colour, sizeof(colour), "");
  FBorderColour = ParseSkinColour(colour);
  FTransparent = bag->GetBool("transparent", 0);
  Thaw();
  Refresh(false);
}

void QVCustomPanel::PaintBackground(wxDC& dc, int width, int height) {
  if (FTransparent == 1) {
    wxMemoryDC* skin = GetSkinBackBufferDC();
    if (skin && GetSkinBitmap() && skin->IsOk())
      dc.Blit(0, 0, width, height, skin, FPictureX, FPictureY, wxCOPY);
    return;
  }
  // A skin that gives no colours gets a black page rather than an undefined one.
  dc.SetPen(wxPen(FBorderColour.IsOk() ? FBorderColour : *wxBLACK, 1, wxPENSTYLE_SOLID));
  dc.SetBrush(wxBrush(FBackColour.IsOk() ? FBackColour : *wxBLACK, wxBRUSHSTYLE_SOLID));
  dc.DrawRectangle(0, 0, width, height);
  dc.SetPen(wxNullPen);
}

void QVCustomPanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = dc.GetSize();
  PaintBackground(dc, size.x, size.y);
}

// Leaving out Skip ends the event here, so wx does not erase the area before it is painted.
void QVCustomPanel::OnEraseBackground(wxEraseEvent&) {}

void QVCustomPanel::OnSysColourChanged(wxSysColourChangedEvent&) {}
