#pragma once
// The hand-off of MIDI input to the GUI thread: any thread pushes a message
// and, unless a drain is already on its way, posts the main window one
// command event 64; the drain, on the GUI thread, routes each message to its
// controller slot or, without one, to the MIDI shortcuts.
//
// Threads: PushMidiQueueMessage from any thread; it neither allocates nor
// locks, but for the one event a burst posts (the toolkit allocates it and
// locks its own event list); the rest on the GUI thread.
// g_midiQueuePending: set by the pusher that posts, cleared by the drain.
// The window and the routes are written on the GUI thread while no input
// port is open.
#include <atomic>
#include <cstdint>

#include "controllers/QVLockFreeMIDIQueue.h"

class wxEvtHandler;

extern QVLockFreeMIDIQueue g_midiQueue;
extern std::atomic<int> g_midiQueuePending;

// Where the drain hands messages. Either may be null (the message is then
// dropped); toController may drop messages of a slot that has closed.
struct TMidiQueueRoutes {
  void (*toController)(const TMIDIQueueMessage& message) = nullptr;
  void (*toShortcuts)(const TMIDIQueueMessage& message) = nullptr;
};
void SetMidiQueueRoutes(const TMidiQueueRoutes& routes);

// The window command event 64 goes to; null: nothing is posted.
void SetMidiQueueWindow(wxEvtHandler* window);

void PushMidiQueueMessage(CQVHardwareController* controller, int status, int channel, int data1, int data2,
                          int timestamp);
// Plain try-pop: 1 with the fields filled, 0 when the queue is empty.
int PopMidiQueueMessage(TMIDIQueueMessage* message);
// The drain (command event 64). Also logs how many messages a full queue
// dropped since the last drain.
void ProcessMidiQueue();
