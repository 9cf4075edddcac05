#include "skin/drawing/SkinCopies.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>

namespace {

// The drawing engine here always composites; the table only counts its users
// so that start-up and shutdown keep their pairing.
struct OptionalFunctions {
  int users = 0;
  bool alphaBlend = false;
  bool transparentCopy = false;
  bool layeredWindows = false;
} g_optional;

// The rectangle of the bitmap selected in source, clipped to it, and how far
// clipping moved its corner; an invalid bitmap when nothing is left.
wxBitmap SourceRect(wxMemoryDC& source, int x, int y, int width, int height, wxPoint& shift) {
  const wxBitmap& whole = source.GetSelectedBitmap();
  if (!whole.IsOk()) return wxBitmap();
  const wxRect rect = wxRect(x, y, width, height).Intersect(wxRect(whole.GetSize()));
  if (rect.IsEmpty()) return wxBitmap();
  shift = rect.GetPosition() - wxPoint(x, y);
  return whole.GetSubBitmap(rect);
}

}  // namespace

void BlitWithMask(wxDC& destination, int x, int y, int width, int height, wxMemoryDC& source,
                  int pictureX, int pictureY, int maskX, int maskY) {
  wxPoint pictureShift, maskShift;
  wxBitmap picture = SourceRect(source, pictureX, pictureY, width, height, pictureShift);
  const wxBitmap mask = SourceRect(source, maskX, maskY, width, height, maskShift);
  // Only the part that both the picture and its mask hold is copied.
  if (!picture.IsOk() || !mask.IsOk() || picture.GetSize() != mask.GetSize() ||
      pictureShift != maskShift)
    return;
  // White mask pixels keep the destination, black ones take the picture.
  picture.SetMask(new wxMask(mask, *wxWHITE));
  destination.DrawBitmap(picture, x + pictureShift.x, y + pictureShift.y, true);
}

void AlphaBlit(wxDC& destination, int x, int y, int width, int height, wxMemoryDC& source,
               int sourceX, int sourceY, int alpha) {
  if (alpha > 254 || !g_optional.alphaBlend) {
    destination.Blit(x, y, width, height, &source, sourceX, sourceY);
    return;
  }
  wxPoint shift;
  const wxBitmap part = SourceRect(source, sourceX, sourceY, width, height, shift);
  if (!part.IsOk()) return;
  wxImage image = part.ConvertToImage();
  if (!image.HasAlpha()) image.InitAlpha();
  unsigned char* a = image.GetAlpha();
  const int count = image.GetWidth() * image.GetHeight();
  const int opacity = std::clamp(alpha, 0, 255);
  for (int i = 0; i < count; ++i) a[i] = static_cast<unsigned char>(a[i] * opacity / 255);
  destination.DrawBitmap(wxBitmap(image), x + shift.x, y + shift.y, false);
}

void LoadOptionalGdiFunctions() {
  if (g_optional.users++ > 0) return;
  g_optional.alphaBlend = true;
  g_optional.transparentCopy = true;
  g_optional.layeredWindows = true;
}

void FreeOptionalGdiFunctions() {
  if (g_optional.users <= 0) return;
  if (--g_optional.users > 0) return;
  g_optional.alphaBlend = g_optional.transparentCopy = g_optional.layeredWindows = false;
}

int HasAlphaBlend() { return g_optional.alphaBlend; }
int HasTransparentCopy() { return g_optional.transparentCopy; }
int HasLayeredWindows() { return g_optional.layeredWindows; }
