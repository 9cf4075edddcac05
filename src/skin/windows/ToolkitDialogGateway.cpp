#include "skin/windows/ToolkitDialogGateway.h"

#include <wx/arrstr.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/dcscreen.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
// After msgdlg.h, which it builds on.
#include <wx/generic/msgdlgg.h>
#include <wx/textdlg.h>

#include <algorithm>

#include "common/LanguageTexts.h"
#include "skin/windows/ChoiceDialogLayout.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/windows/ModalBoxWatch.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/StandardDialogs.h"
#include "skin/windows/TextWrapping.h"

namespace {

// A language text, or the toolkit's stock label when the file gives none.
wxMessageDialog::ButtonLabel Label(const char* textName, int stockId) {
  const wxString text = GetLanguageText(GetTextIdByName(textName));
  return text.empty() ? wxMessageDialog::ButtonLabel(stockId) : wxMessageDialog::ButtonLabel(text);
}

// The dialog's answer, or wxID_CANCEL at once when a termination signal
// came before or while it is open (the toolkit's own message box is native
// on this platform and cannot be ended from outside, so the generic one is
// used).
int RunModal(wxDialog& dialog) {
  if (DialogsAbandoned()) return wxID_CANCEL;
  WatchModalBoxes();
  return dialog.ShowModal();
}

// A line of a box reads well up to this many average characters.
constexpr int kReadableLineChars = 80;
// Room a box needs beside its text (icon, margins, scroll bar, frame) and
// below it (title bar, button row, margins).
constexpr int kBoxChromeWidth = 120;
constexpr int kBoxChromeHeight = 200;
constexpr int kBorder = 10;

// Where boxes appear: the screen of the main window, else the first one.
wxRect BoxArea() {
  int index = wxNOT_FOUND;
  if (wxWindow* main = GetMainWindow()) index = wxDisplay::GetFromWindow(main);
  return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

// Widest text line a box on that screen may show, for a font whose average
// character is charWidth wide.
int TextWidthFor(int charWidth, const wxRect& area) {
  return std::max(charWidth, std::min(charWidth * kReadableLineChars, area.GetWidth() - kBoxChromeWidth));
}

// A message box of our own: its text is wrapped to fit the screen (a long
// path breaks after its separators) and, when there is more than the screen
// holds, scrolls; the toolkit's box grows with its longest line and its line
// count until it runs off the screen.
// message wrapped as a box's text in the toolkit's usual font.
wxString WrappedForBox(const wxString& message) {
  wxScreenDC dc;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  return WrapTextToWidth(message, TextWidthFor(dc.GetCharWidth(), BoxArea()),
                         [&dc](const wxString& piece) { return dc.GetTextExtent(piece).x; });
}

void BuildMessageLayout(wxDialog& dialog, const wxString& message) {
  const wxRect area = BoxArea();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(&dialog, wxID_ANY, wxArtProvider::GetMessageBoxIcon(wxICON_INFORMATION)),
           wxSizerFlags().Top().Border(wxRIGHT, 2 * kBorder));
  auto* pane = new wxScrolledWindow(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
  auto* text = new wxStaticText(pane, wxID_ANY, wxString());
  text->SetLabelText(WrapTextToWidth(message, TextWidthFor(text->GetCharWidth(), area), *text));
  auto* paneSizer = new wxBoxSizer(wxVERTICAL);
  paneSizer->Add(text);
  pane->SetSizer(paneSizer);
  const wxSize textSize = text->GetBestSize();
  const int maxHeight = std::max(text->GetCharHeight(), area.GetHeight() - kBoxChromeHeight);
  const bool scrolls = textSize.y > maxHeight;
  const int scrollBar = scrolls ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, pane) : 0;
  pane->SetMinClientSize(wxSize(textSize.x + std::max(scrollBar, 0), std::min(textSize.y, maxHeight)));
  pane->SetScrollRate(0, text->GetCharHeight());
  pane->FitInside();
  row->Add(pane, wxSizerFlags(1).Expand());
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row, wxSizerFlags(1).Expand().Border(wxALL, kBorder));
  column->Add(new wxButton(&dialog, wxID_OK, "OK"), wxSizerFlags().Centre().Border(wxALL, kBorder));
  dialog.SetSizerAndFit(column);
  dialog.SetEscapeId(wxID_OK);
  LocalizeDialogButtons(&dialog);
  dialog.Fit();
  dialog.CentreOnScreen();
}

}  // namespace

int QVToolkitDialogGateway::Confirm(const wxString& message, const wxString& caption,
                                    wxWindow* parent) {
  // A question names a file now and then: its lines fit the screen too.
  wxGenericMessageDialog dialog(parent, WrappedForBox(message), caption, wxOK | wxCANCEL);
  dialog.SetOKCancelLabels(Label("txt_ok", wxID_OK), Label("txt_cancel", wxID_CANCEL));
  const int answer = RunModal(dialog);
  return answer == wxID_OK || answer == wxID_YES ? 1 : 0;
}

void QVToolkitDialogGateway::Message(const wxString& message, const wxString& caption) {
  wxDialog dialog(nullptr, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
  BuildMessageLayout(dialog, message);
  RunModal(dialog);
}

wxString QVToolkitDialogGateway::TextEntry(const wxString& message, const wxString& caption,
                                           const wxString& defaultText, wxWindow* parent, int x,
                                           int y, int centre) {
  wxTextEntryDialog dialog(parent, message, caption, defaultText,
                           wxOK | wxCANCEL | (centre ? wxCENTRE : 0), wxPoint(x, y));
  LocalizeDialogButtons(&dialog);
  return RunModal(dialog) == wxID_OK ? dialog.GetValue() : wxString();
}

int QVToolkitDialogGateway::Choice(const wxString& caption, const wxArrayString& entries, int selected) {
  wxDialog dialog(nullptr, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog");
  BuildChoiceDialogLayout(&dialog, 0, 0);
  auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(kChoiceDialogChoiceId));
  if (!choice) return -1;
  choice->Append(entries);
  if (selected >= 0 && selected < static_cast<int>(entries.size())) choice->SetSelection(selected);
  dialog.Fit();
  dialog.Centre();
  const int answer = RunModal(dialog);
  if (answer != wxID_OK && answer != wxID_YES) return -1;
  return choice->GetSelection() == wxNOT_FOUND ? -1 : choice->GetSelection();
}
