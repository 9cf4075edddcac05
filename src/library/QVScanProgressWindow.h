#pragma once
// The small window shown while folders are being added to the track lists:
// how many songs have been added so far, and a button that stops the adding.
// Modeless, so the decks stay under the user's hands meanwhile. The browser
// owns it (CQVBrowser::CollectLoaderResults). GUI thread only.
#include <wx/dialog.h>

#include <functional>

class wxStaticText;

class QVScanProgressWindow : public wxDialog {
 public:
  // onStop runs (once) when the user presses the button or closes the window.
  QVScanProgressWindow(wxWindow* parent, std::function<void()> onStop);
  void SetSongsAdded(int songs);
  // Goes without running onStop (the adding has ended).
  void Dismiss();
  // The text shown; for tests.
  wxString GetText() const;

 private:
  void OnStop(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void Stop();

  std::function<void()> FOnStop;
  wxStaticText* FText = nullptr;
  int FSongs = -1;
};
