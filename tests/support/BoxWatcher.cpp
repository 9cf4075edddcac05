#include "support/BoxWatcher.h"

#include <wx/button.h>
#include <wx/stattext.h>

namespace hmtest {

namespace {

// How often an open box is looked for.
constexpr int kPollMs = 20;

void Collect(wxWindow* window, BoxWatcher::Box& box) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child)) {
      wxString shown = text->GetLabelText();
      shown.Replace("\n", "");
      box.texts += shown;
      // Drawn whole: as wide as its text needs, and inside its parent.
      if (text->GetBestSize().x > text->GetSize().x || text->GetRect().GetRight() >= window->GetClientSize().GetWidth())
        box.textsWhole = false;
    }
    if (auto* button = dynamic_cast<wxButton*>(child))
      if (!box.rect.Contains(button->GetScreenRect())) box.buttonsInside = false;
    Collect(child, box);
  }
}

}  // namespace

BoxWatcher::BoxWatcher() {
  Register();
  FPoll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { LookAtOpenBox(); });
}

BoxWatcher::~BoxWatcher() { Unregister(); }

int BoxWatcher::Enter(wxDialog* dialog) {
  FOpen = dialog;
  FPoll.Start(kPollMs);
  return wxID_NONE;  // shown as to a user
}

void BoxWatcher::Exit(wxDialog*) {
  FOpen = nullptr;
  FPoll.Stop();
}

void BoxWatcher::LookAtOpenBox() {
  if (!FOpen || !FOpen->IsShown() || !FOpen->IsModal()) return;
  Box box;
  box.rect = FOpen->GetScreenRect();
  Collect(FOpen, box);
  FBoxes.push_back(box);
  FOpen->EndModal(wxID_OK);
  FOpen = nullptr;
}

}  // namespace hmtest
