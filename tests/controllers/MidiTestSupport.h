#pragma once
// Shared by the MIDI tests: a virtual back end installed for the test's
// life, and a window stand-in that counts the command events posted to it.
#include <wx/event.h>

#include <atomic>

#include "controllers/MidiQueue.h"
#include "platform/MidiBackendVirtual.h"

namespace hmtest {

class ScopedVirtualMidi {
 public:
  ScopedVirtualMidi() { platform::SetMidiBackend(&FBackend); }
  ~ScopedVirtualMidi() { platform::SetMidiBackend(nullptr); }
  platform::VirtualMidiBackend* operator->() { return &FBackend; }
  platform::VirtualMidiBackend& Get() { return FBackend; }

 private:
  platform::VirtualMidiBackend FBackend;
};

// Counts posted events by id instead of queueing them (any thread).
class PostCounter : public wxEvtHandler {
 public:
  void QueueEvent(wxEvent* event) override {
    if (event->GetId() == 64) FMidiPosts.fetch_add(1);
    delete event;
  }
  std::atomic<int> FMidiPosts{0};
};

// Empties the queue and its flags, and clears the window and the routes.
inline void ResetMidiQueue() {
  SetMidiQueueWindow(nullptr);
  SetMidiQueueRoutes({});
  TMIDIQueueMessage m;
  while (PopMidiQueueMessage(&m)) {
  }
  g_midiQueue.TakeDropped();
  g_midiQueuePending.store(0);
}

}  // namespace hmtest
