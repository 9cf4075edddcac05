#pragma once
// The top-level windows another process shows on the display, found by the
// process id its toolkit puts on them, so that windows of tests running at
// the same time on the same display are never taken for its own; and the
// window manager's close request sent to one of them.
#include <string>
#include <vector>

namespace hmtest {

struct X11ProgramWindow {
  unsigned long id = 0;
  std::string title;
  int width = 0;
  int height = 0;
};

// The viewable top-level windows of process pid, in stacking order.
std::vector<X11ProgramWindow> ListX11ProgramWindows(int pid);

// Asks the window to close as a window manager's close button does (the
// WM_DELETE_WINDOW protocol). False when the display cannot be reached.
bool SendX11CloseRequest(unsigned long window);

}  // namespace hmtest
