#pragma once
// While it lives, every modal box the toolkit shows is looked at once it is
// on the screen, as a user would see it, and then closed with OK.
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <vector>

namespace hmtest {

class BoxWatcher : public wxModalDialogHook {
 public:
  BoxWatcher();
  ~BoxWatcher() override;
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  struct Box {
    wxRect rect;                // on the screen
    wxString texts;             // every text it shows, line breaks left out
    bool textsWhole = true;     // no text cut short on the right
    bool buttonsInside = true;  // every button within the box
  };
  std::vector<Box> FBoxes;

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

 private:
  void LookAtOpenBox();

  wxDialog* FOpen = nullptr;
  wxTimer FPoll;
};

}  // namespace hmtest
