// The two shortcut files read at start-up: byte 0 picks the keyboard file or
// the MIDI file, the rest is the file. What reads is written back and read
// again, as the next start would, and must give the same text; the loaders
// then fill the tables (no controls exist here, so only their range checks
// run).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "controllers/ShortcutFiles.h"

namespace {

void RoundTrip(const std::string& path, TShortcutFileKind kind) {
  std::vector<TShortcutFileElement> elements;
  if (ReadShortcutFile(path.c_str(), kind, elements) != kShortcutFileRead) return;
  const std::string first = FormatShortcutFile(kind, elements);
  const std::string copy = hmfuzz::WriteInput(reinterpret_cast<const uint8_t*>(first.data()), first.size(),
                                              "again.xml");
  std::vector<TShortcutFileElement> again;
  if (ReadShortcutFile(copy.c_str(), kind, again) != kShortcutFileRead) std::abort();
  if (FormatShortcutFile(kind, again) != first) std::abort();
  if (kind == TShortcutFileKind::kKeyboard)
    LoadKeyboardShortcuts(path.c_str());
  else
    LoadMidiShortcuts(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (data[0] % 2 == 0)
    RoundTrip(hmfuzz::WriteInput(data + 1, size - 1, "shortcuts_kb.xml"), TShortcutFileKind::kKeyboard);
  else
    RoundTrip(hmfuzz::WriteInput(data + 1, size - 1, "shortcuts_midi.xml"), TShortcutFileKind::kMidi);
  hmfuzz::ClearScratch();
  return 0;
}
