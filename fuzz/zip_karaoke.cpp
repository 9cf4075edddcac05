// Karaoke zip archives (an MP3 and its CD+G graphics): the input is the
// archive. It is asked whether it holds graphics and then unpacked into a
// folder of the scratch folder, twice (the second time keeping what the
// first wrote), as playing it twice would. Nothing may land outside.
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "audio/codecs/ZipKaraoke.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = hmfuzz::WriteInput(data, size, "song.zip");
  const std::string folder = hmfuzz::ScratchFolder() + "/unpacked";
  std::filesystem::create_directories(folder);
  ZipContainsCdg(path.c_str());
  char member[512];
  for (int overwrite : {1, 0}) ExtractZipKaraoke(path.c_str(), folder.c_str(), overwrite, member, sizeof member);
  hmfuzz::ClearScratch();
  return 0;
}
