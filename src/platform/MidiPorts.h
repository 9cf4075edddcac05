#pragma once
// MIDI ports as the controller layer sees them: a list of input and output
// ports (name, USB vendor and product ids), an input port that hands each
// short message and each piece of a system-exclusive message to a sink, and
// an output port for short and system-exclusive messages. Two back ends sit
// behind it: the ALSA sequencer, and a virtual one whose ports tests (and
// machines without a sequencer) create by hand.
//
// Threads: the list and the opening and closing of ports on the GUI thread;
// a sink is called on the back end's input thread (one per open input); the
// sends on the GUI thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct TMidiPortInfo {
  std::string FName;
  // The text the USB ids are read from ("...vid_XXXX&pid_YYYY..."), empty
  // when the port is not a USB device.
  std::string FInterfaceName;
};

// Receives what an open input delivers, on the back end's input thread. It
// must not allocate, lock or block.
class MidiInputSink {
 public:
  virtual ~MidiInputSink() = default;
  // One short message packed as status | data1 << 8 | data2 << 16;
  // timestampMs counts from the opening of the port.
  virtual void OnMidiShort(uint32_t packed, uint32_t timestampMs) = 0;
  // A piece of a system-exclusive message in arrival order; the first piece
  // starts with 0xF0, the last ends with 0xF7.
  virtual void OnMidiSysExBytes(const uint8_t* bytes, size_t count) = 0;
  // The message whose first pieces arrived was cut short by another status
  // byte: it has no last piece, and what the sink holds of it must go.
  virtual void OnMidiSysExCut() {}
};

class MidiInputPort {
 public:
  // Closing stops delivery: no sink call runs once the destructor returns.
  virtual ~MidiInputPort() = default;
};

class MidiOutputPort {
 public:
  virtual ~MidiOutputPort() = default;
  // Hands the message to the system, waiting at most timeoutMs (on the
  // monotonic clock) while the system has no room for it; false on failure
  // or time-out (the message is dropped).
  virtual bool SendShort(uint32_t packed, int timeoutMs) = 0;
  // Sends the whole message (0xF0 ... 0xF7) and waits until it has left, at
  // most timeoutMs on the monotonic clock; false on failure or time-out
  // (pending output is then dropped).
  virtual bool SendSysEx(const uint8_t* bytes, size_t count, int timeoutMs) = 0;
};

class MidiBackend {
 public:
  virtual ~MidiBackend() = default;
  virtual std::vector<TMidiPortInfo> ListInputs() = 0;
  virtual std::vector<TMidiPortInfo> ListOutputs() = 0;
  // Index into the last list; null when the port cannot be opened.
  virtual std::unique_ptr<MidiInputPort> OpenInput(int index, MidiInputSink* sink) = 0;
  virtual std::unique_ptr<MidiOutputPort> OpenOutput(int index) = 0;
};

// The ALSA sequencer back end; null when the machine has no sequencer.
std::unique_ptr<MidiBackend> CreateAlsaMidiBackend();

// The back end the controller layer uses: the one installed by
// SetMidiBackend, else the ALSA sequencer when present, else an empty
// virtual one. GUI thread.
MidiBackend& GetMidiBackend();
// Installs a back end the caller keeps alive (null: back to the default).
void SetMidiBackend(MidiBackend* backend);

}  // namespace platform
