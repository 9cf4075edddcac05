/*
 * Creates an OpenGL context that matches an existing X window's visual, either on a connection of
 * its own or on that of another context whose objects it shares. Create has to succeed and
 * MakeCurrent has to name a window before drawing, swapping or setting the interval has an effect.
 * Destroy returns the object to its empty state and also serves as the clean-up for a failed
 * Create.
 */
#include "video/QVGLXContext.h"

#include <GL/glx.h>

#include <cstring>

#include "common/DebugLog.h"

namespace {

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

bool HasGlxExtension(Display* display, int screen, const char* name) {
  const char* extensions = glXQueryExtensionsString(display, screen);
  if (!extensions) return false;
  const size_t length = std::strlen(name);
  // Only a whole word counts, since one extension name may begin another: GLX_EXT_swap_control
  // must not be found in GLX_EXT_swap_control_tear. After such a partial hit the search goes on.
  for (const char* p = std::strstr(extensions, name); p; p = std::strstr(p + 1, name))
    if ((p == extensions || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
  return false;
}

// The frame-buffer configuration of the window's own visual, double
// buffered where one is.
GLXFBConfig ConfigOfWindow(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return nullptr;
  const VisualID visual = XVisualIDFromVisual(attributes.visual);
  int count = 0;
  GLXFBConfig* configs = glXGetFBConfigs(display, XScreenNumberOfScreen(attributes.screen), &count);
  GLXFBConfig chosen = nullptr;
  // Starts below 0 so that a single-buffered match is accepted. A double-buffered one (1) then
  // replaces it, and among equals the first stays.
  int chosenDouble = -1;
  for (int i = 0; i < count; ++i) {
    int id = 0, drawable = 0, render = 0, doubled = 0;
    glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &id);
    glXGetFBConfigAttrib(display, configs[i], GLX_DRAWABLE_TYPE, &drawable);
    glXGetFBConfigAttrib(display, configs[i], GLX_RENDER_TYPE, &render);
    glXGetFBConfigAttrib(display, configs[i], GLX_DOUBLEBUFFER, &doubled);
    // A context can be made current only on a window with a compatible visual, hence the exact
    // match of the ids.
    if (static_cast<VisualID>(id) != visual || !(drawable & GLX_WINDOW_BIT) || !(render & GLX_RGBA_BIT)) continue;
    if (doubled > chosenDouble) {
      chosen = configs[i];
      chosenDouble = doubled;
    }
  }
  // Frees just the array; the chosen configuration handle stays valid.
  if (configs) XFree(configs);
  return chosen;
}

}  // namespace

int QVGLXContext::Create(const char* displayName, unsigned long window, QVGLXContext* shareWith) {
  Destroy();
  if (!window) return 0;
  Display* display = nullptr;
  // The connection is borrowed here, so this context must be destroyed before the one it shares
  // with closes it.
  if (shareWith && shareWith->FDisplay) {
    display = AsDisplay(shareWith->FDisplay);
  } else {
    display = XOpenDisplay(displayName);
    if (!display) {
      DebugLog("error: video output: cannot open the X display");
      return 0;
    }
    FOwnsDisplay = 1;
  }
  // Stored before the context is made, so that Destroy can close the connection if the steps below
  // fail.
  FDisplay = display;
  GLXFBConfig config = ConfigOfWindow(display, static_cast<Window>(window));
  GLXContext context = nullptr;
  if (config)
    context = glXCreateNewContext(display, config, GLX_RGBA_TYPE,
                                  shareWith ? static_cast<GLXContext>(shareWith->FContext) : nullptr, True);
  if (!context) {
    DebugLog("error: video output: no OpenGL context for the window's visual");
    Destroy();
    return 0;
  }
  FContext = context;
  FWindow = window;
  return 1;
}

int QVGLXContext::MakeCurrent(unsigned long window) {
  if (!FContext || !window) return 0;
  // Remembered for SwapBuffers and SetSwapInterval, which take no window themselves.
  FWindow = window;
  return glXMakeCurrent(AsDisplay(FDisplay), static_cast<GLXDrawable>(window), static_cast<GLXContext>(FContext))
             ? 1
             : 0;
}

void QVGLXContext::SwapBuffers() {
  if (FContext && FWindow) glXSwapBuffers(AsDisplay(FDisplay), static_cast<GLXDrawable>(FWindow));
}

void QVGLXContext::SetSwapInterval(int interval) {
  if (!FContext || !FWindow) return;
  Display* display = AsDisplay(FDisplay);
  const int screen = DefaultScreen(display);
  using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
  using SwapIntervalMesa = int (*)(unsigned int);
  // This extension sets the interval for a named window. The MESA one below takes no drawable and
  // acts on the current context, so MakeCurrent has to come first.
  if (HasGlxExtension(display, screen, "GLX_EXT_swap_control")) {
    if (auto fn = reinterpret_cast<SwapIntervalExt>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT"))))
      fn(display, static_cast<GLXDrawable>(FWindow), interval);
  } else if (HasGlxExtension(display, screen, "GLX_MESA_swap_control")) {
    if (auto fn = reinterpret_cast<SwapIntervalMesa>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA"))))
      fn(static_cast<unsigned int>(interval));
  }
}

void QVGLXContext::Destroy() {
  Display* display = AsDisplay(FDisplay);
  if (FContext) {
    // GLX puts off destroying a context that is still current, so it is let go first.
    if (glXGetCurrentContext() == static_cast<GLXContext>(FContext)) glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, static_cast<GLXContext>(FContext));
    FContext = nullptr;
  }
  // Closed after the context, which needs it; a borrowed connection is left to its owner.
  if (display && FOwnsDisplay) XCloseDisplay(display);
  FDisplay = nullptr;
  FOwnsDisplay = 0;
  FWindow = 0;
}
