#pragma once
// A MIDI back end whose ports exist only in this process: tests add ports,
// play raw bytes into an input (from any thread, as a device would) and read
// what was sent to an output. Also the fallback on machines without a
// sequencer, with no ports.
//
// Threads: AddInput/AddOutput, the list and opening on the GUI thread before
// playing; Play from any thread (each call delivers on the caller's thread,
// so several threads act as several devices); Sent, SetSysExDelayMs and
// SetOutputsStalled anywhere. FMutex guards the list of open inputs and the sent bytes; each
// open input has its own lock, so devices play at the same time.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/MidiPorts.h"
#include "platform/MidiStreamParser.h"

namespace platform {

class VirtualMidiBackend : public MidiBackend {
 public:
  VirtualMidiBackend();
  ~VirtualMidiBackend() override;
  int AddInput(const std::string& name, const std::string& interfaceName = "");
  int AddOutput(const std::string& name, const std::string& interfaceName = "");
  // Delivers bytes to every open port of input index; false when none is
  // open. timestampMs is passed on as the port's time stamp.
  bool Play(int index, const std::vector<uint8_t>& bytes, uint32_t timestampMs = 0);
  // Every byte sent to output index so far, in order.
  std::vector<uint8_t> Sent(int index) const;
  // How long a system-exclusive send takes to leave (0: at once).
  void SetSysExDelayMs(int ms);
  // A stalled output (a receiver that takes nothing) keeps every send
  // waiting for its whole time limit and then refuses it.
  void SetOutputsStalled(bool stalled);

  std::vector<TMidiPortInfo> ListInputs() override;
  std::vector<TMidiPortInfo> ListOutputs() override;
  std::unique_ptr<MidiInputPort> OpenInput(int index, MidiInputSink* sink) override;
  std::unique_ptr<MidiOutputPort> OpenOutput(int index) override;

 private:
  class Input;
  class Output;
  struct OpenEntry {
    int FIndex;
    std::mutex FMutex;
    MidiStreamParser* FParser;  // null once the port has closed
  };
  void Remove(const std::shared_ptr<OpenEntry>& entry);
  void Record(int index, const uint8_t* bytes, size_t count);

  std::vector<TMidiPortInfo> FInputs, FOutputs;
  mutable std::mutex FMutex;
  std::vector<std::shared_ptr<OpenEntry>> FOpen;
  std::vector<std::vector<uint8_t>> FSent;
  int FSysExDelayMs = 0;
  bool FStalled = false;
};

}  // namespace platform
