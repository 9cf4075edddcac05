#include "skin/windows/ModalBoxWatch.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <algorithm>
#include <vector>

#include "common/QVDialogGateway.h"

namespace {

// How often the open boxes look for a termination signal.
constexpr int kAbandonPollMs = 100;

class ModalBoxWatch final : public wxModalDialogHook {
 public:
  ModalBoxWatch() {
    FOpen.reserve(8);
    FPoll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndAbandoned(); });
  }
  int Count() const { return static_cast<int>(FOpen.size()); }

 protected:
  int Enter(wxDialog* dialog) override {
    if (DialogsAbandoned()) return wxID_CANCEL;
    FOpen.push_back(dialog);
    if (!FPoll.IsRunning()) FPoll.Start(kAbandonPollMs);
    return wxID_NONE;
  }
  // Also called for a box another hook answered without showing it (and so
  // without Enter here): only a box this watch saw is taken off.
  void Exit(wxDialog* dialog) override {
    const auto found = std::find(FOpen.rbegin(), FOpen.rend(), dialog);
    if (found != FOpen.rend()) FOpen.erase(std::next(found).base());
    if (FOpen.empty()) FPoll.Stop();
  }

 private:
  // The innermost box ends first; the one under it ends on the next poll,
  // once its own loop runs again.
  void EndAbandoned() {
    if (!DialogsAbandoned() || FOpen.empty()) return;
    wxDialog* innermost = FOpen.back();
    if (innermost->IsModal()) innermost->EndModal(wxID_CANCEL);
  }

  std::vector<wxDialog*> FOpen;
  wxTimer FPoll;
};

ModalBoxWatch* g_watch = nullptr;

}  // namespace

void WatchModalBoxes() {
  if (g_watch) return;
  // Lives to the end of the process: boxes may open until the last moment.
  g_watch = new ModalBoxWatch();
  g_watch->Register();
}

int OpenModalBoxCount() { return g_watch ? g_watch->Count() : 0; }
