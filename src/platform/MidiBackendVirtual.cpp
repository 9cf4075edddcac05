/*
 * Imitates MIDI ports in memory. Play finds the open entries for an input and feeds their parsers
 * on the calling thread, while sends on an output are appended to a byte log that Sent copies out.
 * Entries are shared between the backend and its ports, so a delivery under way keeps its entry
 * alive while the port closes. Ports hold a plain pointer to the backend and must be destroyed
 * before it.
 */
#include "platform/MidiBackendVirtual.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {

class VirtualMidiBackend::Input : public MidiInputPort {
 public:
  Input(VirtualMidiBackend* owner, MidiInputSink* sink, std::shared_ptr<OpenEntry> entry)
      : FOwner(owner), FParser(sink), FEntry(std::move(entry)) {
    // Set before OpenInput puts the entry in FOpen, so Play never finds a half-built port.
    FEntry->FParser = &FParser;
  }
  // Remove has to finish before FParser is destroyed, since Play may be feeding it on another
  // thread.
  ~Input() override { FOwner->Remove(FEntry); }
  VirtualMidiBackend* FOwner;
  MidiStreamParser FParser;
  std::shared_ptr<OpenEntry> FEntry;
};

class VirtualMidiBackend::Output : public MidiOutputPort {
 public:
  Output(VirtualMidiBackend* owner, int index) : FOwner(owner), FIndex(index) {}
  bool SendShort(uint32_t packed, int timeoutMs) override {
    if (Stalled(timeoutMs)) return false;
    const uint8_t bytes[3] = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16)};
    FOwner->Record(FIndex, bytes, size_t(MidiMessageLength(bytes[0])));
    return true;
  }
  bool SendSysEx(const uint8_t* bytes, size_t count, int timeoutMs) override {
    if (Stalled(timeoutMs)) return false;
    int delay;
    {
      // The delay is copied under the lock and slept on without it, so other ports and Play are
      // not held up.
      std::lock_guard<std::mutex> lock(FOwner->FMutex);
      delay = FOwner->FSysExDelayMs;
    }
    // With a delay of 50 and a limit of 20 the call sleeps 20 ms, fails and records nothing. With
    // the numbers swapped it sleeps 20 ms and then records the bytes.
    if (delay > timeoutMs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
      return false;  // the port was reset: nothing left
    }
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    FOwner->Record(FIndex, bytes, count);
    return true;
  }
  // A stalled output holds the send for its time limit, then refuses it.
  bool Stalled(int timeoutMs) {
    {
      std::lock_guard<std::mutex> lock(FOwner->FMutex);
      if (!FOwner->FStalled) return false;
    }
    if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return true;
  }
  VirtualMidiBackend* FOwner;
  int FIndex;
};

VirtualMidiBackend::VirtualMidiBackend() = default;
VirtualMidiBackend::~VirtualMidiBackend() = default;

int VirtualMidiBackend::AddInput(const std::string& name, const std::string& interfaceName) {
  FInputs.push_back({name, interfaceName});
  return int(FInputs.size()) - 1;
}

int VirtualMidiBackend::AddOutput(const std::string& name, const std::string& interfaceName) {
  FOutputs.push_back({name, interfaceName});
  std::lock_guard<std::mutex> lock(FMutex);
  // Keeps one log per output, at the same index; logs already there keep their bytes.
  FSent.resize(FOutputs.size());
  return int(FOutputs.size()) - 1;
}

bool VirtualMidiBackend::Play(int index, const std::vector<uint8_t>& bytes, uint32_t timestampMs) {
  std::vector<std::shared_ptr<OpenEntry>> targets;
  {
    // Only the matching entries are collected under FMutex. It is free again during Feed, so a
    // sink may send to an output, which takes FMutex itself.
    std::lock_guard<std::mutex> lock(FMutex);
    for (auto& entry : FOpen)
      if (entry->FIndex == index) targets.push_back(entry);
  }
  bool any = false;
  for (auto& entry : targets) {
    // Held for the whole Feed, so two threads playing into one port take turns. A sink must not
    // close its own port from here, as Remove would wait for this same lock.
    std::lock_guard<std::mutex> lock(entry->FMutex);
    // The port closed after the entry was collected; it does not count as a delivery.
    if (!entry->FParser) continue;
    entry->FParser->Feed(bytes.data(), bytes.size(), timestampMs);
    any = true;
  }
  return any;
}

std::vector<uint8_t> VirtualMidiBackend::Sent(int index) const {
  std::lock_guard<std::mutex> lock(FMutex);
  if (index < 0 || index >= int(FSent.size())) return {};
  return FSent[size_t(index)];
}

void VirtualMidiBackend::SetSysExDelayMs(int ms) {
  std::lock_guard<std::mutex> lock(FMutex);
  FSysExDelayMs = ms;
}

void VirtualMidiBackend::SetOutputsStalled(bool stalled) {
  std::lock_guard<std::mutex> lock(FMutex);
  FStalled = stalled;
}

std::vector<TMidiPortInfo> VirtualMidiBackend::ListInputs() { return FInputs; }
std::vector<TMidiPortInfo> VirtualMidiBackend::ListOutputs() { return FOutputs; }

std::unique_ptr<MidiInputPort> VirtualMidiBackend::OpenInput(int index, MidiInputSink* sink) {
  if (index < 0 || index >= int(FInputs.size()) || !sink) return nullptr;
  auto entry = std::make_shared<OpenEntry>();
  entry->FIndex = index;
  auto port = std::make_unique<Input>(this, sink, entry);
  std::lock_guard<std::mutex> lock(FMutex);
  FOpen.push_back(entry);
  return port;
}

std::unique_ptr<MidiOutputPort> VirtualMidiBackend::OpenOutput(int index) {
  if (index < 0 || index >= int(FOutputs.size())) return nullptr;
  return std::make_unique<Output>(this, index);
}

void VirtualMidiBackend::Remove(const std::shared_ptr<OpenEntry>& entry) {
  {
    // First out of the list, so new Play calls miss the entry, then cleared under its own lock for
    // calls that already hold it. The two locks are never held together.
    std::lock_guard<std::mutex> lock(FMutex);
    FOpen.erase(std::remove(FOpen.begin(), FOpen.end(), entry), FOpen.end());
  }
  // Waits for a delivery in progress; none starts after this.
  std::lock_guard<std::mutex> lock(entry->FMutex);
  entry->FParser = nullptr;
}

void VirtualMidiBackend::Record(int index, const uint8_t* bytes, size_t count) {
  std::lock_guard<std::mutex> lock(FMutex);
  // An index without a log is ignored.
  if (index >= 0 && index < int(FSent.size())) FSent[size_t(index)].insert(FSent[size_t(index)].end(), bytes, bytes + count);
}

}  // namespace platform
