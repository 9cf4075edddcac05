#pragma once
// Reads an X window's pixels from the X server: what the user sees of it
// while nothing covers it, whichever connection drew there (the render
// thread draws through its own).
#include <wx/image.h>

namespace hmtest {

// The window's whole area; an invalid image when the display or the window
// cannot be read.
wxImage ReadX11Window(unsigned long window);

// The pixel at (x, y) as 0xRRGGBB; -1 outside the image.
int PixelAt(const wxImage& image, int x, int y);

}  // namespace hmtest
