#pragma once
// A one-line link: grey underlined text on white that turns black under a
// hand cursor while the mouse is over it, and opens its address in the
// default web browser when clicked. GUI thread only.
#include <wx/control.h>

class myURLLink : public wxControl {
 public:
  myURLLink(wxWindow* parent, const wxPoint& position, const wxSize& size, const wxString& label,
            const wxString& address);
  ~myURLLink() override;

  const wxString& GetAddress() const { return FAddress; }

  // How a click opens the address; tests replace it. Returns false when the
  // address could not be handed on.
  using Opener = bool (*)(const wxString& address);
  static void SetOpener(Opener opener);

 private:
  void OnMouseClick(wxMouseEvent& event);
  void OnMouseEnter(wxMouseEvent& event);
  void OnMouseLeave(wxMouseEvent& event);
  void OnPaint(wxPaintEvent& event);

  wxString FAddress;

  wxDECLARE_EVENT_TABLE();
};
