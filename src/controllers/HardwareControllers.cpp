/*
 * Keeps the open controllers in a fixed array of slots and routes incoming messages, notifications
 * and outgoing sends through it. Opening refuses an input or device already in use, fills the
 * first free slot and then runs the controller's pending initialisation. Each slot owns its heap
 * object, and every close goes through CloseWhere, which deinitialises, empties the slot, deletes,
 * and then drains the MIDI queue. HID indexes are positions in a table that EnumerateHidDevices
 * refills, so enumeration must come before a lookup by index.
 */
#include "controllers/HardwareControllers.h"

#include <cstdio>
#include <ctime>

#include "common/DebugLog.h"
#include "controllers/CQVControllerScript.h"
#include "controllers/CQVHardwareController.h"
#include "controllers/ControllerScripts.h"
#include "controllers/MidiDevices.h"
#include "platform/HidDevices.h"

CQVHardwareController* g_hardwareControllers[kMaxHardwareControllers];

namespace {

TQVHidDeviceInfo g_hidDevices[kMaxHidDevices];
// Entries at or past this count are leftovers of an earlier enumeration and must not be read.
int g_hidDeviceCount = 0;
TControllerClock g_clock = nullptr;

// Closes the slots whose controller fits, then drops the messages the
// closed ones left in the MIDI queue (their inputs are closed, so nothing
// new arrives for them; the others' messages are delivered as the posted
// drain would).
template <class Fits>
void CloseWhere(Fits fits) {
  bool closed = false;
  for (CQVHardwareController*& slot : g_hardwareControllers) {
    if (!slot || !fits(*slot)) continue;
    CQVHardwareController* controller = slot;
    // Runs while the slot still holds the controller, so anything sent by slot number during
    // shutdown still finds it.
    controller->Deinit();
    slot = nullptr;
    delete controller;
    closed = true;
  }
  // Queued messages are matched by controller address, so the drain must come before a new
  // controller could be allocated at a deleted one's address.
  if (closed) ProcessMidiQueue();
}

// The first open controller using the input or device.
template <class Uses>
CQVHardwareController* FirstUsing(Uses uses) {
  for (CQVHardwareController* c : g_hardwareControllers)
    if (c && uses(*c)) return c;
  return nullptr;
}

}  // namespace

CQVHardwareController* OpenHardwareController(int midiInIndex, int hidIndex, int* slot) {
  if (slot) *slot = -1;
  // -1 means no such input and is exempt, since several HID controllers may all carry it.
  if (midiInIndex != -1 && FirstUsing([&](auto& c) { return c.FMidiInIndex == midiInIndex; })) return nullptr;
  if (hidIndex != -1 && FirstUsing([&](auto& c) { return c.FHidIndex == hidIndex; })) return nullptr;
  for (int i = 0; i < kMaxHardwareControllers; ++i) {
    if (g_hardwareControllers[i]) continue;
    auto* controller = new CQVHardwareController(i, midiInIndex, hidIndex);
    // In its slot before `controllerInit`, so the script can light its
    // controller from there.
    g_hardwareControllers[i] = controller;
    // Written before the initialisation runs, so the caller's variable already names the slot
    // during it.
    if (slot) *slot = i;
    controller->RunPendingInit();
    return controller;
  }
  return nullptr;
}

void CloseHardwareController(int slot) {
  if (slot < 0 || slot >= kMaxHardwareControllers) return;
  CQVHardwareController* target = g_hardwareControllers[slot];
  // For an empty slot the target is null, which no visited controller equals, so nothing closes
  // and the queue is not drained.
  CloseWhere([&](const CQVHardwareController& c) { return &c == target; });
}

void CloseControllersForMidiInput(int midiInIndex) {
  CloseWhere([&](const CQVHardwareController& c) { return c.FMidiInIndex == midiInIndex; });
}

void CloseControllersForHidDevice(int hidIndex) {
  CloseWhere([&](const CQVHardwareController& c) { return c.FHidIndex == hidIndex; });
}

void CloseControllersOfKind(int kind) {
  // Tests the device pointer, not FHidIndex. With kind 0 and no device, false == false holds and
  // the controller closes; with a device, false == true spares it.
  CloseWhere([&](const CQVHardwareController& c) { return kind == -1 || (kind == 1) == (c.FHidDevice != nullptr); });
}

void CloseMidiControllers() { CloseControllersOfKind(0); }
void CloseHidControllers() { CloseControllersOfKind(1); }

void ReopenMidiControllers() {
  CloseMidiControllers();
  for (int i = 0; i < GetMidiInDeviceCount(); ++i) {
    // Every input is switched on here, including those that were disabled before.
    SetMidiInDeviceEnabled(i, 1);
    OpenHardwareController(i, -1, nullptr);
  }
}

// Can be repeated: an enabled input that is already open is refused by OpenHardwareController and
// keeps running undisturbed.
void SyncMidiControllersWithDeviceList() {
  for (int i = 0; i < GetMidiInDeviceCount(); ++i) {
    if (IsMidiInDeviceEnabled(i))
      OpenHardwareController(i, -1, nullptr);
    else
      CloseControllersForMidiInput(i);
  }
}

CQVHardwareController* GetHardwareController(int slot) {
  return slot >= 0 && slot < kMaxHardwareControllers ? g_hardwareControllers[slot] : nullptr;
}

void EnumerateHidDevices() {
  g_hidDeviceCount = 0;
  for (const platform::THidDeviceInfo& d : platform::GetHidBackend().Enumerate()) {
    if (g_hidDeviceCount >= kMaxHidDevices) break;
    TQVHidDeviceInfo& e = g_hidDevices[g_hidDeviceCount++];
    e.vendorId = d.FVendorId;
    e.productId = d.FProductId;
    e.interfaceNumber = d.FInterfaceNumber;
    // Emptied first, so a missing path or one of 1024 bytes or more leaves an empty text.
    e.path[0] = '\0';
    if (!d.FHasPath) DebugLog("HID path is NULL");
    // A cut path would name another device: such a device is not opened.
    if (d.FPath.size() < sizeof e.path) std::snprintf(e.path, sizeof e.path, "%s", d.FPath.c_str());
    if (!d.FHasProduct) DebugLog("HID name is NULL");
    CopyUtf8Bounded(e.name, sizeof e.name, d.FProduct.c_str());
    // Without a product text the ids serve as the name: vendor 0x12ab and product 0x0001 give
    // "[12ab:0001]".
    if (!e.name[0])
      std::snprintf(e.name, sizeof e.name, "[%04hx:%04hx]", static_cast<unsigned short>(e.vendorId),
                    static_cast<unsigned short>(e.productId));
  }
}

int GetHidDeviceCount() { return g_hidDeviceCount; }

const TQVHidDeviceInfo* GetHidDevice(int index) {
  return index >= 0 && index < g_hidDeviceCount ? &g_hidDevices[index] : nullptr;
}

void GetHidDeviceName(int index, char* destination) {
  if (!destination) return;
  const TQVHidDeviceInfo* d = GetHidDevice(index);
  // sizeof does not evaluate d, so the size is right even when d is null.
  std::snprintf(destination, sizeof d->name, "%s", d ? d->name : "");
}

int IsMidiInputScripted(int midiInIndex) {
  const CQVHardwareController* c = FirstUsing([&](auto& c) { return c.FMidiInIndex == midiInIndex; });
  return c && c->Script() ? 1 : 0;
}

int IsHidDeviceScripted(int hidIndex) {
  const CQVHardwareController* c = FirstUsing([&](auto& c) { return c.FHidIndex == hidIndex; });
  return c && c->Script() ? 1 : 0;
}

void BroadcastNotification(const char* name, int deck, int intValue, double value, const char* text) {
  for (CQVHardwareController* c : g_hardwareControllers)
    if (c) c->NotificationReceived(name, deck, intValue, value, text);
}

void RouteMidiQueueMessage(const TMIDIQueueMessage& message) {
  for (CQVHardwareController* c : g_hardwareControllers) {
    // The message's pointer is only compared, never dereferenced, because its controller may
    // already be deleted.
    if (c != message.controller) continue;
    c->MessageReceived(message.status, message.channel, message.data1, message.data2, message.timestamp);
    return;
  }
}

void SetControllerClock(TControllerClock clock) { g_clock = clock; }

int64_t ControllerClockSeconds() { return g_clock ? g_clock() : static_cast<int64_t>(std::time(nullptr)); }

void SendMidiShortToController(int uniqueId, int status, int data1, int data2) {
  // The id is a slot index; -1, 16 or a free slot yields null and the send is dropped.
  if (CQVHardwareController* c = GetHardwareController(uniqueId)) c->SendMidiShort(status, 0, data1, data2);
}

void SendMidiSysExToController(int uniqueId, const unsigned char* bytes, int count) {
  if (CQVHardwareController* c = GetHardwareController(uniqueId)) c->SendMidiSysEx(bytes, count);
}

void SendHidToController(int uniqueId, const unsigned char* bytes, int count) {
  if (CQVHardwareController* c = GetHardwareController(uniqueId)) c->SendHID(bytes, count);
}

void SendAllNotificationsToController(int uniqueId, int useCurrentState) {
  if (CQVHardwareController* c = GetHardwareController(uniqueId)) c->SendAllNotifications(useCurrentState);
}
