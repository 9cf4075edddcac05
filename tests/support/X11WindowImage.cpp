#include "support/X11WindowImage.h"

// Last: Xlib's macros clash with the toolkit's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hmtest {

namespace {

// The channel's value scaled to 0..255, whatever the visual's mask.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

wxImage ReadX11Window(unsigned long window) {
  wxImage result;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return result;
  XWindowAttributes attributes{};
  // X refuses (and Xlib's default answer ends the process) to read a window
  // that is unmapped or reaches past the screen.
  int rootX = -1, rootY = -1;
  ::Window child = 0;
  if (window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
      attributes.width > 0 && attributes.height > 0 &&
      XTranslateCoordinates(display, window, attributes.root, 0, 0, &rootX, &rootY, &child) && rootX >= 0 &&
      rootY >= 0 && rootX + attributes.width <= WidthOfScreen(attributes.screen) &&
      rootY + attributes.height <= HeightOfScreen(attributes.screen)) {
    if (XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)) {
      result.Create(attributes.width, attributes.height);
      unsigned char* rgb = result.GetData();
      for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x, rgb += 3) {
          const unsigned long pixel = XGetPixel(image, x, y);
          rgb[0] = Channel(pixel, image->red_mask);
          rgb[1] = Channel(pixel, image->green_mask);
          rgb[2] = Channel(pixel, image->blue_mask);
        }
      }
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return result;
}

int PixelAt(const wxImage& image, int x, int y) {
  if (!image.IsOk() || x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return -1;
  return image.GetRed(x, y) << 16 | image.GetGreen(x, y) << 8 | image.GetBlue(x, y);
}

}  // namespace hmtest
