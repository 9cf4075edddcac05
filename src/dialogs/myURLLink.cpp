/*
 * Shows a text as a link and hands its address to an opener function when pressed. The enter and
 * leave handlers change the foreground colour and ask for a repaint, which reads that colour back.
 * The opener is one pointer shared by the links, so replacing it also affects existing ones.
 */
#include "dialogs/myURLLink.h"

#include <wx/dcclient.h>
#include <wx/utils.h>

namespace {

const wxColour kIdleColour(150, 150, 150);

// The default browser first; else the desktop's opener, given the address
// as one argument (never through a shell, so nothing in it is run).
bool OpenInBrowser(const wxString& address) {
  if (wxLaunchDefaultBrowser(address)) return true;
  const wxString opener = "xdg-open";
  const wxString target = address;
  const wchar_t* argv[] = {opener.wc_str(), target.wc_str(), nullptr};
  // An asynchronous wxExecute gives the process id, so true means the opener started, not that a
  // page opened.
  return wxExecute(argv, wxEXEC_ASYNC) > 0;
}

myURLLink::Opener g_opener = &OpenInBrowser;

}  // namespace

// The second press of a quick pair arrives as a double click, not another left-down, so both are
// bound.
wxBEGIN_EVENT_TABLE(myURLLink, wxControl)
  EVT_LEFT_DCLICK(myURLLink::OnMouseClick)
  EVT_LEFT_DOWN(myURLLink::OnMouseClick)
  EVT_ENTER_WINDOW(myURLLink::OnMouseEnter)
  EVT_LEAVE_WINDOW(myURLLink::OnMouseLeave)
  EVT_PAINT(myURLLink::OnPaint)
wxEND_EVENT_TABLE()

myURLLink::myURLLink(wxWindow* parent, const wxPoint& position, const wxSize& size, const wxString& label,
                     const wxString& address)
    : wxControl(parent, wxID_ANY, position, size, wxBORDER_NONE, wxDefaultValidator, "control"),
      FAddress(address) {
  SetBackgroundColour(*wxWHITE);
  SetForegroundColour(kIdleColour);
  wxFont font = GetFont();
  font.SetUnderlined(true);
  SetFont(font);
  SetLabel(label);
  wxClientDC dc(this);
  dc.SetFont(font);
  const wxSize extent = dc.GetTextExtent(label);
  // The text's extent replaces the size passed in, so the clickable area fits the words.
  SetSize(extent);
}

myURLLink::~myURLLink() = default;

void myURLLink::SetOpener(Opener opener) { g_opener = opener ? opener : &OpenInBrowser; }

void myURLLink::OnMouseClick(wxMouseEvent&) { g_opener(FAddress); }

void myURLLink::OnMouseEnter(wxMouseEvent&) {
  SetCursor(wxCursor(wxCURSOR_HAND));
  SetForegroundColour(*wxBLACK);
  Refresh(true);
}

void myURLLink::OnMouseLeave(wxMouseEvent&) {
  SetCursor(wxNullCursor);
  SetForegroundColour(kIdleColour);
  Refresh(true);
}

void myURLLink::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetFont(GetFont());
  dc.SetTextForeground(GetForegroundColour());
  dc.DrawText(GetLabel(), 0, 0);
}
