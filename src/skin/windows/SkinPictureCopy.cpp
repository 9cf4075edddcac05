/*
 * Blits from the shared skin surface once surface, bitmap and target are all usable, and reads
 * picture coordinates in which -1 stands for missing.
 */
#include "skin/windows/SkinPictureCopy.h"

#include <wx/dcmemory.h>

#include "common/QVAttributeBag.h"
#include "skin/windows/QVBaseWindow.h"

int CopyFromSkinPicture(wxDC& target, int x, int y, int width, int height, int pictureX,
                        int pictureY) {
  wxMemoryDC* skin = GetSkinBackBufferDC();
  if (!skin || !GetSkinBitmap() || !skin->IsOk() || !target.IsOk()) return 0;
  // An empty rectangle counts as not copied.
  if (width < 1 || height < 1) return 0;
  target.Blit(x, y, width, height, skin, pictureX, pictureY, wxCOPY);
  return 1;
}

int ReadPicturePosition(const QVAttributeBag& bag, const char* name, int fallback) {
  const int value = bag.GetInt(name, -1);
  return value == -1 ? fallback : value;
}
