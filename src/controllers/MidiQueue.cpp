#include "controllers/MidiQueue.h"

#include <wx/event.h>

#include "common/DebugLog.h"
#include "skin/loading/QVMainWindow.h"

QVLockFreeMIDIQueue g_midiQueue;
std::atomic<int> g_midiQueuePending{0};

namespace {

std::atomic<wxEvtHandler*> g_window{nullptr};
TMidiQueueRoutes g_routes;

}  // namespace

void SetMidiQueueRoutes(const TMidiQueueRoutes& routes) { g_routes = routes; }

void SetMidiQueueWindow(wxEvtHandler* window) { g_window.store(window); }

void PushMidiQueueMessage(CQVHardwareController* controller, int status, int channel, int data1, int data2,
                          int timestamp) {
  g_midiQueue.Push({controller, status, channel, data1, data2, timestamp});
  // Pairs with the fence in the drain: the message is visible to a drain
  // that clears the flag after this, or this push sees the cleared flag and
  // posts. Without it the flag could be read before the message is
  // published, and a drain running then could find neither.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (g_midiQueuePending.load() == 1) return;
  wxEvtHandler* window = g_window.load();
  if (!window) return;
  // Of several pushers that found no drain pending, only one posts.
  if (g_midiQueuePending.exchange(1) == 1) return;
  auto* event = new wxCommandEvent(wxEVT_MENU, kMainWindowMidiQueueCommand);
  event->SetInt(0);
  wxQueueEvent(window, event);
}

int PopMidiQueueMessage(TMIDIQueueMessage* message) { return message && g_midiQueue.Pop(*message) ? 1 : 0; }

void ProcessMidiQueue() {
  // Cleared before the first pop, with a full fence between (it pairs with
  // the push's): a message pushed from here on is either popped below or
  // followed by a new post.
  g_midiQueuePending.store(0);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  TMIDIQueueMessage message;
  while (g_midiQueue.Pop(message)) {
    if (message.controller) {
      if (g_routes.toController) g_routes.toController(message);
    } else if (g_routes.toShortcuts) {
      g_routes.toShortcuts(message);
    }
  }
  if (const uint64_t dropped = g_midiQueue.TakeDropped())
    DebugLog("MIDI queue full: %llu messages dropped", static_cast<unsigned long long>(dropped));
}
