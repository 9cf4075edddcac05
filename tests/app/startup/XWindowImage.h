#pragma once
// The pixels of an X window as the X server has them, which is what the user
// sees of the video output (whatever path the frame took to get there).
// GUI thread of the tests; opens its own X connection per call.
#include <wx/image.h>

namespace hmtest {

// The window's whole content, top row first; an invalid image when the
// window cannot be read (gone, unmapped, no display).
wxImage ReadXWindowImage(unsigned long window);

}  // namespace hmtest
