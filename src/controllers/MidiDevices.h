#pragma once
// The MIDI port tables: every input and output port, listed once at start-up
// with its USB vendor and product ids, then read by index. An index is valid
// from 0 to count - 1; at most 100 ports of each direction are listed.
//
// Threads: EnumerateMidiDevices and the enabled setters on the GUI thread
// during start-up (the only writers); the getters on the GUI thread.

constexpr int kMaxMidiDevices = 100;
constexpr int kMidiDeviceNameSize = 250;

struct TQVMidiDeviceInfo {
  char name[kMidiDeviceNameSize];
  int deviceId;  // equals the entry's index
  int vid;       // 0 when the port reports none
  int pid;
  int portId;  // always 0
  int enabled;  // set by the controller start-up
};

// Fills both tables from the MIDI back end (the inputs only when withInputs
// is set) and logs each port with its ids.
void EnumerateMidiDevices(int withInputs);
void FreeMidiDeviceLists();
int GetMidiInDeviceCount();
int GetMidiOutDeviceCount();
// 1 with the name copied into out (kMidiDeviceNameSize bytes), or 0 with
// out set to the empty text when the index is out of range.
int GetMidiInDeviceName(int index, char* out);
int GetMidiOutDeviceName(int index, char* out);
// First port whose name equals name exactly, or -1.
int FindMidiInput(const char* name);
int FindMidiOutput(const char* name);
int GetMidiInputId(int index);
int GetMidiOutputId(int index);
int IsMidiInDeviceEnabled(int index);
int IsMidiOutDeviceEnabled(int index);
void SetMidiInDeviceEnabled(int index, int flag);
void SetMidiOutDeviceEnabled(int index, int flag);
// The USB ids listed for a port (both 0 when it has none); 0 when a pointer
// is null or the index is out of range.
int GetMidiInVidPid(int deviceIndex, int* vid, int* pid);
int GetMidiOutVidPid(int deviceIndex, int* vid, int* pid);
// Reads up to four hex digits after "vid_" and after "pid_" (stopping at
// any other character), only when both markers occur (case-sensitive);
// otherwise leaves both 0.
void ParseUsbVidPid(const char* text, int* vid, int* pid);
// The byte count of a message by its status byte: 1, 2 or 3.
int GetMidiMessageLength(int status);
