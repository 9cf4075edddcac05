// Overlay page documents (the scheduling service's reply or a file): the
// input is read into pages with the clips folder inside the scratch folder,
// then the pages are run on the clock for a few frames and freed.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "video/QVOverlayGraphics.h"

namespace {
TQVPackedTime FixedNow() { return PackTime(2026, 6, 1, 12, 0, 0, 0); }
void NoPost(const char*) {}
void NoDraw(TQVOverlayItem*, TQVOverlayPage*, int, void*, int, int, double, int, int, void*) {}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = hmfuzz::Text(data, size);
  hmfuzz::WriteInput(reinterpret_cast<const uint8_t*>("x"), 1, "clip.mp4");
  QVOverlayGraphics graphics(&NoDraw, nullptr, 0);
  graphics.SetClock(&FixedNow);
  graphics.SetTriggerPoster(&NoPost);
  graphics.SetClipsFolder(hmfuzz::ScratchFolder().c_str());
  graphics.addNewPagesFromXML(nullptr, text.c_str(), 0, 0, 0);
  for (int frame = 0; frame < 8; ++frame) graphics.AdvancePage(0.5, 1, nullptr, 720, 576, 0, 0);
  graphics.Stop();
  hmfuzz::ClearScratch();
  return 0;
}
