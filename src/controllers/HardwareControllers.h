#pragma once
// The 16 controller slots, the table of HID devices and the controllers'
// start and shutdown (ControllerHost.cpp). A slot's index is its
// controller's FSelfId. The MIDI ports are in MidiDevices.h, the MIDI queue
// in MidiQueue.h, the keyboard and MIDI shortcuts in Shortcuts.h and
// ShortcutFiles.h. GUI thread only: the slot and HID tables are written by
// the start, the shutdown and the preferences, read by the tick, the drain
// and the natives.
#include <cstdint>

#include "controllers/MidiQueue.h"

class CQVHardwareController;

constexpr int kMaxHardwareControllers = 16;
constexpr int kMaxHidDevices = 32;

struct TQVHidDeviceInfo {
  char name[128];  // product string, or "[vid:pid]" when it has none
  int vendorId;
  int productId;
  char path[1024];  // empty when the system gave none or it did not fit
  int interfaceNumber;
};

extern CQVHardwareController* g_hardwareControllers[kMaxHardwareControllers];

// Loads the controller scripts, opens every HID device some script
// supports, then every MIDI input.
void InitHardwareControllers();
// Closes every controller (each script gets `controllerDeinit` while its
// ports are open) and unloads the scripts.
void DeinitHardwareControllers();

// A new controller in the first free slot, its script initialised; null
// (and *slot -1) when every slot is taken or the input or device already has
// a slot.
CQVHardwareController* OpenHardwareController(int midiInIndex, int hidIndex, int* slot);
void CloseHardwareController(int slot);
void CloseControllersForMidiInput(int midiInIndex);
void CloseControllersForHidDevice(int hidIndex);
// -1 all, 0 those without a HID device, 1 those with one.
void CloseControllersOfKind(int kind);
void CloseMidiControllers();
void CloseHidControllers();
void ReopenMidiControllers();
void SyncMidiControllersWithDeviceList();
CQVHardwareController* GetHardwareController(int slot);

void EnumerateHidDevices();
int GetHidDeviceCount();
const TQVHidDeviceInfo* GetHidDevice(int index);
// Copies the name (128 bytes), or an empty text for an index out of range.
void GetHidDeviceName(int index, char* destination);
int IsMidiInputScripted(int midiInIndex);
int IsHidDeviceScripted(int hidIndex);

// `notificationReceived` on every identified controller with a script.
void BroadcastNotification(const char* name, int deck, int intValue, double value, const char* text);
// The MIDI queue's route to the controllers: messages of a slot that has
// closed are dropped.
void RouteMidiQueueMessage(const TMIDIQueueMessage& message);

// The wall clock in whole seconds that the identity time-out counts on
// (tests install their own; null: the system clock).
using TControllerClock = int64_t (*)();
void SetControllerClock(TControllerClock clock);
int64_t ControllerClockSeconds();

// The device natives' actions on a slot (nothing when the slot is free or
// has no such device).
void SendMidiShortToController(int uniqueId, int status, int data1, int data2);
void SendMidiSysExToController(int uniqueId, const unsigned char* bytes, int count);
void SendHidToController(int uniqueId, const unsigned char* bytes, int count);
void SendAllNotificationsToController(int uniqueId, int useCurrentState);
