// Overlay pictures (the image files overlay documents name): the input is
// read for what it declares, then loaded as an animation (a ".gif" name) and
// as a still picture, within the caps on frames and bytes.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "video/OverlayItems.h"
#include "video/PictureDeclaration.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  for (const char* name : {"picture.gif", "picture.png"}) {
    const std::string path = hmfuzz::WriteInput(data, size, name);
    TPictureDeclaration declared;
    ReadPictureDeclaration(path, kOverlayMaxFrames, kOverlayMaxPictureBytes, &declared);
    TQVOverlayItem item;
    item.type = kOverlayImage;
    CopyOverlayText(item.text, sizeof item.text, path.c_str());
    LoadOverlayItem(&item, 0, 0);
    ReleaseOverlayItem(&item, 0, 1);
  }
  hmfuzz::ClearScratch();
  return 0;
}
