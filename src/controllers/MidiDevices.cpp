/*
 * Keeps a snapshot of the system's MIDI ports in two fixed tables and answers lookups by index or
 * name from it. EnumerateMidiDevices has to run first; until then both counts are 0 and no index
 * is valid. Lookups by index go through Entry, which turns a bad index into null and so into a
 * neutral answer. Nothing here locks, so the tables rely on being used from one thread.
 */
#include "controllers/MidiDevices.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/DebugLog.h"
#include "platform/MidiPorts.h"
#include "platform/MidiStreamParser.h"

namespace {

struct DeviceTable {
  TQVMidiDeviceInfo entries[kMaxMidiDevices];
  int count = 0;
};

DeviceTable g_midiInDevices;
DeviceTable g_midiOutDevices;

// Tests against count, not the array size, because entries past count can still hold an earlier
// listing. That is why FreeMidiDeviceLists need only reset the counts.
TQVMidiDeviceInfo* Entry(DeviceTable& table, int index) {
  return index >= 0 && index < table.count ? &table.entries[index] : nullptr;
}

void Fill(DeviceTable& table, const std::vector<platform::TMidiPortInfo>& ports, const char* label) {
  // Ports beyond the table's size are left out.
  table.count = int(std::min<size_t>(ports.size(), kMaxMidiDevices));
  for (int i = 0; i < table.count; ++i) {
    TQVMidiDeviceInfo& e = table.entries[i];
    // A name longer than 249 bytes is cut and still ends in a zero, and Find compares against the
    // cut form. Passing the name through "%s" keeps a percent sign in it from being read as a
    // format.
    std::snprintf(e.name, sizeof(e.name), "%s", ports[size_t(i)].FName.c_str());
    e.deviceId = i;
    e.portId = 0;
    e.enabled = 0;
    // Cleared first because ParseUsbVidPid writes nothing when a marker is absent, and the entry
    // may hold ids from an earlier listing.
    e.vid = 0;
    e.pid = 0;
    ParseUsbVidPid(ports[size_t(i)].FInterfaceName.c_str(), &e.vid, &e.pid);
    DebugLog("%s '%s' VID:PID=%04X:%04X", label, e.name, e.vid, e.pid);
  }
}

int CopyName(DeviceTable& table, int index, char* out) {
  if (!out) return 0;
  const TQVMidiDeviceInfo* e = Entry(table, index);
  std::snprintf(out, kMidiDeviceNameSize, "%s", e ? e->name : "");
  return e ? 1 : 0;
}

// From the table: listing the ports again could renumber them under the
// open ports.
int CopyVidPid(DeviceTable& table, int index, int* vid, int* pid) {
  if (!vid || !pid) return 0;
  const TQVMidiDeviceInfo* e = Entry(table, index);
  *vid = e ? e->vid : 0;
  *pid = e ? e->pid : 0;
  return e ? 1 : 0;
}

int Find(const DeviceTable& table, const char* name) {
  if (!name) return -1;
  for (int i = 0; i < table.count; ++i)
    if (std::strcmp(table.entries[i].name, name) == 0) return i;
  return -1;
}

}  // namespace

void EnumerateMidiDevices(int withInputs) {
  platform::MidiBackend& backend = platform::GetMidiBackend();
  // Without inputs the table must end up empty rather than keep the previous listing.
  g_midiInDevices.count = 0;
  if (withInputs) Fill(g_midiInDevices, backend.ListInputs(), "in ");
  Fill(g_midiOutDevices, backend.ListOutputs(), "out");
}

void FreeMidiDeviceLists() {
  g_midiInDevices.count = 0;
  g_midiOutDevices.count = 0;
}

int GetMidiInDeviceCount() { return g_midiInDevices.count; }
int GetMidiOutDeviceCount() { return g_midiOutDevices.count; }
int GetMidiInDeviceName(int index, char* out) { return CopyName(g_midiInDevices, index, out); }
int GetMidiOutDeviceName(int index, char* out) { return CopyName(g_midiOutDevices, index, out); }
int FindMidiInput(const char* name) { return Find(g_midiInDevices, name); }
int FindMidiOutput(const char* name) { return Find(g_midiOutDevices, name); }

int GetMidiInputId(int index) {
  const TQVMidiDeviceInfo* e = Entry(g_midiInDevices, index);
  return e ? e->portId : 0;
}

int GetMidiOutputId(int index) {
  const TQVMidiDeviceInfo* e = Entry(g_midiOutDevices, index);
  return e ? e->portId : 0;
}

int IsMidiInDeviceEnabled(int index) {
  const TQVMidiDeviceInfo* e = Entry(g_midiInDevices, index);
  return e ? e->enabled : 0;
}

int IsMidiOutDeviceEnabled(int index) {
  const TQVMidiDeviceInfo* e = Entry(g_midiOutDevices, index);
  return e ? e->enabled : 0;
}

void SetMidiInDeviceEnabled(int index, int flag) {
  if (TQVMidiDeviceInfo* e = Entry(g_midiInDevices, index)) e->enabled = flag;
}

void SetMidiOutDeviceEnabled(int index, int flag) {
  if (TQVMidiDeviceInfo* e = Entry(g_midiOutDevices, index)) e->enabled = flag;
}

int GetMidiInVidPid(int deviceIndex, int* vid, int* pid) { return CopyVidPid(g_midiInDevices, deviceIndex, vid, pid); }

int GetMidiOutVidPid(int deviceIndex, int* vid, int* pid) {
  return CopyVidPid(g_midiOutDevices, deviceIndex, vid, pid);
}

void ParseUsbVidPid(const char* text, int* vid, int* pid) {
  if (!text || !vid || !pid) return;
  const char* v = std::strstr(text, "vid_");
  const char* p = std::strstr(text, "pid_");
  // Both outputs stay as they were, so a caller that wants 0 for a port without ids has to set it
  // beforehand. Text such as "vid_1a2b&pid_003c" gives 0x1A2B and 0x003C.
  if (!v || !p) return;
  // Hex digits only, up to four: a sign or blank a general conversion would
  // accept must not give a negative or shifted id.
  auto hex4 = [](const char* at) {
    // Setting bit 0x20 turns an upper-case letter into lower case, so 'B' and 'b' both give 11.
    // The terminating zero is no hex digit, so short text ends the loop.
    int value = 0;
    for (int i = 0; i < 4 && std::isxdigit(static_cast<unsigned char>(at[i])); ++i)
      value = value * 16 + (std::isdigit(static_cast<unsigned char>(at[i])) ? at[i] - '0' : (at[i] | 0x20) - 'a' + 10);
    return value;
  };
  *vid = hex4(v + 4);
  *pid = hex4(p + 4);
}

int GetMidiMessageLength(int status) {
  // A status that does not fit a byte counts as length 1 and is not cut down: 0x190 would
  // otherwise pass for 0x90.
  return status < 0 || status > 0xFF ? 1 : platform::MidiMessageLength(uint8_t(status));
}
