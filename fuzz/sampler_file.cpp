// The sampler file "sampler.xml": the input is the file. Its samples are read
// and saved, and the saved file must read back and save the same (a pad's
// file name kept to the byte), as the next start and shutdown would.
#include <wx/string.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/handlers/SamplerFile.h"

namespace {

wxString Path(const std::string& path) { return wxString::FromUTF8(path.c_str()); }

std::string Save(const std::vector<TQVSamplerFileSample>& samples) {
  std::ostringstream out;
  for (const TQVSamplerFileSample& sample : samples) WriteSamplerSample(out, sample);
  return hmfuzz::XmlFileText("sampler", out.str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = hmfuzz::WriteInput(data, size, "sampler.xml");
  std::vector<TQVSamplerFileSample> samples;
  if (ReadSamplerFile(Path(path), &samples))
    hmfuzz::CheckSavedAgain("sampler.xml.out", [&] { return Save(samples); },
                            [&](const std::string& copy) { return ReadSamplerFile(Path(copy), &samples) == 1; });
  hmfuzz::ClearScratch();
  return 0;
}
