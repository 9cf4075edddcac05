#pragma once
// A plain child window whose background is a rectangle of the skin picture
// or a filled colour with a frame; the pages of the skin's groups. GUI
// thread only.
#include <wx/colour.h>
#include <wx/panel.h>

class QVAttributeBag;

class QVCustomPanel : public wxPanel {
 public:
  // Created hidden.
  QVCustomPanel(wxWindow* parent, int x, int y, int width, int height, int pageIndex, long style);

  // Geometry, picture position and colours of a skin element; nothing
  // without a bag.
  void LoadFromXml(QVAttributeBag* bag);
  // The panel's background into dc over (0, 0, width, height).
  void PaintBackground(wxDC& dc, int width, int height);

  int FPageIndex;
  int FWidth;
  int FHeight;
  int FTransparent = 0;
  int FPictureX = 0;
  int FPictureY = 0;
  wxColour FBackColour;
  wxColour FBorderColour;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnSysColourChanged(wxSysColourChangedEvent& event);

  wxDECLARE_ABSTRACT_CLASS(QVCustomPanel);
  wxDECLARE_EVENT_TABLE();
};
