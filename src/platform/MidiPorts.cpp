/*
 * Picks the MIDI back end on each call: an installed one wins, otherwise a default is built on
 * first use and kept for later calls.
 */
#include "platform/MidiPorts.h"

#include "platform/MidiBackendVirtual.h"

namespace platform {
namespace {

MidiBackend* g_installed = nullptr;

MidiBackend& DefaultBackend() {
  static std::unique_ptr<MidiBackend> backend = [] {
    std::unique_ptr<MidiBackend> alsa = CreateAlsaMidiBackend();
    return alsa ? std::move(alsa) : std::unique_ptr<MidiBackend>(new VirtualMidiBackend());
  }();
  return *backend;
}

}  // namespace

// The installed pointer is borrowed, never deleted here.
MidiBackend& GetMidiBackend() { return g_installed ? *g_installed : DefaultBackend(); }

void SetMidiBackend(MidiBackend* backend) { g_installed = backend; }

}  // namespace platform
