/*
 * Copies a window's content out of the X server over a connection of its own, splitting each pixel
 * into red, green and blue by the masks that come with the fetched image.
 */
#include "XWindowImage.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hmtest {

namespace {

// The 8-bit value of the channel mask picks out of pixel.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
  // Without a set bit the search for the lowest one below would never end.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long top = mask >> shift;
  // Scales the field to 0..255: for mask 0xF800, shift is 11 and top 31, so 31 gives 255 and 16
  // gives 131.
  return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

wxImage ReadXWindowImage(unsigned long window) {
  wxImage result;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return result;
  XWindowAttributes attributes{};
  // XGetImage on an unmapped window is an X error, which by default ends the process, so the state
  // is checked first.
  if (XGetWindowAttributes(display, window, &attributes) && attributes.width > 0 && attributes.height > 0 &&
      attributes.map_state == IsViewable) {
    if (XImage* image =
            XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)) {
      result.Create(attributes.width, attributes.height, false);
      for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
          const unsigned long pixel = XGetPixel(image, x, y);
          result.SetRGB(x, y, Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                        Channel(pixel, image->blue_mask));
        }
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return result;
}

}  // namespace hmtest
