/*
 * Shows a running song count and turns the cancel button or a close request into a single stop
 * callback. Neither of them destroys the window: it stays up until its owner calls Dismiss, which
 * drops the callback first.
 */
#include "library/QVScanProgressWindow.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <utility>

#include "skin/vocabulary/LanguageVocabulary.h"

namespace {

// Wide enough for the count to grow without the window changing size.
constexpr int kTextWidth = 260;

}  // namespace

QVScanProgressWindow::QVScanProgressWindow(wxWindow* parent, std::function<void()> onStop)
    : wxDialog(parent, wxID_ANY, GetLanguageTextByName("txt_addsongs_title"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "scanProgress"),
      FOnStop(std::move(onStop)) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  FText = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxALIGN_LEFT);
  top->Add(FText, 0, wxEXPAND | wxALL, 10);
  auto* stop = new wxButton(this, wxID_CANCEL, GetLanguageTextByName("txt_cancel"));
  top->Add(stop, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  // FSongs starts at -1, so 0 counts as a change and the label has its text before its best size
  // is measured below.
  SetSongsAdded(0);
  FText->SetMinSize(wxSize(std::max(kTextWidth, FText->GetBestSize().x), FText->GetBestSize().y));
  SetSizerAndFit(top);
  Bind(wxEVT_BUTTON, &QVScanProgressWindow::OnStop, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &QVScanProgressWindow::OnClose, this);
}

void QVScanProgressWindow::SetSongsAdded(int songs) {
  if (songs == FSongs) return;
  FSongs = songs;
  FText->SetLabel(GetLanguageTextByName("txt_loading2") + "\n" + wxString::Format("%d songs added so far", songs));
}

wxString QVScanProgressWindow::GetText() const { return FText->GetLabel(); }

void QVScanProgressWindow::Dismiss() {
  FOnStop = nullptr;
  Destroy();
}

void QVScanProgressWindow::Stop() {
  if (!FOnStop) return;
  // Moved to a local before it runs, so a second press finds FOnStop empty, and a callback that
  // itself calls Dismiss does not destroy the function being executed.
  std::function<void()> stop = std::move(FOnStop);
  FOnStop = nullptr;
  stop();
}

void QVScanProgressWindow::OnStop(wxCommandEvent&) { Stop(); }

void QVScanProgressWindow::OnClose(wxCloseEvent& event) {
  // The window goes once the adding has stopped; closing it is asking for that.
  Stop();
  if (event.CanVeto()) event.Veto();
}
