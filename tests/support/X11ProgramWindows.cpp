/*
 * Finds a program's visible top-level windows by process id and asks a window to close, as a
 * window manager would. Each call opens its own X connection and closes it again. Xlib's error
 * handler is shared by the whole process, so it is replaced only for the length of the call and
 * then put back.
 */
#include "support/X11ProgramWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hmtest {

namespace {

// The window's _NET_WM_PID, or -1.
long WindowPid(Display* display, Window window, Atom pidAtom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  // Xlib returns format 32 data as an array of unsigned long, even where long has 64 bits, so the
  // value is read as one. A property of another type or size leaves pid at -1.
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == XA_CARDINAL && format == 32 && count == 1)
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return pid;
}

// Windows of other programs come and go while they are listed: a request
// about one that is gone fails, and is passed over.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The title's bytes are taken as stored, without converting their encoding; a window with no name
// gives an empty string.
std::string WindowTitle(Display* display, Window window) {
  XTextProperty text{};
  std::string title;
  if (XGetWMName(display, window, &text) && text.value) {
    title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
  }
  return title;
}

}  // namespace

std::vector<X11ProgramWindow> ListX11ProgramWindows(int pid) {
  std::vector<X11ProgramWindow> found;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return found;
  const auto previous = XSetErrorHandler(&IgnoreXError);
  // True means the atom is looked up but not created. If it does not exist, no window can carry
  // the property and the list stays empty.
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // Only direct children of the root window are examined, not the windows nested inside them.
  if (pidAtom != None && XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      if (WindowPid(display, children[i], pidAtom) != pid) continue;
      found.push_back({children[i], WindowTitle(display, children[i]), attributes.width, attributes.height});
    }
  }
  if (children) XFree(children);
  // Waits until the server has dealt with every request, so that late errors still meet
  // IgnoreXError and not the handler restored below.
  XSync(display, False);
  XCloseDisplay(display);
  XSetErrorHandler(previous);
  return found;
}

// True means that the display could be opened and the request was sent, not that the window
// existed or has closed.
bool SendX11CloseRequest(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const auto previous = XSetErrorHandler(&IgnoreXError);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  XSetErrorHandler(previous);
  return true;
}

}  // namespace hmtest
