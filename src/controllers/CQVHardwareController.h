#pragma once
// One controller slot: a MIDI input (with at most one MIDI output) or a HID
// device, bound to at most one controller script. The constructor opens the
// ports or the device and finds the script; the slot table
// (HardwareControllers.h) enters the controller before its script's
// `controllerInit` runs, so the script can reach its device from there.
//
// Threads: everything on the GUI thread except OnMidiShortMessage and
// OnMidiSysEx, which run on the MIDI input thread: the first only pushes into
// the MIDI queue, the second only copies the message into FSysExRing, which
// the GUI thread empties in TimerTick (single producer, single consumer).
// The HID device's writes run on its own writer thread (BoundedHidDevice),
// which the GUI thread waits for at most kHidWriteLimitMs. Every other
// member is written and read on the GUI thread.
#include <atomic>
#include <cstdint>
#include <memory>

#include "controllers/HidPages.h"
#include "controllers/HidReportDescriptor.h"
#include "platform/HidDevices.h"

class CQVControllerScript;
class CQVMidiIn;
class CQVMidiOut;

class CQVHardwareController {
 public:
  // A MIDI controller (midiInIndex >= 0) or a HID controller (hidIndex >= 0).
  CQVHardwareController(int slot, int midiInIndex, int hidIndex);
  ~CQVHardwareController();
  CQVHardwareController(const CQVHardwareController&) = delete;
  CQVHardwareController& operator=(const CQVHardwareController&) = delete;

  // The bound script, null when none (or when it has been unloaded).
  CQVControllerScript* Script() const;
  // `controllerInit` once for the script the constructor bound (the slot
  // table calls it once the controller sits in its slot).
  void RunPendingInit();
  // `controllerDeinit` and the script unbound (the slot table calls it while
  // the controller is still in its slot, so the script can switch its lights
  // off).
  void Deinit();
  // `controllerInit` when the controller has a HID device and a script.
  void CallControllerInit();

  void SendMidiShort(int status, int channel, int data1, int data2);
  void SendMidiSysEx(const uint8_t* bytes, int count);

  // The input's callbacks (MIDI input thread).
  static void OnMidiShortMessage(void* owner, int status, int channel, int data1, int data2, int timestamp);
  static void OnMidiSysEx(void* owner, const uint8_t* bytes, int count);
  void QueueMidiMessage(int status, int channel, int data1, int data2, int timestamp);

  // An identity reply (or any system-exclusive message) on the GUI thread.
  void OnSysExIdentityReply(const uint8_t* bytes, int count);
  // A message of this controller from the MIDI queue's drain.
  void MessageReceived(int status, int channel, int data1, int data2, int timestamp);
  void NotificationReceived(const char* name, int deck, int intValue, double value, const char* text);
  void SendAllNotifications(int useCurrentState);
  // The per-controller part of the controller tick: waiting identity
  // replies, the identity time-out, HID output and input, `timerTick`.
  void TimerTick();

  // HID reports: the pages a script defines decide what a report means
  // (HidPages.h). Definitions give 1, or 0 when refused (logged).
  int DefineHidPage(const char* name, int isInput);
  int DefineHidPageDetect(const char* page, int type, int offset, int size, int value);
  int DefineHidPageDetectByName(const char* page, const char* type, int offset, int size, int value);
  int DefineHidPageAction(const char* page, const char* action, int deck, int type, int offset, int size,
                          float min, float max, int specialType);
  int DefineHidPageActionByName(const char* page, const char* action, int deck, const char* type, int offset,
                                int size, float min, float max, const char* specialType);
  // Sets the action on the output pages; they go out on the next tick.
  int CallHidPageAction(const char* action, int deck, float value);
  // Each dirty output page as one report.
  void SendHidOutputPages();
  void ProcessHidInput(const uint8_t* report, int size);
  int SendHID(const uint8_t* bytes, int count);
  // `actionReceived` when the controller is identified and has a script.
  void ActionReceived(const char* action, int deck, float value);
  void ActionReceivedInt(const char* action, int deck, int value);

  // The most HID reports one tick reads: a device that never runs dry must
  // not hold the GUI thread.
  static constexpr int kMaxHidReadsPerTick = 256;
  // Failed writes of a page in a row before its write size counts as
  // refused: a passing fault is retried, a size the device will never take
  // is not retried for ever.
  static constexpr int kMaxHidWriteFailures = 3;
  // Longest a report may take to reach the device. One that takes longer
  // leaves the device stalled: reports are dropped (an output page keeps
  // its changes for the next tick) until it takes one again.
  static constexpr int kHidWriteLimitMs = 50;

  int FSelfId;
  int FMidiInIndex = -1;
  int FMidiOutIndex = -1;
  int FHidIndex = -1;
  int FIdentified = 0;
  int FScriptIndex = -1;
  int64_t FSysExRequestTime = 0;
  CQVMidiIn* FMidiIn = nullptr;
  CQVMidiOut* FMidiOut = nullptr;
  std::unique_ptr<platform::HidDevice> FHidDevice;
  int hidPageSizeIn = 255;
  int hidPageSizeOut = 255;
  QVHidPages FHidPages;
  // The output report lengths the device declares; FHasDeclaredSizes is
  // false when its descriptor could not be read.
  THidOutputReportSizes FDeclaredSizes;
  bool FHasDeclaredSizes = false;

 private:
  void OpenMidi(int midiInIndex);
  void OpenHid(int hidIndex);
  // Binds the first script that fits (logged with how), logs the others
  // that fit as not bound; true when one was bound.
  template <class Fits, class Log>
  bool BindFirst(Fits fits, Log log);
  void MatchInputName(const char* how);
  void CheckIdentityTimeout();
  void TakeSysExReplies();
  void ReadHidReports();

  int FInitPending = 0;
  bool FHidStalled = false;
  long FHidDropped = 0;  // reports dropped in this stall

  // Identity replies from the input thread: slots written by the producer
  // before it advances FSysExWrite, read by the GUI thread before it
  // advances FSysExRead. A full ring drops the message.
  static constexpr int kSysExRingSize = 4;
  struct TSysExCopy {
    int count = 0;
    uint8_t bytes[256];
  };
  TSysExCopy FSysExRing[kSysExRingSize];
  std::atomic<unsigned> FSysExWrite{0};
  std::atomic<unsigned> FSysExRead{0};
};
