/*
 * Runs one MIDI or HID device from opening to closing: it binds the device to at most one script,
 * hands input to that script and sends output back. HID devices bind by vendor and product id;
 * MIDI devices try those ids, then the reply to a SysEx identity request, then the input's name.
 * MIDI input callbacks only queue what arrives, and TimerTick does the waiting work in a fixed
 * order. The script is looked up through Script() for each use, because any call into it may
 * unload it.
 */
#include "controllers/CQVHardwareController.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/DebugLog.h"
#include "controllers/CQVControllerScript.h"
#include "controllers/CQVMidiIn.h"
#include "controllers/CQVMidiOut.h"
#include "controllers/ControllerScripts.h"
#include "controllers/ControllerState.h"
#include "controllers/HardwareControllers.h"
#include "controllers/MidiDevices.h"
#include "controllers/MidiQueue.h"
#include "controllers/Shortcuts.h"
#include "platform/BoundedHidDevice.h"

namespace {

// Sent by OpenMidi when ids gave no script and an output is open; OnSysExIdentityReply handles the
// answer.
constexpr uint8_t kIdentityRequest[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

bool SameNoCase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

bool FitsInputName(const CQVControllerScript& s, const char* input) {
  return SameNoCase(s.FMidiInName1, input) || SameNoCase(s.FMidiInName2, input);
}

// An empty id string means the script gave none.
bool StartsWithId(const char* text, const char* id) {
  // Without the first test an empty id would compare zero characters and fit every device. The
  // comparison is case-sensitive against the output of Hex, so ids need upper-case digits, and the
  // default "none" can never fit.
  return id[0] != '\0' && std::strncmp(text, id, std::strlen(id)) == 0;
}

// Bytes as upper-case hex digits, at most 127 characters.
std::string Hex(const uint8_t* bytes, int count) {
  std::string out;
  char pair[3];
  // Digits are added in pairs, so the text stops at 126 characters, the first 63 bytes.
  for (int i = 0; i < count && out.size() + 2 <= 127; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    out += pair;
  }
  return out;
}

}  // namespace

// A hidIndex of 0 or more selects HID and midiInIndex is then ignored. Neither path calls
// controllerInit from here; they leave FInitPending set for RunPendingInit.
CQVHardwareController::CQVHardwareController(int slot, int midiInIndex, int hidIndex) : FSelfId(slot) {
  if (hidIndex >= 0)
    OpenHid(hidIndex);
  else
    OpenMidi(midiInIndex);
}

CQVHardwareController::~CQVHardwareController() {
  // Must come first: controllerDeinit may still send MIDI or change HID pages, which needs the
  // devices open.
  Deinit();
  FHidDevice.reset();
  delete FMidiOut;
  FMidiOut = nullptr;
  delete FMidiIn;  // no input callback runs once this returns
  FMidiIn = nullptr;
}

void CQVHardwareController::Deinit() {
  if (FIdentified && Script()) Script()->CallControllerDeinit(FSelfId);
  // Makes a second Deinit harmless to the script: the destructor calls it again after an explicit
  // one, and Script() then returns null.
  FScriptIndex = -1;
  // The lights a script switched off in `controllerDeinit` go out before
  // the device closes; no later tick would send them.
  SendHidOutputPages();
}

// Returns null for an index outside the table, an empty table entry or an unloaded script. Look it
// up again after a call into the script instead of keeping the pointer.
CQVControllerScript* CQVHardwareController::Script() const {
  CQVControllerScript* script =
      FScriptIndex >= 0 && FScriptIndex < g_controllerScriptCount ? g_controllerScripts[FScriptIndex] : nullptr;
  // An unloaded script leaves its controllers as if they had none.
  return script && script->IsLoaded() ? script : nullptr;
}

// Table order decides: if scripts 2 and 5 both fit, FScriptIndex becomes 2 and 5 is only logged.
// fits is given loaded scripts only. When nothing fits, FScriptIndex keeps its value and the
// result is false.
template <class Fits, class Log>
bool CQVHardwareController::BindFirst(Fits fits, Log log) {
  bool bound = false;
  for (int i = 0; i < g_controllerScriptCount; ++i) {
    const CQVControllerScript* script = g_controllerScripts[i];
    if (!script || !script->IsLoaded() || !fits(*script)) continue;
    if (bound) {
      // One script per device: a second one would get `controllerInit` for
      // the same uniqueId and fight the first over its lights.
      DebugLog("controller [%X] FSelfId=%d also fits script '%s', not bound", unsigned(uintptr_t(this)), FSelfId,
               script->FFriendlyName);
      continue;
    }
    FScriptIndex = i;
    bound = true;
    log(*script);
  }
  return bound;
}

void CQVHardwareController::OpenHid(int hidIndex) {
  // HID needs no identity request, so the device counts as identified from the start; a failed
  // open takes this back below.
  FIdentified = 1;
  FHidIndex = hidIndex;
  DebugLog("CQVHardwareController -- opening HID device");
  const TQVHidDeviceInfo* info = GetHidDevice(hidIndex);
  // By its enumerated path: two units of one model each open their own.
  if (info && info->path[0]) {
    if (auto device = platform::GetHidBackend().OpenPath(info->path))
      FHidDevice = std::make_unique<platform::BoundedHidDevice>(std::move(device), kHidWriteLimitMs);
  }
  if (!FHidDevice) {
    DebugLog("CQVHardwareController -- ERROR opening HID device");
    FIdentified = 0;
    FHidIndex = -1;
    return;
  }
  std::vector<uint8_t> descriptor;
  // Without a readable descriptor FHasDeclaredSizes is not set here, and SendHidOutputPages then
  // passes no declared sizes.
  if (FHidDevice->ReportDescriptor(&descriptor))
    FHasDeclaredSizes = ParseHidOutputReportSizes(descriptor.data(), descriptor.size(), &FDeclaredSizes);
  // info cannot be null here, because FHidDevice is only created when it was found.
  const int vid = info->vendorId, pid = info->productId;
  BindFirst(
      [&](const CQVControllerScript& s) {
        // Scripts that name no HID ids hold 0, so a device reporting vendor 0 would otherwise fit
        // all of them.
        return vid != 0 && ((vid == s.FHidVid1 && pid == s.FHidPid1) || (vid == s.FHidVid2 && pid == s.FHidPid2));
      },
      [&](const CQVControllerScript& s) {
        DebugLog("controller HID [%X] FSelfId=%d matched to script '%s' [using VID %X / PID %X]",
                 unsigned(uintptr_t(this)), FSelfId, s.FFriendlyName, vid, pid);
      });
  FInitPending = Script() ? 1 : 0;
}

// Tries the ids first. If they bind a script the device is identified at once; otherwise an output
// is sought to send the identity request, and the decision is left to a later tick. With no output
// at all the input name decides immediately.
void CQVHardwareController::OpenMidi(int midiInIndex) {
  FMidiIn = new CQVMidiIn(midiInIndex, &OnMidiShortMessage, &OnMidiSysEx, this);
  char inName[kMidiDeviceNameSize];
  GetMidiInDeviceName(midiInIndex, inName);
  int vid = 0, pid = 0;
  GetMidiInVidPid(midiInIndex, &vid, &pid);
  int pairedOut = -1;
  // Both ids must be known, since 0 is also what a script without MIDI ids holds.
  if (vid > 0 && pid > 0) {
    const unsigned id = unsigned(uintptr_t(this));
    if (BindFirst(
            [&](const CQVControllerScript& s) {
              return (vid == s.FMidiVid1 && pid == s.FMidiPid1) || (vid == s.FMidiVid2 && pid == s.FMidiPid2);
            },
            [](const CQVControllerScript&) {})) {
      // Takes the first output with the same ids as the input. Finding none is no failure: the
      // script stays bound and the controller works with input only.
      for (int o = 0; o < GetMidiOutDeviceCount() && FMidiOutIndex < 0; ++o) {
        int ov = 0, op = 0;
        GetMidiOutVidPid(o, &ov, &op);
        if (ov == vid && op == pid) FMidiOutIndex = o;
      }
      if (FMidiOutIndex >= 0) FMidiOut = new CQVMidiOut(FMidiOutIndex);
      FIdentified = 1;
      FInitPending = 1;
      DebugLog(FMidiOut ? "controller MIDI [%X] FSelfId=%d matched to script '%s' [using VID:PID %04X:%04X both IN/OUT]"
                        : "controller MIDI [%X] FSelfId=%d matched to script '%s' [using VID:PID %04X:%04X, IN only]",
               id, FSelfId, Script()->FFriendlyName, vid, pid);
    }
  }
  if (!FIdentified) {
    // Only remembered here; it is opened further down. The search through the scripts' output
    // names runs only when this finds nothing.
    pairedOut = FindMidiOutput(inName);
    if (pairedOut < 0) {
      // An output a script names; the script is not bound by it.
      for (int i = 0; i < g_controllerScriptCount && !FMidiOut; ++i) {
        const CQVControllerScript* s = g_controllerScripts[i];
        for (int o = 0; o < GetMidiOutDeviceCount(); ++o) {
          char outName[kMidiDeviceNameSize];
          GetMidiOutDeviceName(o, outName);
          if (!SameNoCase(outName, s->FMidiOutName1) && !SameNoCase(outName, s->FMidiOutName2)) continue;
          FMidiOutIndex = o;
          FMidiOut = new CQVMidiOut(o);
          DebugLog("controller MIDI [%X] FSelfId=%d -- _TRYING_ to match output of script '%s' to '%s'",
                   unsigned(uintptr_t(this)), FSelfId, s->FFriendlyName, outName);
          // Leaves the inner loop; the outer one ends because FMidiOut is now set.
          break;
        }
      }
    }
  }
  if (!FMidiOut && !FIdentified && pairedOut >= 0) {
    FMidiOutIndex = pairedOut;
    FMidiOut = new CQVMidiOut(pairedOut);
  }
  // Must be set before MatchInputName, which reads the device name through it.
  FMidiInIndex = midiInIndex;
  DebugLog("CQVHardwareController constructor in:%d, out:%d", FMidiInIndex, FMidiOutIndex);
  // Bound by ids, so no request is needed. Otherwise FIdentified stays 0 until a reply or the
  // timeout, and short messages go to the shortcuts meanwhile.
  if (FIdentified) return;
  if (FMidiOut) {
    FMidiOut->SendSysEx(kIdentityRequest, sizeof kIdentityRequest);
    FSysExRequestTime = ControllerClockSeconds();
    DebugLog("sysex id request sent");
    return;
  }
  // Nobody can be asked without an output, so there is no reply to wait for.
  MatchInputName("using device IN name, no MIDI out");
  FInitPending = Script() ? 1 : 0;
  FIdentified = 1;
}

// Only binds: FIdentified and FInitPending are left to the caller, which must set them whether or
// not a script fits.
void CQVHardwareController::MatchInputName(const char* how) {
  char inName[kMidiDeviceNameSize];
  GetMidiInDeviceName(FMidiInIndex, inName);
  BindFirst([&](const CQVControllerScript& s) { return FitsInputName(s, inName); },
            [&](const CQVControllerScript& s) {
              DebugLog("controller MIDI [%X] FSelfId=%d matched to script '%s' [%s]", unsigned(uintptr_t(this)),
                       FSelfId, s.FFriendlyName, how);
            });
}

void CQVHardwareController::RunPendingInit() {
  if (!FInitPending) return;
  // Cleared before the call, so that coming back here during controllerInit does not start it
  // twice.
  FInitPending = 0;
  if (CQVControllerScript* script = Script()) script->CallControllerInit(FSelfId);
}

// Acts for an open HID device only, and neither reads nor clears FInitPending.
void CQVHardwareController::CallControllerInit() {
  if (FHidDevice && Script()) Script()->CallControllerInit(FSelfId);
}

void CQVHardwareController::SendMidiShort(int status, int channel, int data1, int data2) {
  // status must have its low four bits clear: 0x90 with channel 3 gives 0x93.
  if (FMidiOut) FMidiOut->SendShort((status | channel) & 0xFF, data1, data2);
}

void CQVHardwareController::SendMidiSysEx(const uint8_t* bytes, int count) {
  if (FMidiOut) FMidiOut->SendSysEx(bytes, count);
}

// Only queues, since scripts may be called on the GUI thread alone. owner is the controller passed
// to CQVMidiIn when it was opened.
void CQVHardwareController::OnMidiShortMessage(void* owner, int status, int channel, int data1, int data2,
                                               int timestamp) {
  PushMidiQueueMessage(static_cast<CQVHardwareController*>(owner), status, channel, data1, data2, timestamp);
}

void CQVHardwareController::QueueMidiMessage(int status, int channel, int data1, int data2, int timestamp) {
  PushMidiQueueMessage(this, status, channel, data1, data2, timestamp);
}

// The writing end of a ring with one writer and one reader, which takes no lock. The message is
// copied, so bytes is not needed after the return.
void CQVHardwareController::OnMidiSysEx(void* owner, const uint8_t* bytes, int count) {
  auto* self = static_cast<CQVHardwareController*>(owner);
  if (!self || !bytes || count <= 0) return;
  const unsigned write = self->FSysExWrite.load(std::memory_order_relaxed);
  // The difference is the number of unread messages: write 5 and read 2 leave 3. When the ring is
  // full the new message is dropped instead of overwriting one still being read. The acquire pairs
  // with the release in TakeSysExReplies.
  if (write - self->FSysExRead.load(std::memory_order_acquire) >= kSysExRingSize) return;
  TSysExCopy& copy = self->FSysExRing[write % kSysExRingSize];
  // Longer messages are cut to the 256 bytes a slot holds.
  copy.count = count < 0 ? 0 : count > 256 ? 256 : count;
  std::memcpy(copy.bytes, bytes, size_t(copy.count));
  // Published only after the slot is filled; the release makes its contents visible to the reader
  // that sees the new counter.
  self->FSysExWrite.store(write + 1, std::memory_order_release);
}

void CQVHardwareController::TakeSysExReplies() {
  unsigned read = FSysExRead.load(std::memory_order_relaxed);
  // Loaded again each round, so messages arriving meanwhile are taken too.
  while (read != FSysExWrite.load(std::memory_order_acquire)) {
    const TSysExCopy& copy = FSysExRing[read % kSysExRingSize];
    OnSysExIdentityReply(copy.bytes, copy.count);
    // The slot is given back only after the reply was handled, because copy refers straight into
    // the ring and the writer may reuse the slot from here on.
    FSysExRead.store(++read, std::memory_order_release);
  }
}

void CQVHardwareController::OnSysExIdentityReply(const uint8_t* bytes, int count) {
  std::string full, shortText;
  // At least 10 bytes guarantee the five from index 5 that shortText needs. bytes[2] is not
  // compared, so a reply is accepted whatever it holds.
  const bool reply = count >= 10 && bytes[0] == 0xF0 && bytes[1] == 0x7E && bytes[3] == 0x06 && bytes[4] == 0x02;
  if (reply) {
    // Everything from index 5 on, the end byte included: a reply of 15 bytes gives 20 digits.
    // Script ids are compared with the start of this text, so a short id covers a whole family of
    // devices; shortText serves the log only.
    full = Hex(bytes + 5, count - 5);
    shortText = Hex(bytes + 5, 5);
  }
  DebugLog("SysEx ID (size:%d) '%s', full '%s'", count, shortText.c_str(), full.c_str());
  if (!reply) return;
  if (FIdentified) {
    // A second reply would initialise a script again without its deinit.
    DebugLog("controller [%X] FSelfId=%d already identified, reply ignored", unsigned(uintptr_t(this)), FSelfId);
    return;
  }
  BindFirst(
      [&](const CQVControllerScript& s) {
        // Restricted to MIDI scripts, unlike the matches by id and by name.
        return s.FType == 0 && (StartsWithId(full.c_str(), s.FSysExId1) || StartsWithId(full.c_str(), s.FSysExId2));
      },
      [&](const CQVControllerScript& s) {
        DebugLog("controller [%X] FSelfId=%d matched to script '%s' [using sysex id]", unsigned(uintptr_t(this)),
                 FSelfId, s.FFriendlyName);
      });
  // Set even when no script fits: the question is settled, the name is not tried afterwards, and
  // messages keep going to the shortcuts.
  FIdentified = 1;
  FInitPending = Script() ? 1 : 0;
  RunPendingInit();
}

void CQVHardwareController::CheckIdentityTimeout() {
  // A HID device that failed to open is not identified either, but has no MIDI input and must not
  // be matched by name.
  if (FIdentified || !FMidiIn) return;
  // A request sent at second 10 is still waited for at 11 and given up at 12.
  if (ControllerClockSeconds() - FSysExRequestTime < 2) return;
  MatchInputName("using device name");
  FIdentified = 1;
  FInitPending = Script() ? 1 : 0;
  RunPendingInit();
}

void CQVHardwareController::MessageReceived(int status, int channel, int data1, int data2, int timestamp) {
  // A bound script takes over the input entirely: the shortcuts see nothing, and a script of
  // another type than MIDI has the message dropped. Without a script, or while identification is
  // pending, the shortcuts get it.
  if (FIdentified && Script()) {
    if (Script()->FType == 0) Script()->CallMessageReceived(FSelfId, status, channel, data1, data2);
    return;
  }
  ProcessMidiShortcut(this, status, channel, data1, data2, timestamp);
}

void CQVHardwareController::NotificationReceived(const char* name, int deck, int intValue, double value,
                                                 const char* text) {
  if (FIdentified && Script()) Script()->CallNotificationReceived(FSelfId, name, deck, intValue, value, text ? text : "");
}

// The leading colons are needed: plain lookup would stop at this method, which takes one argument.
void CQVHardwareController::SendAllNotifications(int useCurrentState) { ::SendAllNotifications(useCurrentState, this); }

// Replies are taken before the timeout is checked, so one already in the ring wins over the name
// match even on a late tick. Pages are sent before input is read, so a page the script changes
// later in this tick goes out on the next.
void CQVHardwareController::TimerTick() {
  TakeSysExReplies();
  CheckIdentityTimeout();
  SendHidOutputPages();
  if (FHidDevice && Script()) ReadHidReports();
  // Looked up again, because handling the HID reports above may have unloaded the script.
  if (FIdentified && Script()) Script()->CallTimerTick(FSelfId);
}

void CQVHardwareController::ReadHidReports() {
  uint8_t buffer[257];
  // The limit keeps a device that sends without pause from holding up the tick; what is left is
  // read next time. A read of 0 means nothing is waiting.
  for (int reads = 0; reads < kMaxHidReadsPerTick; ++reads) {
    const int n = FHidDevice->Read(buffer, sizeof buffer);
    if (n < 0) {
      DebugLog("HID: unable to read");
      return;
    }
    if (n == 0) return;
    if (hidPageSizeIn == 255) DebugLog("-- hidPageSizeIn=%d", n);
    hidPageSizeIn = n;
    ProcessHidInput(buffer, n);
  }
}

// Returns the written count, 0 when there is no device or nothing to send, and otherwise the
// failing result of Write, kStalled included. SendHidOutputPages relies on telling a stall from a
// refusal.
int CQVHardwareController::SendHID(const uint8_t* bytes, int count) {
  if (!FHidDevice || !bytes || count <= 0) return 0;
  const int n = FHidDevice->Write(bytes, size_t(count));
  const TQVHidDeviceInfo* info = GetHidDevice(FHidIndex);
  // Tested before the general error, so a stalled device gives one log line instead of a byte dump
  // per report. The first dropped report is counted too.
  if (n == platform::BoundedHidDevice::kStalled) {
    if (!FHidStalled) {
      DebugLog("HID device '%s' takes no reports: they are dropped until it takes one again", info ? info->name : "");
      FHidStalled = true;
      FHidDropped = 0;
    }
    ++FHidDropped;
    return n;
  }
  // Any result other than a stall ends the stalled state, even an error, which is then logged
  // below.
  if (FHidStalled) {
    DebugLog("HID device '%s' takes reports again, %ld dropped while it did not", info ? info->name : "", FHidDropped);
    FHidStalled = false;
  }
  if (n < 0) {
    DebugLog("--------------------------------------");
    DebugLog("error: SendHID (size=%d) numw=%d err='%s'", count, n, FHidDevice->LastError().substr(0, 255).c_str());
    for (int i = 0; i < count; ++i) DebugLog("   data[%d]=%02X", i, bytes[i]);
    DebugLog("--------------------------------------");
    return n;
  }
  if (hidPageSizeOut == 255) DebugLog("-- hidPageSizeOut=%d", n);
  hidPageSizeOut = n;
  return n;
}

int CQVHardwareController::DefineHidPage(const char* name, int isInput) {
  return FHidPages.DefinePage(name ? name : "", isInput);
}

int CQVHardwareController::DefineHidPageDetect(const char* page, int type, int offset, int size, int value) {
  return FHidPages.DefineDetect(page ? page : "", type, offset, size, value);
}

// Turns the type name into its number and shares the numeric variant, which also replaces a null
// page by an empty name.
int CQVHardwareController::DefineHidPageDetectByName(const char* page, const char* type, int offset, int size,
                                                     int value) {
  return DefineHidPageDetect(page, ParseHidFieldType(type), offset, size, value);
}

int CQVHardwareController::DefineHidPageAction(const char* page, const char* action, int deck, int type,
                                               int offset, int size, float min, float max, int specialType) {
  return FHidPages.DefineAction(page ? page : "", action ? action : "", deck, type, offset, size, min, max,
                                specialType);
}

int CQVHardwareController::DefineHidPageActionByName(const char* page, const char* action, int deck,
                                                     const char* type, int offset, int size, float min, float max,
                                                     const char* specialType) {
  return DefineHidPageAction(page, action, deck, ParseHidFieldType(type), offset, size, min, max,
                             ParseHidSpecialType(specialType));
}

int CQVHardwareController::CallHidPageAction(const char* action, int deck, float value) {
  return FHidPages.CallAction(action ? action : "", deck, value);
}

// Each dirty page gets one write per tick. A refused size is retried on later ticks until
// kMaxHidWriteFailures refusals in a row, then sizeStep moves to the next size; a size of 0 means
// none is left.
void CQVHardwareController::SendHidOutputPages() {
  if (!FHidDevice) return;
  for (auto& [name, page] : FHidPages.FOutputPages) {
    if (!page.dirty) continue;
    page.dirty = 0;
    const THidOutputReportSizes* declared = FHasDeclaredSizes ? &FDeclaredSizes : nullptr;
    const int size = HidPageWriteSize(page, declared, page.sizeStep);
    if (size == 0) continue;  // every size was refused (logged then)
    const int n = SendHID(page.report, size);
    // sizeStep is kept, so the next write of this page starts with the size that just worked.
    if (n >= 0) {
      page.failedWrites = 0;
      continue;
    }
    // Left dirty, so the next tick tries again; after a few refusals the
    // next size, and after the last one the page is given up. A stalled
    // device refused no size: the page waits for it as it is.
    page.dirty = 1;
    if (n == platform::BoundedHidDevice::kStalled) continue;
    // Stalls never reach this count, so a busy device cannot use up the page's sizes.
    if (++page.failedWrites < kMaxHidWriteFailures) continue;
    page.failedWrites = 0;
    ++page.sizeStep;
    if (HidPageWriteSize(page, declared, page.sizeStep) == 0) {
      page.dirty = 0;
      DebugLog("error: HID output page '%s' refused by the device at every size, not sent again", name.c_str());
    }
  }
}

// The lambda is called from inside ProcessInput for the actions found in the report, so the script
// runs before this returns.
void CQVHardwareController::ProcessHidInput(const uint8_t* report, int size) {
  FHidPages.ProcessInput(report, size, [this](const std::string& action, int deck, float value) {
    ActionReceived(action.c_str(), deck, value);
  });
}

void CQVHardwareController::ActionReceived(const char* action, int deck, float value) {
  if (FIdentified && Script()) Script()->CallActionReceived(FSelfId, action, deck, value);
}

void CQVHardwareController::ActionReceivedInt(const char* action, int deck, int value) {
  // The int goes straight to the double parameter, which holds it exactly; by way of
  // ActionReceived's float, 16777217 would become 16777216.
  if (FIdentified && Script()) Script()->CallActionReceived(FSelfId, action, deck, value);
}
