// What a MIDI controller and a song's tags hand the controller host: byte 0
// picks a system-exclusive message arriving on a controller's input (an
// identity reply or anything else), or a text set as a deck's title and
// scrolled through a window whose width the rest of byte 0 gives. A reply
// ends the wait for identification exactly when it is one; texts end inside
// their fields on a character boundary.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "controllers/CQVHardwareController.h"
#include "controllers/ControllerState.h"
#include "controllers/HardwareControllers.h"
#include "controllers/MidiDevices.h"
#include "platform/MidiBackendVirtual.h"

namespace {

CQVHardwareController* g_controller = nullptr;

int64_t FixedClock() { return 0; }

void CheckText(const char* text, size_t size) {
  const size_t n = strnlen(text, size);
  if (n >= size) std::abort();
  size_t start = n;
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0 && start < n) {
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    const size_t want = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (n - start != want) std::abort();
  }
}

// Whole characters only (lead bytes followed by their continuation bytes);
// what a broken text keeps broken is not the host's doing.
bool WholeUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t extra = lead >= 0xF8 ? 9 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : lead >= 0x80 ? 9 : 0;
    if (extra == 9 || i + extra >= text.size() + (extra ? 0 : 1)) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  static platform::VirtualMidiBackend midi;
  midi.AddInput("Device");
  midi.AddOutput("Device");
  platform::SetMidiBackend(&midi);
  SetControllerClock(&FixedClock);
  EnumerateMidiDevices(1);
  g_controller = OpenHardwareController(0, -1, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1 || !g_controller) return 0;
  const uint8_t* rest = data + 1;
  const size_t count = size - 1;
  if (data[0] & 1) {
    const std::string text = hmfuzz::Text(rest, count);
    SetControllerState("title", 0, 0, 0.0, text.c_str());
    const TControllerStateEntry& row = GetControllerStateTable()[21 * 4];
    if (std::strcmp(row.name, "title") != 0) std::abort();
    const bool whole = WholeUtf8(text);
    if (whole) CheckText(row.text, sizeof row.text);
    char out[kControllerStateTextSize];
    for (int step = 0; step < 4; ++step) {
      GetScrollingText(0, 2, data[0] >> 1, row.text, out);
      if (strnlen(out, sizeof out) >= sizeof out) std::abort();
      if (whole) CheckText(out, sizeof out);
    }
    return 0;
  }
  g_controller->FIdentified = 0;
  CQVHardwareController::OnMidiSysEx(g_controller, rest, static_cast<int>(count));
  g_controller->TimerTick();
  const size_t kept = count > 256 ? 256 : count;
  const bool reply = kept >= 10 && rest[0] == 0xF0 && rest[1] == 0x7E && rest[3] == 0x06 && rest[4] == 0x02;
  if (g_controller->FIdentified != (reply ? 1 : 0)) std::abort();
  return 0;
}
