/*
 * Polls the server's pointer every millisecond until position and button match, then yields once
 * to dispatch the queued events.
 */
#include "support/X11PointerStep.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <thread>

namespace hmtest {

bool AwaitX11PointerStep(int x, int y, bool firstButtonDown, std::chrono::milliseconds limit) {
  Display* display = wxGetX11Display();
  if (!display) return false;
  const int screen = DefaultScreen(display);
  // The pointer cannot leave the screen: on one 1280 wide, a step to x 2000 is awaited at 1279.
  x = std::clamp(x, 0, DisplayWidth(display, screen) - 1);
  y = std::clamp(y, 0, DisplayHeight(display, screen) - 1);
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    Window root = 0, child = 0;
    int rootX = -1, rootY = -1, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(display, RootWindow(display, screen), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
    if (rootX == x && rootY == y && ((mask & Button1Mask) != 0) == firstButtonDown) break;
    // Tested after the query, so even a zero limit gets one look at the pointer.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // With true, a call made during another yield returns quietly instead of raising an assertion.
  if (wxTheApp) wxTheApp->Yield(true);
  return true;
}

}  // namespace hmtest
