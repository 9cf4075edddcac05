// Effect chain files (the effects of a mixer channel, read at start-up): the
// input is the file. Every entry that names a registry entry is added (the
// registry's plug-in files do not exist, so no library is loaded); the
// channel is saved and the saved file read into a fresh channel, as the next
// start would.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "effects/Effect.h"
#include "effects/ExtEffects.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  const char* const names[] = {"plug", "Tone <A&B>", ""};
  for (const char* name : names) {
    ExtEffectEntry entry;
    entry.type = kEffectTypeVST;
    entry.name = name;
    entry.filename = std::string("/nonexistent/") + name + ".so";
    AddExtEffect(entry);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = hmfuzz::WriteInput(data, size, "fx_decka.zfx");
  const std::string copy = path + ".out";
  {
    CQVMixerChannel channel(nullptr, nullptr, 1);
    if (channel.LoadEffectChain(path.c_str())) channel.SaveEffectChain(copy.c_str());
  }
  {
    CQVMixerChannel again(nullptr, nullptr, 1);
    again.LoadEffectChain(copy.c_str());
  }
  hmfuzz::ClearScratch();
  return 0;
}
