/*
 * Hands every modal question to one replaceable object and falls back to a built-in one that logs
 * the text and answers no or cancelled. A null installed pointer selects the fallback, so a lookup
 * yields a gateway at any time. The abandon flag is kept apart from this: the lookup does not
 * consult it, so a gateway has to poll it by itself.
 */
#include "common/QVDialogGateway.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <atomic>

#include "common/DebugLog.h"

namespace {

// Answers without asking anyone; the texts still reach the log.
class UnattendedDialogGateway final : public QVDialogGateway {
 public:
  int Confirm(const wxString& message, const wxString& caption, wxWindow*) override {
    DebugLog("dialog (unattended, answered no): %s: %s", caption.utf8_str().data(),
             message.utf8_str().data());
    return 0;
  }
  void Message(const wxString& message, const wxString& caption) override {
    DebugLog("dialog (unattended): %s: %s", caption.utf8_str().data(), message.utf8_str().data());
  }
  wxString TextEntry(const wxString& message, const wxString& caption, const wxString&, wxWindow*,
                     int, int, int) override {
    DebugLog("dialog (unattended, cancelled): %s: %s", caption.utf8_str().data(),
             message.utf8_str().data());
    return wxString();
  }
  int Choice(const wxString& caption, const wxArrayString& entries, int) override {
    DebugLog("dialog (unattended, cancelled): %s: choice of %d", caption.utf8_str().data(),
             static_cast<int>(entries.size()));
    return -1;
  }
};

UnattendedDialogGateway g_unattended;
QVDialogGateway* g_installed = nullptr;
// Written from a signal handler: a lock-free atomic.
std::atomic<int> g_abandoned{0};
// An atomic that used a lock could deadlock when the signal interrupts its holder, so such a
// platform must fail to compile.
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

QVDialogGateway& GetDialogGateway() { return g_installed ? *g_installed : g_unattended; }

// Passing the returned pointer back later restores the earlier state, null included.
QVDialogGateway* SetDialogGateway(QVDialogGateway* gateway) {
  QVDialogGateway* previous = g_installed;
  g_installed = gateway;
  return previous;
}

void AbandonDialogs() { g_abandoned.store(1); }

int DialogsAbandoned() { return g_abandoned.load(); }

void ResetDialogsAbandoned() { g_abandoned.store(0); }
